#pragma once

#include "domain/DomainRule.h"
#include "foundation/ErrorCode.h"
#include "runtime/EventState.h"
#include "runtime/views/BoardView.h"

#include <QString>

#include <string_view>

namespace qv::ui {

// An enumeration value as the operator reads it: "RUNNING" is "Running", "TIMER_BASED" is
// "Timer-based".
[[nodiscard]] QString enumLabel(std::string_view name);
[[nodiscard]] QString eventModeText(domain::EventMode mode);
[[nodiscard]] QString courtStateText(runtime::CourtState state);

// Only a running event is live: games left stored as playing after it ended are not play, and
// its attendance can no longer change.
[[nodiscard]] bool isLive(const runtime::EventState& state);
// Why an event that is not running takes no attendance actions: "This Event has ended.", ...
[[nodiscard]] QString notRunningText(domain::EventStatus status);

// A local time "19:05" and a local date and time, from an instant.
[[nodiscard]] QString localTimeText(domain::Instant at);
[[nodiscard]] QString localDateTimeText(domain::Instant at);
// The same on two lines (date, then time), for narrow table columns.
[[nodiscard]] QString localDateTimeLines(domain::Instant at);

// "Ana Lee / Ben Ode vs Cat Moa / Dan Rua".
[[nodiscard]] QString teamsText(const runtime::GameView& game);

// What a refused Live Board action tells the operator, by code.
[[nodiscard]] QString liveBoardFailureText(ErrorCode code);

} // namespace qv::ui
