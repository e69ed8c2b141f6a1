#pragma once

#include "domain/PendingProposal.h"
#include "domain/RuntimeCheckpoint.h"
#include "domain/User.h"
#include "foundation/Result.h"
#include "matching/engine/EngineResults.h"
#include "runtime/EventControlCheck.h"
#include "runtime/EventState.h"
#include "runtime/control/EventController.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The rules the proposal commands share: who may change a pending proposal, how an edited round
// is merged with the stored one, which matching violations an operator may override, and how
// many matches the next round must hold.
namespace qv::runtime {

// A caller acting inside a proposal-editing session.
struct EditingCaller
{
    std::string sessionId;
    std::string generationKey;
};

// While an editing session is open only that session may change the draft: PROPOSAL_INVALID
// "Use the active proposal editing session to change this draft." (reasonCode PROPOSAL_EDITING)
// for anyone else; PROPOSAL_STALE "The editing session has ended or is awaiting a start choice."
// for a caller whose session is gone or no longer editing; NOT_EVENT_CONTROLLER "Event control
// was lost." when this window no longer controls the event.
Result<void> guardEditing(const std::optional<domain::RuntimeCheckpoint>& runtime,
                          const std::optional<EditingCaller>& caller,
                          const EventControlCheck& control,
                          std::string_view eventId);

// Why the actor may not adjust the next round's proposal, or nothing when they may.
std::optional<std::string>
adjustmentRefusal(const EventState& state, domain::Role role, ControlMode mode);

// Merges an edited round into the stored ROUND proposal: unchanged assignments keep their
// source, changed ones become MATCHING_ENGINE_ADJUSTED (MANUAL where the court had none or a
// manual one); generation policies survive only on untouched generated assignments; a
// keep-together pair split by the change becomes a relationship override.
domain::PendingProposal mergeEditedRound(const domain::PendingProposal& stored,
                                         domain::ProposedRound edited,
                                         const EventState& state,
                                         std::int64_t baseRevision);

// Assignments an operator made or changed.
bool isOperatorMade(domain::ProposalSource source);

// Violation codes an operator may override, and among them the relationship rules.
bool isOverridableViolation(matching::ViolationCode code);
bool isRelationshipViolation(matching::ViolationCode code);

using PlayerPair = std::pair<std::string, std::string>;

// The relationship overrides of a draft: those stored on the proposal, plus every keep-together
// pairing with a partner in an operator-made assignment while no team of the draft holds both.
std::vector<PlayerPair> draftRelationshipOverrides(const domain::PendingProposal& proposal,
                                                   const EventState& state);

// Whether a violation of a club night's assignment only warns: it is overridable and either
// relaxed, on an operator-made assignment, or a relationship rule naming exactly an override pair.
bool isWarningViolation(const matching::Violation& violation,
                        bool operatorMade,
                        const std::vector<PlayerPair>& overrides);

// How many matches the next round must hold: min(courts, floor(eligible / group size)). Courts
// are the enabled event courts whose court is active. Eligible players are the active players
// who are AVAILABLE, are not going away or leaving after this round, and whose keep-together
// partner (if any) could play as well: matching never places one partner without the other.
struct RequiredMatchCount
{
    std::int64_t requiredMatchCount = 0;
    std::int64_t eligiblePlayerCount = 0;
    std::int64_t courtCount = 0;
    std::int64_t groupSize = 4;
};
RequiredMatchCount requiredMatchCount(const EventState& state);

// PROPOSAL_INVALID unless the draft holds exactly the required number of matches;
// details.reasonCode INSUFFICIENT_ELIGIBLE_PLAYERS, NO_AVAILABLE_COURTS, ROUND_UNDERFILLED or
// ROUND_OVERFILLED with requiredMatchCount, assignmentCount and eligiblePlayerCount.
Result<void> checkRequiredMatchCount(const EventState& state, std::size_t assignmentCount);

// Players going away or leaving once the present round completes.
bool hasDeferredDisposition(const EventState& state, std::string_view playerId);

// The matching relaxation stored for a generated assignment, as the engine's priorities.
std::vector<matching::RulePriority>
enginePriorities(const std::vector<domain::RelaxationPriority>& priorities);

// The engine's relaxation in the proposal's terms; nothing when it relaxed an absolute rule.
std::optional<std::vector<domain::RelaxationPriority>>
relaxationPriorities(const std::vector<matching::RulePriority>& priorities);

} // namespace qv::runtime
