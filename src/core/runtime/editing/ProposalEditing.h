#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/EnumText.h"
#include "domain/ProposalEditingState.h"
#include "domain/ProposedRound.h"
#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "runtime/EventControlCheck.h"
#include "runtime/control/EventController.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/proposals/PendingProposals.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::runtime {

// What an editing command left behind.
enum class EditingCommandStatus
{
    // The session is open and the draft may be changed.
    EDITING,
    // The draft was approved before the next round was due; the schedule goes on as planned.
    APPROVED,
    // The draft was approved at or after the due start; the operator decides when it starts.
    AWAITING_START_CHOICE,
    // The approved round is playing.
    STARTED,
    // The approved round starts after a fresh changeover.
    SCHEDULED
};

// When a round approved late starts. Deciding later is no choice: the session simply stays
// awaiting one, and nothing starts meanwhile.
enum class StartChoice
{
    START_NOW,
    START_AFTER_CHANGEOVER
};

// What every editing command is asked with. `generationKey` is the key of the pending proposal
// the caller sees; `controllerStillActive` is asked before the command, before each storage step
// inside it and before commit (without one, control is taken as held).
struct ProposalEditingRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    std::string generationKey;
    ControlMode controllerMode = ControlMode::OBSERVER;
    std::function<bool()> controllerStillActive;
    const diagnostics::OperationContext* parent = nullptr;
};

struct BeginEditingRequest : ProposalEditingRequest
{
    domain::EditingEntrySource entrySource = domain::EditingEntrySource::HEADER;
};

// A command inside an open session (rebuild, approve).
struct EditingSessionRequest : ProposalEditingRequest
{
    std::string editingSessionId;
};

struct AdjustEditingRequest : EditingSessionRequest
{
    ProposalAdjustment adjustment;
};

struct SaveEditingRequest : EditingSessionRequest
{
    domain::ProposedRound proposal;
};

struct StartChoiceRequest : EditingSessionRequest
{
    StartChoice startChoice = StartChoice::START_NOW;
};

// `revision` is the event revision after the command (unchanged when `changed` is false, as for
// a second begin); `warnings` carry the matching advice on the draft (MATCHING_ADVICE).
struct ProposalEditingResult : CommandOutcome
{
    EditingCommandStatus status = EditingCommandStatus::EDITING;
    // The timer record as stored by the command.
    domain::RuntimeCheckpoint runtime;
    // STARTED: the games of the new round.
    std::vector<std::string> gameIds;
};

// Proposal editing of a timed club night's next round: the operator opens a session, changes
// the draft (each change stored at once, so a reload or a change of window restores it),
// rebuilds it, and approves it. While a session is open the timer prepares, fills, locks and
// starts nothing; the current round still ends on time. Approval before the next round is due
// returns to the schedule; approval at or after it waits for the operator's start choice.
//
// Each command runs in one transaction (the rebuild's matching runs before it), behind the
// session guard, repeated before every nested storage step:
// - AUTHENTICATION_REQUIRED "An authenticated User is required.", USER_INACTIVE, UNAUTHORIZED;
// - NOT_EVENT_CONTROLLER "Current Event control is required." / "Event control was lost during
//   the command." / "Event control was lost before commit.";
// - NOT_FOUND "The Event was not found.", STALE_REVISION (expectedRevision, actualRevision);
// - EVENT_NOT_RUNNING "Proposal editing requires a running Event.";
// - INVALID_RUNTIME_STATE "Proposal editing requires a usable Club Event timer.";
// - PENDING_PROPOSAL_NOT_FOUND "Generate an upcoming round before editing.";
// - PROPOSAL_STALE "The target next-round generation has changed." / "The proposal editing
//   session has changed." / "The saved editing session targets another round.".
// Any failure leaves the stored draft and timer exactly as they were; a storage fault is
// PERSISTENCE_ERROR "The editing command could not be saved. The previous draft is preserved.".
class ProposalEditing
{
public:
    ProposalEditing(const services::ServiceEnvironment& environment,
                    MatchingExecutor& executor,
                    const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    // Opens a session (EDITING) and unlocks the round: its lock and last check are forgotten,
    // so it must be approved or checked again before it starts. A session already EDITING is
    // answered unchanged; one awaiting a start choice goes back to EDITING with its id.
    Result<ProposalEditingResult> beginProposalEditing(const BeginEditingRequest& request) const;

    // The operator's REPLACE, FILL or SWAP, with the failures of the proposal adjustment, and
    // INVALID_RUNTIME_STATE "Re-enter editing before changing an approved draft." when the
    // session awaits a start choice (likewise for save and rebuild).
    Result<ProposalEditingResult> adjustProposalEditing(const AdjustEditingRequest& request) const;

    // Replaces the draft with the given round, merged and validated like an adjustment.
    Result<ProposalEditingResult> saveProposalEditing(const SaveEditingRequest& request) const;

    // A fresh draft from matching under the same key; when matching fails, the previous draft
    // and the revision stay as they were.
    Result<ProposalEditingResult>
    rebuildProposalEditing(const EditingSessionRequest& request) const;

    // Approves the draft after the approval check (PROPOSAL_INVALID with reasonCode
    // INVALID_ROUND_STRUCTURE, the required match count's reasons, or the draft validation's).
    // Answers APPROVED (before the due start), AWAITING_START_CHOICE (at or after it) or, for a
    // session opened by Finish Round Now, STARTED.
    Result<ProposalEditingResult>
    approveProposalEditing(const EditingSessionRequest& request) const;

    // Starts a late-approved round now (STARTED) or after a fresh changeover (SCHEDULED).
    // INVALID_RUNTIME_STATE "Approve the draft before choosing when to start." (reasonCode
    // START_CHOICE_NOT_REQUIRED) / "Unknown start choice." / "Resume or repair the timer before
    // starting the next round." (reasonCode EVENT_PAUSED or ROUND_NOT_FINISHED) / "The
    // next-round deadline is invalid."; PROPOSAL_INVALID "The current round must finish before
    // starting changeover or another round." (CURRENT_ROUND_PLAYING) / "The approved round could
    // not start." (reasonCode: why the start held or skipped).
    Result<ProposalEditingResult>
    resolveProposalStartChoice(const StartChoiceRequest& request) const;

private:
    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
};

} // namespace qv::runtime

namespace qv::domain {

template <>
struct EnumNames<runtime::EditingCommandStatus>
{
    static constexpr std::array values{
        std::pair{runtime::EditingCommandStatus::EDITING, std::string_view{"EDITING"}},
        std::pair{runtime::EditingCommandStatus::APPROVED, std::string_view{"APPROVED"}},
        std::pair{runtime::EditingCommandStatus::AWAITING_START_CHOICE,
                  std::string_view{"AWAITING_START_CHOICE"}},
        std::pair{runtime::EditingCommandStatus::STARTED, std::string_view{"STARTED"}},
        std::pair{runtime::EditingCommandStatus::SCHEDULED, std::string_view{"SCHEDULED"}},
    };
};

template <>
struct EnumNames<runtime::StartChoice>
{
    static constexpr std::array values{
        std::pair{runtime::StartChoice::START_NOW, std::string_view{"START_NOW"}},
        std::pair{runtime::StartChoice::START_AFTER_CHANGEOVER,
                  std::string_view{"START_AFTER_CHANGEOVER"}},
    };
};

} // namespace qv::domain
