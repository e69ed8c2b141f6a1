#pragma once

#include "foundation/Result.h"
#include "runtime/control/EventSession.h"
#include "runtime/recovery/HeldEventReconciliation.h"
#include "runtime/recovery/RecoveryAssessment.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv::runtime {

// The recovery check a controlling window runs when it opens a running timed night, and the
// reconciliation of a held night from the recovery screen. The check never guesses what
// happened on court: a night whose deadlines passed while nobody controlled it, or whose
// records do not fit together, is held until an operator says what happened.
class EventRecovery
{
public:
    // The automatic pick of the next round (run when its time passed while the night was
    // closed); without one, a due pick is left to the timer driver.
    using AutomaticPick = std::function<Result<void>(const std::string& eventId)>;

    explicit EventRecovery(const services::ServiceEnvironment& environment, AutomaticPick pick = {})
        : m_environment(environment)
        , m_pick(std::move(pick))
    {}

    // Checks the given event, or the single running event without one. NO_RUNNING_EVENT when
    // there is none or the event is not running; RESUMED with the state to show; HOLD with the
    // reason and the state after the hold was stored. MULTIPLE_RUNNING_EVENTS "Multiple running
    // Events require operator resolution." without an event id when several run.
    Result<RecoveryOutcome> recover(const std::optional<std::string>& eventId) const;

    // The assessment of the event's records, as the recovery screen shows it.
    Result<RecoveryAssessment> assess(const std::string& eventId) const;

    // Takes a held night out of its hold once the operator confirmed what happened on court
    // (the actor needs OPERATE_EVENT); answers the new revision.
    Result<std::int64_t> reconcileHeldEvent(const HeldEventReconciliation& request) const;

private:
    Result<RecoveryOutcome> check(const std::string& eventId,
                                  const diagnostics::OperationContext& operation) const;
    Result<RecoveryOutcome> hold(const EventState& state,
                                 domain::HoldReason reason,
                                 const diagnostics::OperationContext& operation) const;
    Result<std::optional<std::int64_t>>
    storeRepair(const EventState& state, const domain::RuntimeCheckpoint& repaired) const;
    Result<std::vector<std::string>> organisationIds() const;
    void logEvaluated(const EventState& state,
                      const RecoveryOutcome& outcome,
                      const diagnostics::OperationContext& operation) const;

    const services::ServiceEnvironment& m_environment;
    AutomaticPick m_pick;
};

} // namespace qv::runtime
