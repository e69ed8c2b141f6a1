#pragma once

#include "domain/Attendance.h"
#include "domain/Event.h"
#include "domain/EventPlayerPairing.h"
#include "domain/Game.h"

#include <span>

namespace qv::domain {

// Invariants that hold for everything stored about one event. Checks that take a snapshot of
// the night (matching, recovery) use them to refuse incoherent state; each answers only yes
// or no, and the caller reports in its own words. `now` bounds every instant: nothing stored
// may lie in the future.

// Lifecycle instants of an event or game: valid, not in the future, in order, and exactly the
// ones its status implies (none before start; startedAt while running or playing; startedAt
// and finishedAt when finished; cancelledAt and no finishedAt when cancelled).
bool isLifecycleCoherent(const Event& event, Instant now);
bool isLifecycleCoherent(const Game& game, Instant now);

// The history starts with CHECKED_IN at checkedInAt and never goes back in time; an AVAILABLE
// attendance is available since its last element, a CHECKED_IN or RESUMED; a PAUSED or LEFT one
// has no availability instant and ends with the element of its status.
bool isAttendanceCoherent(const Attendance& attendance, Instant now);

// Among active pairings no pair occurs twice and no player is in two.
bool areActivePairingsConsistent(std::span<const EventPlayerPairing> pairings);

} // namespace qv::domain
