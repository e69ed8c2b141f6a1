#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"
#include "domain/ProposalEditingState.h"
#include "domain/RoundCompleteness.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::domain {

// Where a timed night is.
enum class RuntimePhase
{
    READY,
    ROUND_PLAYING,
    CHANGEOVER,
    PAUSED,
    HOLD
};

template <>
struct EnumNames<RuntimePhase>
{
    static constexpr std::array values{
        std::pair{RuntimePhase::READY, std::string_view{"READY"}},
        std::pair{RuntimePhase::ROUND_PLAYING, std::string_view{"ROUND_PLAYING"}},
        std::pair{RuntimePhase::CHANGEOVER, std::string_view{"CHANGEOVER"}},
        std::pair{RuntimePhase::PAUSED, std::string_view{"PAUSED"}},
        std::pair{RuntimePhase::HOLD, std::string_view{"HOLD"}},
    };
};

// Why a night's timer holds until an operator acts.
enum class HoldReason
{
    RECOVERY_REQUIRED,
    MISSED_ROUND_END,
    MISSED_ROUND_START,
    MISSING_PROPOSAL,
    STALE_PROPOSAL,
    PLAYER_STATE_CHANGED,
    COURT_STATE_CHANGED,
    INVALID_PROPOSAL
};

template <>
struct EnumNames<HoldReason>
{
    static constexpr std::array values{
        std::pair{HoldReason::RECOVERY_REQUIRED, std::string_view{"RECOVERY_REQUIRED"}},
        std::pair{HoldReason::MISSED_ROUND_END, std::string_view{"MISSED_ROUND_END"}},
        std::pair{HoldReason::MISSED_ROUND_START, std::string_view{"MISSED_ROUND_START"}},
        std::pair{HoldReason::MISSING_PROPOSAL, std::string_view{"MISSING_PROPOSAL"}},
        std::pair{HoldReason::STALE_PROPOSAL, std::string_view{"STALE_PROPOSAL"}},
        std::pair{HoldReason::PLAYER_STATE_CHANGED, std::string_view{"PLAYER_STATE_CHANGED"}},
        std::pair{HoldReason::COURT_STATE_CHANGED, std::string_view{"COURT_STATE_CHANGED"}},
        std::pair{HoldReason::INVALID_PROPOSAL, std::string_view{"INVALID_PROPOSAL"}},
    };
};

// The holds caused by the next round's proposal rather than by time or recovery.
bool isProposalHold(HoldReason reason);

// The clock of one timed night, stored as the event's runtime row. Every deadline is an
// absolute instant, so nothing is lost while no window has the night open.
struct RuntimeCheckpoint
{
    std::string eventId;
    RuntimePhase phase = RuntimePhase::READY;
    // 0 before the first round; n from the start of round n until round n+1 starts.
    std::int64_t roundNumber = 0;
    std::optional<Instant> roundStartedAt;
    // When the next round is generated: the end of play less the preparation lead.
    std::optional<Instant> nextPickAt;
    std::optional<Instant> playingEndsAt;
    // The end of the changeover, when the next round is due.
    std::optional<Instant> nextRoundStartsAt;
    // "{eventId}:{roundNumber}:next-pick" for the current round.
    std::optional<std::string> nextPickGenerationKey;
    std::optional<Instant> nextPickCompletedAt;
    // Present exactly in phase HOLD.
    std::optional<HoldReason> holdReason;
    // Present exactly in phase PAUSED; READY, ROUND_PLAYING or CHANGEOVER.
    std::optional<RuntimePhase> pausedFromPhase;
    std::optional<Instant> pausedAt;
    // The operator holds the automatic start.
    bool autoStartPaused = false;
    // The event revision at which this record was last stored.
    std::int64_t revision = 0;
    Instant updatedAt = 0;
    // The lock point: the end of play less the lock lead; absent when the lock lead is 0.
    std::optional<Instant> nextRoundLockAt;
    std::optional<Instant> nextRoundLockedAt;
    std::optional<ProposalEditingState> proposalEditing;
    std::optional<RoundCompleteness> completeness;

    friend bool operator==(const RuntimeCheckpoint&, const RuntimeCheckpoint&) = default;
};

// The rules every stored checkpoint obeys, so that a night is never continued from a clock
// that contradicts itself. Checked in this order, the first broken one answering its message:
// identifiers, instants and counters ("timestamp must be ..."), a paused-from phase that a
// night can be paused from ("Invalid persisted paused_from_phase."), the completeness and
// editing records, completeness for the current round ("Invalid persisted round completeness
// generation or revision."), then the rules of the phase ("Invalid persisted PAUSED Runtime
// checkpoint.", "Invalid persisted Runtime pause metadata.", "Invalid persisted READY Runtime
// checkpoint.", "Invalid persisted ROUND_PLAYING Runtime checkpoint.", "Invalid persisted
// CHANGEOVER Runtime checkpoint.", "Invalid persisted HOLD Runtime checkpoint.").
Result<RuntimeCheckpoint> checkStoredRuntimeCheckpoint(const RuntimeCheckpoint& runtime);

} // namespace qv::domain
