#pragma once

#include "domain/EventConfiguration.h"
#include "foundation/Json.h"
#include "foundation/Result.h"

#include <string>

namespace qv::persistence {

// The stored form of an event's configuration: exactly {"mode":"GAME_BASED"}, or exactly the six
// members mode, roundDurationSeconds, nextPickLeadTimeSeconds, changeoverDurationSeconds (safe
// integers), autoPick and autoStart (booleans) for a timer-based night.
std::string eventConfigurationJson(const domain::EventConfiguration& configuration);

// Reads the stored object, refusing any other member set with "Invalid persisted GAME_BASED
// Event configuration." / "Invalid persisted TIMER_BASED Event configuration.", and a member
// of the wrong kind with "Invalid persisted Event configuration {member}.". The values are not
// checked against the timer rules here; building the event does that.
Result<domain::EventConfiguration> parseEventConfiguration(const Json& json);

} // namespace qv::persistence
