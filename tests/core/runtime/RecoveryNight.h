#pragma once

#include "NightFixture.h"
#include "runtime/control/EventController.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/progression/TimerProgression.h"
#include "runtime/recovery/EventContinuation.h"
#include "runtime/recovery/LifecycleRecovery.h"
#include "support/TempDirectory.h"

#include <functional>
#include <optional>
#include <string>

namespace qv::test {

inline constexpr domain::Instant kSecond = 1000;

// A controlling window's timed club night on four courts with the real matching worker, the way
// an operator meets it after a crash or a long sleep: 720 s of play, the next round picked 120 s
// and locked 60 s before the end, a 120 s changeover and the automatic start. p-1 to p-18 are
// checked in; round 1 (started with playingNight) plays p-1 to p-16 from `start`.
class RecoveryNightTest : public NightTest
{
protected:
    RecoveryNightTest();
    ~RecoveryNightTest() override;

    // A running night with everybody checked in and no round yet; this window controls it.
    std::string checkedInNight(int players = 18, std::optional<bool> autoStart = std::nullopt);
    // The same with round 1 playing from now (`start`).
    std::string playingNight(std::optional<bool> autoStart = std::nullopt);
    // Moves the clock and runs one progression step, as the driver would.
    Result<runtime::ProgressionOutcome> advanceAt(const std::string& eventId, domain::Instant at);
    // Rewrites the stored runtime through `change` and advances the revision (damage or a state
    // reached by commands not under test).
    void rewriteRuntime(const std::string& eventId,
                        const std::function<void(domain::RuntimeCheckpoint&)>& change);

    runtime::RecoveryActionRequest action(const std::string& eventId,
                                          runtime::RecoveryAction which);
    runtime::ContinuationRequest
    continuation(const std::string& eventId,
                 std::optional<runtime::Confirmation> confirmation = std::nullopt);

    runtime::MatchingExecutor executor{{&env.logger, &env.clock, &env.clock, &env.crypto, {}}};
    TempDirectory profileDirectory;
    platform::LockService locks;
    runtime::ControllerLease lease;
    runtime::ChangeNotifier changes;
    runtime::EventController controller;
    runtime::TimerProgression progression{services, executor, controller};
    runtime::LifecycleRecovery recovery{services, executor, controller};
    runtime::EventContinuation continuing{services, executor, controller};
    domain::Instant start = 0;
};

} // namespace qv::test
