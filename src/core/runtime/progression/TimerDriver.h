#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "runtime/control/EventSession.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace qv::runtime {

using domain::Instant;

// What one progression step did: nothing (no value), or its status and the revision it left.
struct ProgressionStep
{
    std::optional<std::int64_t> revision;
    // PROPOSAL_EDITING, COMPLETENESS_VERIFIED, ALREADY_CHECKED or a round-start status.
    std::optional<std::string> status;
};

// The deadline the driver waits for on a loaded, controlled timed night, or nothing when the
// night does not move by itself. `localBlock` is the driver's own memory that the last cutoff
// failed; `backOff` the earliest instant of the next retry (0 for none).
std::optional<Instant>
nextDriverDeadline(const EventState& state, Instant now, bool localBlock, Instant backOff);

// Moves a timed night forward in the window that controls it: arms exactly one timer, for the
// next instant the stored clock asks for, and runs the progression step through the mutation
// gate when it fires. Failures become the open event's refresh error and a five-second back-off;
// it never gives up while the night stays open and controlled. Runs on the service thread.
class TimerDriver
{
public:
    struct Hooks
    {
        // The window's view of its open event.
        std::function<const EventSessionState&()> session;
        // The progression step through the mutation gate: allowStart, retry attempt.
        std::function<Result<std::optional<ProgressionStep>>(
            const std::string& eventId, bool allowStart, int retry)>
            step;
        // Reads the open event again.
        std::function<void()> reload;
        // Shows the failure of an automatic step to the operator.
        std::function<void(const std::string& message)> showFailure;
        // The board has an editing request on its way for this event.
        std::function<bool(const std::string& eventId)> editingEntryPending;
    };

    TimerDriver(platform::Scheduler& scheduler,
                const platform::Clock& clock,
                diagnostics::Logger& logger,
                Hooks hooks);
    ~TimerDriver();
    TimerDriver(const TimerDriver&) = delete;
    TimerDriver& operator=(const TimerDriver&) = delete;

    void start();
    // Disarms; a step in flight (on this thread) finishes and arms nothing afterwards.
    void stop();
    // Arms for the present state of the open event; call whenever it or the control mode changes.
    void reevaluate();

    [[nodiscard]] std::optional<Instant> armedFor() const { return m_armedFor; }
    [[nodiscard]] bool locallyBlocked() const { return m_localBlock; }

private:
    void disarm();
    void fire(const std::string& eventId, Instant deadline);
    void afterStep(const Result<std::optional<ProgressionStep>>& outcome,
                   bool blockedBefore,
                   bool pastCutoff);
    int countRetry(const EventState& state, Instant deadline);
    void logAction(diagnostics::LogLevel level,
                   const std::string& event,
                   const EventState& state,
                   Instant deadline,
                   Json extra) const;

    platform::Scheduler& m_scheduler;
    const platform::Clock& m_clock;
    diagnostics::Logger& m_logger;
    Hooks m_hooks;
    bool m_running = false;
    bool m_stepInFlight = false;
    bool m_localBlock = false;
    Instant m_backOff = 0;
    std::optional<Instant> m_armedFor;
    platform::CancelHandle m_armed;
    // The revision and deadline of the last step, to keep an unchanged night from firing again.
    std::optional<std::pair<std::int64_t, Instant>> m_lastFired;
    std::string m_retryKey;
    int m_retries = 0;
};

} // namespace qv::runtime
