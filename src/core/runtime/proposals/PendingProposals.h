#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/PendingProposal.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "runtime/EventCommand.h"
#include "runtime/EventControlCheck.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/proposals/ProposalRules.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace qv::runtime {

enum class AdjustmentKind
{
    REPLACE,
    FILL,
    SWAP
};

// One operator change of the next round's proposal.
struct ProposalAdjustment
{
    AdjustmentKind kind = AdjustmentKind::REPLACE;
    // REPLACE: on `courtId`, `incomingPlayerId` (from the waiting list) takes the place of
    // `outgoingPlayerId`.
    std::string courtId;
    std::string outgoingPlayerId;
    std::string incomingPlayerId;
    // FILL: a game for a court that has none.
    std::optional<domain::ProposedGame> assignment;
    // SWAP: the player on the first court and the player on the second exchange places.
    std::string firstCourtId;
    std::string firstPlayerId;
    std::string secondCourtId;
    std::string secondPlayerId;

    static ProposalAdjustment
    replace(std::string courtId, std::string outgoing, std::string incoming);
    static ProposalAdjustment fill(domain::ProposedGame assignment);
    static ProposalAdjustment swap(std::string firstCourtId,
                                   std::string firstPlayerId,
                                   std::string secondCourtId,
                                   std::string secondPlayerId);
};

struct AdjustRoundRequest
{
    std::string actorUserId;
    std::string eventId;
    std::string proposalId;
    std::int64_t expectedRevision = 0;
    ProposalAdjustment adjustment;
    std::optional<EditingCaller> editing;
    const diagnostics::OperationContext* parent = nullptr;
    // Set when the adjustment is one step of a proposal-editing command.
    const NestedStep* nested = nullptr;
};

struct SaveProposalRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    std::variant<domain::ProposedRound, domain::ProposedGame> proposal;
    std::optional<EditingCaller> editing;
    const diagnostics::OperationContext* parent = nullptr;
    // Set when the save is one step of a proposal-editing command.
    const NestedStep* nested = nullptr;
};

struct DiscardProposalRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    // The court of a GAME proposal; absent for the ROUND.
    std::optional<std::string> courtId;
    std::optional<EditingCaller> editing;
};

struct AcceptGameRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    std::string courtId;
};

// A stored proposal change; matching advice on the stored draft comes as MATCHING_ADVICE
// warnings.
struct ProposalChangeResult : CommandOutcome
{
    domain::PendingProposal proposal;
};

struct AcceptGameResult : CommandOutcome
{
    std::string gameId;
};

// The operator's commands on pending proposals (OPERATE_EVENT). Each runs in one transaction
// behind the editing and revision guards (PROPOSAL_INVALID "Use the active proposal editing
// session to change this draft.", PROPOSAL_STALE "The editing session has ended or is awaiting a
// start choice.", NOT_EVENT_CONTROLLER "Event control was lost.", STALE_REVISION) and advances
// the revision by one.
class PendingProposals
{
public:
    PendingProposals(const services::ServiceEnvironment& environment,
                     MatchingExecutor& executor,
                     const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    // Changes the next round of a club night: REPLACE, FILL or SWAP. Fails NOT_FOUND,
    // PROPOSAL_STALE "The proposal has been replaced. Refresh and try again.", PROPOSAL_INVALID
    // with the adjustment rules' reason, "The replacement player must be available in the waiting
    // list.", "Choose an empty Court to fill.", "Both players must be in the specified proposed
    // Court slots.", an edit rule's message or the draft validation's; NOT_EVENT_CONTROLLER "Event
    // control was lost while validating the adjustment.".
    Result<ProposalChangeResult> adjustClubRound(const AdjustRoundRequest& request) const;

    // Replaces the pending proposal of the same kind with the given one. For a club night the
    // round is merged with the stored one and validated like an adjustment. Fails PROPOSAL_INVALID
    // with the proposal rule's message, PENDING_PROPOSAL_NOT_FOUND "The pending proposal was not
    // found." / "The pending round was not found." / "The pending Game was not found.",
    // PROPOSAL_INVALID "A controlling operator or administrator must edit the Club proposal.".
    Result<ProposalChangeResult> save(const SaveProposalRequest& request) const;

    // Drops the ROUND (no court) or the GAME on the court: PENDING_PROPOSAL_NOT_FOUND "The pending
    // proposal was not found." when there is none.
    Result<CommandOutcome> discard(const DiscardProposalRequest& request) const;

    // Starts the pending GAME of a court of a game-by-game night. Fails NOT_FOUND,
    // INVALID_RUNTIME_STATE "Game acceptance requires a running Game-Based Event.",
    // PENDING_PROPOSAL_NOT_FOUND "The pending Game was not found.", PROPOSAL_STALE "The pending
    // Game is stale." (anything changed since it was stored), PROPOSAL_INVALID with the check's
    // message ("player {id} is already in a playing game").
    Result<AcceptGameResult> acceptGame(const AcceptGameRequest& request) const;

private:
    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
};

} // namespace qv::runtime
