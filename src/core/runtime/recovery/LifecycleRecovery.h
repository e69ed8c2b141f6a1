#pragma once

#include "diagnostics/OperationContext.h"
#include "foundation/Result.h"
#include "runtime/EventControlCheck.h"
#include "runtime/control/EventController.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/recovery/RecoveryAssessment.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qv::runtime {

struct RecoveryActionRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    RecoveryAction action = RecoveryAction::RETRY_RECOVERY;
    ControlMode controllerMode = ControlMode::OBSERVER;
    // Asked before and after every storage step; without one, control is taken as held.
    std::function<bool()> controllerStillActive;
    const diagnostics::OperationContext* parent = nullptr;
};

struct RecoveryActionResult
{
    std::int64_t revision = 0;
    bool changed = false;
    // The records as they are after the action.
    RecoveryAssessment assessment;
};

// The operator's recovery actions from Event Status & Controls. Each action is refused unless
// the records' assessment offers it; the timer is repaired only from what the saved games show,
// and a passed play boundary is acted on only when the operator confirms it. RESUME_EVENT,
// EDIT_NEXT_ROUND and REBUILD_NEXT_ROUND are not run here (resume is the lifecycle command,
// edit and rebuild are proposal editing).
//
// Failures: AUTHENTICATION_REQUIRED "An authenticated operator is required.", USER_INACTIVE,
// UNAUTHORIZED, NOT_EVENT_CONTROLLER "Current Event control is required.", NOT_FOUND,
// STALE_REVISION "The Event revision has changed.", INVALID_RUNTIME_STATE "A running timer Event
// is required.", RECOVERY_REQUIRED "This action is unavailable for the current Event state." /
// "The timer cannot be repaired safely." / "The approved round could not start." / "This
// physical confirmation is unavailable." (each with reasonCode), PROPOSAL_INVALID "Approve the
// next proposal before starting it.", PROPOSAL_STALE "The saved draft needs explicit editing or
// rebuilding.", the failures of the round start and of preparation, and PERSISTENCE_ERROR
// "Recovery could not be committed; the previous Event is preserved." for a storage fault.
class LifecycleRecovery
{
public:
    LifecycleRecovery(const services::ServiceEnvironment& environment,
                      MatchingExecutor& executor,
                      const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    // The records' assessment at now, as the drawer shows it (logs recovery.assessed).
    Result<RecoveryAssessment> assess(const std::string& eventId,
                                      const diagnostics::OperationContext* parent = nullptr) const;

    Result<RecoveryActionResult> execute(const RecoveryActionRequest& request) const;

private:
    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
};

} // namespace qv::runtime
