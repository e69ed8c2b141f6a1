#pragma once

#include "domain/EnumText.h"
#include "foundation/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::domain {

// The skill level (1 to 10) is the only skill figure matching uses; the band is a label.
inline constexpr int kMinSkillLevel = 1;
inline constexpr int kMaxSkillLevel = 10;

enum class SkillBand
{
    A,
    B,
    C,
    D
};

template <>
struct EnumNames<SkillBand>
{
    static constexpr std::array values{
        std::pair{SkillBand::A, std::string_view{"A"}},
        std::pair{SkillBand::B, std::string_view{"B"}},
        std::pair{SkillBand::C, std::string_view{"C"}},
        std::pair{SkillBand::D, std::string_view{"D"}},
    };
};

inline constexpr std::string_view kInvalidSkillLevelMessage =
    "player skill level must be an integer from 1 to 10";

bool isValidSkillLevel(std::int64_t level);
Result<int> requireSkillLevel(std::int64_t level);

// Reads a typed level: trimmed ASCII digits only, within 1 to 10 ("6.5", "11", "" are refused).
std::optional<int> parseSkillLevel(std::string_view text);

// 8 and above is A, 6 and above B, 3 and above C, otherwise D.
SkillBand skillBand(int level);

// The description of a valid level (1 to 10).
std::string_view skillDescription(int level);

// The hint under every skill input: "Band B · Solid intermediate; ..." for a typed level from
// 1 to 10, otherwise the range reminder.
std::string skillHint(std::string_view typedLevel);

} // namespace qv::domain
