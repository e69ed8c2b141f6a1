#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::domain {

enum class Sport
{
    BADMINTON,
    TENNIS
};

template <>
struct EnumNames<Sport>
{
    static constexpr std::array values{
        std::pair{Sport::BADMINTON, std::string_view{"BADMINTON"}},
        std::pair{Sport::TENNIS, std::string_view{"TENNIS"}},
    };
};

// The club that owns the installation, or an organisation a player represents at an event.
struct Organisation
{
    std::string id;
    std::string name;
    Sport sport = Sport::BADMINTON;
    std::optional<std::int64_t> defaultEventFeeMinor;
    bool active = true;
    Instant createdAt = 0;
    // Written by the store on every save; absent on records read back.
    std::optional<Instant> updatedAt;

    friend bool operator==(const Organisation&, const Organisation&) = default;
};

// The organisation with its name trimmed, or the first broken rule: a blank id or name, a
// default fee that is not a safe non-negative number of cents, an invalid instant.
Result<Organisation> validateOrganisation(Organisation organisation);

} // namespace qv::domain
