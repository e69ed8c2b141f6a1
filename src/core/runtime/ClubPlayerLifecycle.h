#pragma once

#include "domain/Attendance.h"
#include "domain/EventParticipation.h"
#include "domain/EventPlayerPairing.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/CommandOutcome.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::runtime {

struct SetFutureDispositionRequest
{
    std::string actorUserId;
    std::string eventId;
    std::string playerId;
    domain::FutureDisposition futureDisposition = domain::FutureDisposition::RETURN_TO_WAITING;
    std::int64_t expectedRevision = 0;
};

// One deferred disposition applied when a round completed.
struct AppliedDisposition
{
    std::string playerId;
    domain::FutureDisposition disposition = domain::FutureDisposition::RETURN_TO_WAITING;
    // The attendance status afterwards.
    domain::AttendanceStatus status = domain::AttendanceStatus::AVAILABLE;
    // The attendance already had the status the disposition asked for (the player went away
    // or left in the meantime), so it was left as it was.
    bool alreadyInEffect = false;
    // Pairings ended because the player left.
    std::vector<domain::EventPlayerPairing> endedPairings;
};

// Receives the dispositions a round completion applied; its failure is ignored.
using AppliedDispositionCollector = std::function<void(const std::vector<AppliedDisposition>&)>;

// What happens to players who are on court when their round completes: take a break, leave,
// or (the default) return to waiting.
class ClubPlayerLifecycle
{
public:
    explicit ClubPlayerLifecycle(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Sets the disposition of a player in a PLAYING game (OPERATE_EVENT). GO_AWAY and
    // LEAVE_EVENT take the player out of matching for the next round at once and change the
    // attendance when the round completes; RETURN_TO_WAITING removes the disposition. Setting
    // the disposition the player already has changes nothing. Fails EVENT_NOT_RUNNING "The Event
    // must be running."; STALE_REVISION; NOT_FOUND "Active attendance for the Player was not
    // found."; INVALID_RUNTIME_STATE "A deferred disposition requires a Playing Player.".
    Result<CommandOutcome> setFutureDisposition(const SetFutureDispositionRequest& request) const;

    // Inside the transaction of the command that finished a round's games: applies the
    // dispositions of `playerIds` (the players of those games) at `at`, the round's finish
    // instant, ends the pairings of players who leave, and removes the dispositions. An
    // attendance that already says what the disposition wanted is left as it is; a round
    // completion is never blocked by a disposition. The caller logs the answer once it has
    // committed (logAppliedDispositions).
    Result<std::vector<AppliedDisposition>>
    applyRoundCompletion(std::string_view eventId,
                         std::span<const std::string> playerIds,
                         domain::Instant at,
                         const persistence::Transaction& transaction,
                         const AppliedDispositionCollector& collector = {}) const;

private:
    const services::ServiceEnvironment& m_environment;
};

// Logs one player.round_disposition_applied per applied disposition and one pairing.ended
// (reason PLAYER_LEFT_AFTER_ROUND) per ended pairing, after the round completion committed at
// `revision`.
void logAppliedDispositions(const services::ServiceEnvironment& environment,
                            std::string_view eventId,
                            const std::vector<AppliedDisposition>& applied,
                            std::int64_t revision,
                            const diagnostics::OperationContext& operation = {});

} // namespace qv::runtime
