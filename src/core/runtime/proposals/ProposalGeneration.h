#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/PendingProposal.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/CommandOutcome.h"
#include "runtime/EventControlCheck.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/proposals/ProposalRules.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv::runtime {

// Where the hand-over of a generated proposal asks its caller's check.
enum class HandOverStage
{
    BEFORE_STORE,
    BEFORE_COMMIT
};

struct GenerationRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    // The court of a game; unused for a round.
    std::string courtId;
    // Set when the caller acts inside a proposal-editing session.
    std::optional<EditingCaller> editing;
    const diagnostics::OperationContext* parent = nullptr;
    // The timer's own generation at the cutoff names no actor (actorUserId is then ignored).
    bool bySystem = false;
    // Asked inside the hand-over transaction before anything is stored and again just before it
    // commits; its failure stores nothing. A command that generates as one of its steps repeats
    // its own guards here.
    std::function<Result<void>(const persistence::Transaction&, HandOverStage)> handOverCheck{};
};

struct GenerationResult : CommandOutcome
{
    // The pending proposal as stored.
    domain::PendingProposal proposal;
    // It took the place of a pending proposal (keeping that one's id).
    bool replaced = false;
};

// An operator's request for the next round of a timed night (generateRound) or the next game
// on one court of a game-by-game night (generateGame), kept as the event's pending proposal
// (OPERATE_EVENT). The night is read in one transaction, matching runs outside any transaction
// on the matching worker, and the result is stored in a second transaction only when the event
// is still at the revision it was read at, its pending proposal and the round's generation key
// are the same and this window still controls it.
//
// Failures: the editing guards (PROPOSAL_INVALID / PROPOSAL_STALE / NOT_EVENT_CONTROLLER),
// STALE_REVISION, NOT_FOUND "The Event was not found.", EVENT_NOT_RUNNING "Proposal generation
// requires a running Event.", INVALID_RUNTIME_STATE "Round generation requires a Timer-Based
// Event." / "Game generation requires a Game-Based Event."; PROPOSAL_INVALID "Matching is
// temporarily unavailable. Try again." (the worker did not answer), the adapter's message, or
// "No round could be generated: {reason}." / "No Game could be generated: {reason}."; and,
// when the event moved on while matching ran, STALE_REVISION "The Event revision has changed."
// (the revision guard, repeated) or PROPOSAL_STALE "The Event changed while the proposal was
// generated." (same revision, another proposal or round). Nothing is stored then: a failed
// generation keeps the previous proposal.
class ProposalGeneration
{
public:
    ProposalGeneration(const services::ServiceEnvironment& environment,
                       MatchingExecutor& executor,
                       const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    Result<GenerationResult> generateRound(const GenerationRequest& request) const;
    Result<GenerationResult> generateGame(const GenerationRequest& request) const;

private:
    Result<GenerationResult> generate(const GenerationRequest& request,
                                      domain::PendingProposalKind kind) const;

    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
};

// The key a round generated now is kept under: the runtime's next-pick key while a round plays
// or changes over (also when paused from there), else the replaced proposal's key, else
// "{eventId}:{revision}:operator-pick:{now}".
std::string generationKeyFor(std::string_view eventId,
                             domain::PendingProposalKind kind,
                             const std::optional<domain::RuntimeCheckpoint>& runtime,
                             const std::optional<domain::PendingProposal>& replaced,
                             std::int64_t revision,
                             domain::Instant now);

// Whether the runtime is preparing the next round of a round in progress.
bool isPreparingNextRound(const std::optional<domain::RuntimeCheckpoint>& runtime);

} // namespace qv::runtime
