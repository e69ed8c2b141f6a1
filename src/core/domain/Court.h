#pragma once

#include "domain/DomainRule.h"

#include <optional>
#include <string>

namespace qv::domain {

// A court of the club. Courts are never deleted; a deactivated court keeps its history.
struct Court
{
    std::string id;
    std::string name;
    bool active = true;
    // Set by the store when the record is written.
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;

    friend bool operator==(const Court&, const Court&) = default;
};

// The court with its name trimmed, or "court id must not be blank" / "court name must not be
// blank".
Result<Court> validateCourt(Court court);

} // namespace qv::domain
