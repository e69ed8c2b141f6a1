/*
 * Checks, parses and describes player skill levels from 1 to 10. Typed text goes through
 * parseSkillLevel, which trims it and applies the same range check that guards levels given as
 * numbers; skillHint then joins the band and description of the result, or falls back to the range
 * reminder. The functions keep no state between calls.
 */
#include "SkillLevel.h"

#include "domain/DomainRule.h"
#include "domain/Text.h"
#include "foundation/Assert.h"

#include <array>

namespace qv::domain {
namespace {

// Index 0 describes level 1.
constexpr std::array<std::string_view, 10> s_descriptions{
    "New to the sport",
    "Beginner; learning grips and basic strokes",
    "Developing beginner; can rally, misses under pressure",
    "Recreational; returns most shots, limited power or placement",
    "Improving; rallies reliably at moderate pace, learning attack and defence",
    "Intermediate; good rallies, some attacking shots, positioning still developing",
    "Solid intermediate; consistent clears and drops, understands doubles rotation",
    "Strong club player; reliable attack and defence, good court coverage",
    "Top club player; consistent smash, drop and net game; controls rallies",
    "Competitive or representative player; strong at every shot, tactically sharp",
};

constexpr std::string_view s_rangeHint = "Whole number from 1 (new) to 10 (strongest)";

} // namespace

bool isValidSkillLevel(std::int64_t level)
{
    return level >= kMinSkillLevel && level <= kMaxSkillLevel;
}

Result<int> requireSkillLevel(std::int64_t level)
{
    // The check comes before the narrowing to int below, so a 64-bit value can't wrap into the
    // valid range.
    if (!isValidSkillLevel(level))
        return ruleError(std::string(kInvalidSkillLevelMessage));
    return static_cast<int>(level);
}

std::optional<int> parseSkillLevel(std::string_view text)
{
    const std::string_view digits = trimView(text);
    // Two digits are enough for 10, and the cap keeps the sum below 100; "07" passes as 7, while
    // "010" is refused.
    if (digits.empty() || digits.size() > 2)
        return std::nullopt;
    int level = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        level = level * 10 + (c - '0');
    }
    if (!isValidSkillLevel(level))
        return std::nullopt;
    return level;
}

SkillBand skillBand(int level)
{
    // The tests run from the top down, so 7 misses A and lands in B.
    if (level >= 8)
        return SkillBand::A;
    if (level >= 6)
        return SkillBand::B;
    if (level >= 3)
        return SkillBand::C;
    return SkillBand::D;
}

std::string_view skillDescription(int level)
{
    // An out-of-range level aborts here, before it is used as an index; level 7 reads index 6.
    QV_ASSERT(isValidSkillLevel(level));
    return s_descriptions.at(static_cast<std::size_t>(level - 1));
}

std::string skillHint(std::string_view typedLevel)
{
    const auto level = parseSkillLevel(typedLevel);
    if (!level)
        return std::string(s_rangeHint);
    std::string hint = "Band ";
    hint += enumName(skillBand(*level));
    hint += " \u00B7 ";
    hint += skillDescription(*level);
    return hint;
}

} // namespace qv::domain
