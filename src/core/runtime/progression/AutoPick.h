#pragma once

#include "diagnostics/OperationContext.h"
#include "foundation/Result.h"
#include "runtime/EventControlCheck.h"
#include "runtime/matching/MatchingExecutor.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::runtime {

struct AutoPickResult
{
    // GENERATED or SKIPPED.
    std::string status;
    // GENERATED: the event revision after the pending round was stored.
    std::optional<std::int64_t> revision;
    // SKIPPED: AUTO_PICK_DISABLED, PROPOSAL_EDITING, GENERATION_COMPLETED, NOT_DUE or NO_ROUND.
    std::optional<std::string> reason;
};

// The automatic pick of a timed night's next round, once its pick time has come while the
// present round plays. Matching chooses from everybody eligible, the players still on court
// included, but never a player who goes away or leaves after this round. The night is read in
// one transaction, matching runs outside it, and the round is stored as the pending ROUND
// proposal (kept under the generation key) in a second one only when nothing moved meanwhile.
//
// Failures: NOT_FOUND "The Event was not found.", EVENT_NOT_RUNNING "Auto-pick requires a
// running Event." / "The Event is no longer running.", INVALID_RUNTIME_STATE "Auto-pick requires
// a Timer-Based Event." / "Auto-pick requires an active round with a next-pick generation key.",
// PROPOSAL_INVALID with matching's message (matchingCode in the details), NOT_EVENT_CONTROLLER
// "Event control was lost during matching.", STALE_REVISION "The Event changed while the round
// was being generated.".
class AutoPick
{
public:
    AutoPick(const services::ServiceEnvironment& environment,
             MatchingExecutor& executor,
             const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    Result<AutoPickResult> run(const std::string& eventId,
                               const diagnostics::OperationContext* parent = nullptr) const;

private:
    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
};

} // namespace qv::runtime
