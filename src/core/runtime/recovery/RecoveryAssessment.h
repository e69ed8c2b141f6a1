#pragma once

#include "domain/RuntimeCheckpoint.h"
#include "runtime/EventState.h"
#include "runtime/RuntimePredicates.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the stored records of a timed night say when it cannot simply continue: which round is
// on court, what stands in the way, and which recovery actions are safe. Pure functions of the
// event state and the present instant; nothing here writes.
namespace qv::runtime {

// The round on court (or not) as the games tell it.
enum class InferredPhase
{
    READY,
    ROUND_PLAYING,
    CHANGEOVER
};

enum class RecoveryAction
{
    RETRY_RECOVERY,
    REPAIR_TIMER_STATE,
    CONFIRM_ROUND_FINISHED,
    CONFIRM_NEXT_ROUND_NOT_STARTED,
    RETRY_PREPARATION,
    EDIT_NEXT_ROUND,
    REBUILD_NEXT_ROUND,
    START_NEXT_ROUND_NOW,
    RESUME_EVENT,
    FINISH_ROUND_NOW
};

inline constexpr std::array kRecoveryActions{
    RecoveryAction::RETRY_RECOVERY,
    RecoveryAction::REPAIR_TIMER_STATE,
    RecoveryAction::CONFIRM_ROUND_FINISHED,
    RecoveryAction::CONFIRM_NEXT_ROUND_NOT_STARTED,
    RecoveryAction::RETRY_PREPARATION,
    RecoveryAction::EDIT_NEXT_ROUND,
    RecoveryAction::REBUILD_NEXT_ROUND,
    RecoveryAction::START_NEXT_ROUND_NOW,
    RecoveryAction::RESUME_EVENT,
    RecoveryAction::FINISH_ROUND_NOW,
};

std::string_view recoveryActionName(RecoveryAction action);
std::string_view inferredPhaseName(InferredPhase phase);

struct ActionAvailability
{
    RecoveryAction action = RecoveryAction::RETRY_RECOVERY;
    bool available = true;
    // Why not, when unavailable.
    std::optional<std::string> reasonCode;

    friend bool operator==(const ActionAvailability&, const ActionAvailability&) = default;
};

struct RecoveryAssessment
{
    // The stored runtime phase; absent when there is no runtime ("MISSING").
    std::optional<domain::RuntimePhase> phase;
    std::optional<InferredPhase> inferredPhase;
    // The common start of the playing games, when unambiguous.
    std::optional<domain::Instant> activeRoundStartedAt;
    // Reason codes (and possibly a stored block text), the structural blocker first.
    std::vector<std::string> blockers;
    // The playing round's end of play can be trusted.
    bool validRoundEnd = false;
    bool missedRoundEnd = false;
    bool missedRoundStart = false;
    // The proposal reason (MISSING_PROPOSAL, STALE_PROPOSAL, NEXT_ROUND_PLAYER_UNAVAILABLE,
    // INVALID_PROPOSAL), even when it is not among the blockers.
    std::optional<std::string> proposalReason;
    bool preparationNotDue = false;
    // The structural blocker, when there is one (also first among the blockers).
    std::optional<std::string> structuralBlocker;
    std::vector<ActionAvailability> actions;

    [[nodiscard]] bool hasBlocker(std::string_view code) const;
    [[nodiscard]] const ActionAvailability& action(RecoveryAction action) const;

    friend bool operator==(const RecoveryAssessment&, const RecoveryAssessment&) = default;
};

// Assesses the records at `now`; missed deadlines are judged as `mode` asks. The actions are
// always judged as an operator would (any passed deadline counts as missed).
RecoveryAssessment assessRecovery(const EventState& state, Instant now, DeadlineAssessment mode);

// The runtime the records support, or nothing when there is no runtime or the timer cannot
// be repaired safely (a structural blocker, or a playing round whose end is unresolved).
std::optional<domain::RuntimeCheckpoint>
repairTimer(const EventState& state, const RecoveryAssessment& assessment, Instant now);

// Whether the stored records of a running night can be reopened as they are: every record
// belongs to the event and names what exists, pending proposals fit the runtime, and playing
// games only exist while a round plays. `organisationIds` are the organisations that exist.
bool isConsistentForReopen(const EventState& state,
                           const std::vector<std::string>& organisationIds);

} // namespace qv::runtime
