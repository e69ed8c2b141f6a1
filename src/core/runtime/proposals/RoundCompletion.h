#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/RoundCompleteness.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "runtime/EventControlCheck.h"
#include "runtime/matching/MatchingExecutor.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

// Why the empty courts of the next round are filled.
enum class CompletionTrigger
{
    OPERATOR_FILL,
    SYSTEM,
    CUTOFF,
    CHECK_IN,
    PAIRING_CHANGE,
    SETTINGS_CHANGE,
    PLAYER_DISPOSITION_CHANGE
};

std::string_view triggerName(CompletionTrigger trigger);
CompletionTrigger completionTriggerOf(FollowUpTrigger trigger);

struct CompletionOutcome
{
    // The event revision after the completion: one higher when it stored the round again.
    std::int64_t revision = 0;
    bool changed = false;
    // Assignments of the resulting draft, and how many of them this completion added.
    std::int64_t assignmentCount = 0;
    std::int64_t addedCount = 0;
    domain::CompletenessOutcome reason = domain::CompletenessOutcome::ALREADY_FULL;
    // Only with PARTIAL.
    std::optional<domain::PartialCompletenessReason> detail;
    // Matching advice on the stored draft.
    std::vector<std::string> advice;
};

struct ControllerCompletionRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    const diagnostics::OperationContext* parent = nullptr;
};

struct SystemCompletionOptions
{
    CompletionTrigger trigger = CompletionTrigger::SYSTEM;
    std::int64_t retryAttempt = 0;
    const diagnostics::OperationContext* parent = nullptr;
};

// Fills the courts the next round's draft left empty, never touching its assignments. The night
// is read in one transaction, matching searches the remaining courts with the players the draft
// does not hold, and the merged draft is validated and stored in a second transaction only when
// the revision, the draft and this window's control are unchanged. A draft an operator approved
// is only checked (required match count and validation), never filled.
//
// Outcomes: ALREADY_FULL (no court left to fill, or approved; nothing stored), COMPLETED (every
// court filled), PARTIAL with NO_ADDITIONAL_MATCH_FOUND (some court stays empty; stored only when
// something was added).
//
// Failures, first one decides: STALE_REVISION (operator), NOT_EVENT_CONTROLLER "Event control
// was lost.", PROPOSAL_INVALID "Automatic completion is suspended while proposals are being
// edited.", NOT_FOUND, INVALID_RUNTIME_STATE "Completion requires a durable Club Event." /
// "Completion requires a running Event with an upcoming round.", PENDING_PROPOSAL_NOT_FOUND
// "Generate a round before filling its empty Courts.", PROPOSAL_STALE "The proposal no longer
// belongs to the upcoming round.", an operator refused by the adjustment rules
// (NOT_EVENT_CONTROLLER with the reason); then matching ("Matching is temporarily unavailable.
// Try again." or the adapter's message), and at the write STALE_REVISION "The Event changed while
// completing the round.", INVALID_RUNTIME_STATE "The Event is no longer eligible for
// completion.", PROPOSAL_STALE "The upcoming proposal changed while completing the round.",
// NOT_EVENT_CONTROLLER "Event control was lost while completing the round." / "... during
// validation.", the required match count and the draft validation.
class RoundCompletion
{
public:
    RoundCompletion(const services::ServiceEnvironment& environment,
                    MatchingExecutor& executor,
                    const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    // An operator's "fill empty courts" (OPERATE_EVENT, trigger OPERATOR_FILL).
    Result<CompletionOutcome>
    completeForController(const ControllerCompletionRequest& request) const;
    // The system's completion after a change, at the cutoff or on demand; no actor, no revision.
    Result<CompletionOutcome> completeForSystem(const std::string& eventId,
                                                const SystemCompletionOptions& options = {}) const;

private:
    struct Call
    {
        std::string eventId;
        std::optional<std::string> actorUserId;
        std::optional<std::int64_t> expectedRevision;
        CompletionTrigger trigger = CompletionTrigger::SYSTEM;
        std::int64_t retryAttempt = 0;
        const diagnostics::OperationContext* parent = nullptr;
    };
    Result<CompletionOutcome> complete(const Call& call) const;

    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
};

// The follow-up the Club Board runs after a committed change while the next round is prepared
// but not yet locked: it fills the courts the prepared round left empty (a check-in is skipped
// when none is empty); when the round has no draft after all, a fresh one is generated.
class ProposalFollowUp
{
public:
    ProposalFollowUp(const services::ServiceEnvironment& environment,
                     MatchingExecutor& executor,
                     const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    // Answers the event revision after the follow-up (the request's when nothing ran).
    Result<std::int64_t> run(const FollowUpRequest& request) const;
    // The same, for runFollowUp.
    [[nodiscard]] FollowUpCompletion completion() const;

private:
    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
};

} // namespace qv::runtime
