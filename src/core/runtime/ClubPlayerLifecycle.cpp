/*
 * Stores what should happen to a player on court once the round ends, and later carries it out.
 * Setting a disposition writes or removes one record per event and player and advances the event
 * revision, but leaves attendance alone. When the round completes, applyRoundCompletion works
 * inside the caller's transaction: it turns each record into an attendance change, ends pairings
 * of leavers and consumes the record. A missing record means RETURN_TO_WAITING throughout. The
 * applied list then goes to logAppliedDispositions, which the caller runs after its commit.
 */
#include "ClubPlayerLifecycle.h"

#include "domain/Game.h"
#include "runtime/AttendanceService.h"
#include "runtime/EventCommand.h"

#include <algorithm>
#include <set>

namespace qv::runtime {
namespace {

using domain::AttendanceStatus;
using domain::FutureDisposition;

const char* setEventOf(FutureDisposition disposition)
{
    switch (disposition) {
    case FutureDisposition::GO_AWAY:
        return "player.break_after_round_set";
    case FutureDisposition::LEAVE_EVENT:
        return "player.leave_after_round_set";
    case FutureDisposition::RETURN_TO_WAITING:
        return "player.future_disposition_cleared";
    }
    // Reached only for a value outside the three enumerators; it is logged as a cleared
    // disposition.
    return "player.future_disposition_cleared";
}

// The attendance a disposition leaves at round completion, or nothing when it asks for no
// change or the attendance already says what it wanted. History never goes back in time, so
// a change recorded after the round's end (during a hold, say) is followed, not preceded.
Result<std::optional<domain::Attendance>> dispositionApplied(const domain::Attendance& attendance,
                                                             FutureDisposition disposition,
                                                             domain::Instant at)
{
    // With a round end of 100 and a last recorded event at 120 the change is stamped 120; with a
    // last event at 80 it is stamped 100.
    const domain::Instant when =
        attendance.events.empty() ? at : std::max(at, attendance.events.back().at);
    // Starts as a copy so that both branches can assign to one Result. When neither branch
    // applies, an empty optional is returned and the copy is dropped, which tells the caller there
    // is nothing to record.
    Result<domain::Attendance> changed = attendance;
    // A break applies only to an AVAILABLE player, so someone who has already left is not brought
    // back as paused. Leaving applies from every status but LEFT, so a player on a break still
    // leaves.
    if (disposition == FutureDisposition::GO_AWAY
        && attendance.status == AttendanceStatus::AVAILABLE)
        changed = domain::pauseAttendance(attendance, when);
    else if (disposition == FutureDisposition::LEAVE_EVENT
             && attendance.status != AttendanceStatus::LEFT)
        changed = domain::leaveAttendance(attendance, when);
    else
        return std::optional<domain::Attendance>();
    if (!changed)
        return changed.error();
    return std::optional<domain::Attendance>(std::move(*changed));
}

} // namespace

Result<CommandOutcome>
ClubPlayerLifecycle::setFutureDisposition(const SetFutureDispositionRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "player");
    const std::string disposition(domain::enumName(request.futureDisposition));
    // Built before the transaction so that the failure and the success log entries carry the same
    // ids and disposition.
    const Json context{{"eventId", request.eventId},
                       {"playerId", request.playerId},
                       {"actorUserId", request.actorUserId},
                       {"disposition", disposition}};
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<CommandOutcome> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto event =
                requireRunningEvent(env, request.eventId, tx, "The Event must be running.");
            if (!event)
                return event.error();
            // Checked before the player is looked up, so a caller with an outdated view gets
            // STALE_REVISION and not a player error that may only reflect that view.
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            auto attendance = store.attendance.find(request.eventId, request.playerId, tx);
            if (!attendance)
                return attendance.error();
            // A player who has left still has a stored attendance, so the status has to be tested
            // as well as the record's presence.
            if (!attendance->has_value() || (*attendance)->status == AttendanceStatus::LEFT)
                return Error::of(ErrorCode::NOT_FOUND,
                                 "Active attendance for the Player was not found.");
            auto games = store.games.listByEvent(request.eventId, tx);
            if (!games)
                return games.error();
            // Only games in PLAYING count; a player listed solely in a game of another status is
            // refused, since the disposition waits for the end of a round being played.
            const bool playing =
                std::any_of(games->begin(), games->end(), [&](const domain::Game& game) {
                    return game.status == domain::GameStatus::PLAYING
                           && domain::containsPlayer(game.teams, request.playerId);
                });
            if (!playing)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "A deferred disposition requires a Playing Player.");

            auto stored = store.eventPlayerDispositions.find(request.eventId, request.playerId, tx);
            if (!stored)
                return stored.error();
            // No stored record counts as RETURN_TO_WAITING, so clearing a disposition that was
            // never set ends in the no-change branch below and neither removes anything nor
            // advances the revision.
            const FutureDisposition current = stored->has_value()
                                                  ? (*stored)->futureDisposition
                                                  : FutureDisposition::RETURN_TO_WAITING;
            CommandOutcome outcome;
            outcome.revision = *revision;
            if (current == request.futureDisposition) {
                outcome.changed = false;
                return outcome;
            }
            // The default is stored as the absence of a record, so going back to it deletes the
            // row; only the other two dispositions are validated and saved.
            if (request.futureDisposition == FutureDisposition::RETURN_TO_WAITING) {
                if (auto removed =
                        store.eventPlayerDispositions.remove(request.eventId, request.playerId, tx);
                    !removed)
                    return removed.error();
            } else {
                auto record = domain::validateEventPlayerDisposition(
                    {request.eventId, request.playerId, request.futureDisposition});
                if (!record)
                    return record.error();
                if (auto saved = store.eventPlayerDispositions.save(*record, tx); !saved)
                    return saved.error();
            }
            // Advanced in the same transaction as the write, from the revision checked above, so
            // other callers' views become stale together with the change.
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            outcome.revision = *next;
            return outcome;
        },
        log.operation());
    if (!done) {
        log.failed("player.future_disposition_failed", done.error(), context);
        return done;
    }
    Json success = context;
    success["effectiveFrom"] = "ROUND_COMPLETION";
    // True only when the disposition was cleared; either of the other two keeps the player out of
    // matching.
    success["matchingEligible"] = request.futureDisposition == FutureDisposition::RETURN_TO_WAITING;
    success["revision"] = done->revision;
    success["durationMs"] = log.durationMs();
    log.log(diagnostics::LogLevel::INFO, setEventOf(request.futureDisposition), std::move(success));
    return done;
}

Result<std::vector<AppliedDisposition>>
ClubPlayerLifecycle::applyRoundCompletion(std::string_view eventId,
                                          std::span<const std::string> playerIds,
                                          domain::Instant at,
                                          const persistence::Transaction& tx,
                                          const AppliedDispositionCollector& collector) const
{
    auto& store = m_environment.persistence;
    auto pairings = store.eventPlayerPairings.listByEvent(eventId, tx);
    if (!pairings)
        return pairings.error();
    // The pairings are read once for the whole batch and cut down to the active ones; the loop
    // below keeps this list current as it ends them.
    std::erase_if(*pairings,
                  [](const domain::EventPlayerPairing& pairing) { return !pairing.isActive(); });

    std::vector<AppliedDisposition> applied;
    std::set<std::string> seen;
    for (const std::string& playerId : playerIds) {
        // A repeated id is handled once: for A, B, A the second A is skipped before any lookup.
        if (!seen.insert(playerId).second)
            continue;
        auto disposition = store.eventPlayerDispositions.find(eventId, playerId, tx);
        if (!disposition)
            return disposition.error();
        if (!disposition->has_value())
            continue;
        auto attendance = store.attendance.find(eventId, playerId, tx);
        if (!attendance)
            return attendance.error();
        // Without an attendance there is nothing to change, so the leftover record is dropped and
        // the player does not appear in the answer.
        if (!attendance->has_value()) {
            if (auto removed = store.eventPlayerDispositions.remove(eventId, playerId, tx);
                !removed)
                return removed.error();
            continue;
        }

        AppliedDisposition note;
        note.playerId = playerId;
        note.disposition = (*disposition)->futureDisposition;
        auto changed = dispositionApplied(**attendance, note.disposition, at);
        if (!changed)
            return changed.error();
        if (changed->has_value()) {
            if (auto recorded = recordAttendance(m_environment, **changed, tx); !recorded)
                return recorded.error();
            note.status = (*changed)->status;
        } else {
            note.status = (*attendance)->status;
            // No change was needed, so a break or leave request had already been overtaken by the
            // player's status. A stored RETURN_TO_WAITING asks for no status and is therefore not
            // flagged.
            note.alreadyInEffect = note.disposition != FutureDisposition::RETURN_TO_WAITING;
        }

        // Runs for every leave disposition, also when the attendance was already LEFT, so a
        // pairing that is still active then is ended here too.
        if (note.disposition == FutureDisposition::LEAVE_EVENT) {
            for (domain::EventPlayerPairing& pairing : *pairings) {
                // Activity is tested again because an earlier player in this loop may have ended
                // the pairing. If partners A and B both leave, A's turn ends it and B's turn skips
                // it, so it is listed under A only.
                if (!pairing.isActive() || !pairing.contains(playerId))
                    continue;
                // A pairing cannot end before it was created: with a round end of 100 and a
                // creation at 130 it ends at 130.
                auto ended = domain::endPairing(pairing, std::max(at, pairing.createdAt));
                if (!ended)
                    return ended.error();
                if (auto saved = store.eventPlayerPairings.save(*ended, tx); !saved)
                    return saved.error();
                // Writes the ended state back to the shared list; without it the partner's turn
                // would end and report the same pairing again.
                pairing = *ended;
                note.endedPairings.push_back(*ended);
            }
        }
        // The record is used up whether or not the attendance changed, so the next round
        // completion does not apply it again.
        if (auto removed = store.eventPlayerDispositions.remove(eventId, playerId, tx); !removed)
            return removed.error();
        applied.push_back(std::move(note));
    }
    // Called with the list even when it is empty, while the caller's transaction is still in
    // progress, so a collector must not take the changes as committed.
    if (collector) {
        try {
            collector(applied);
        } catch (...) {
            // The collector only observes; the round completion goes on without it.
        }
    }
    return applied;
}

void logAppliedDispositions(const services::ServiceEnvironment& environment,
                            std::string_view eventId,
                            const std::vector<AppliedDisposition>& applied,
                            std::int64_t revision,
                            const diagnostics::OperationContext& operation)
{
    const auto log = [&](const char* category, const char* event, Json context) {
        // The context is moved into the callable, so the request owns it and does not depend on
        // this lambda's parameter staying alive.
        environment.logger.log({diagnostics::LogLevel::INFO,
                                category,
                                event,
                                operation,
                                [context = std::move(context)] { return context; }});
    };
    std::set<std::string> loggedPairings;
    for (const AppliedDisposition& note : applied) {
        log("player",
            "player.round_disposition_applied",
            {{"eventId", eventId},
             {"playerId", note.playerId},
             {"disposition", std::string(domain::enumName(note.disposition))},
             {"status", std::string(domain::enumName(note.status))},
             {"endedPairingCount", note.endedPairings.size()},
             {"revision", revision}});
        for (const domain::EventPlayerPairing& pairing : note.endedPairings) {
            // Keyed by pairing id across all notes, so a pairing that appears under both partners
            // is still logged once.
            if (!loggedPairings.insert(pairing.id).second)
                continue;
            log("pairing",
                "pairing.ended",
                {{"eventId", eventId},
                 {"pairingId", pairing.id},
                 {"player1Id", pairing.player1Id},
                 {"player2Id", pairing.player2Id},
                 {"revision", revision},
                 {"reasonCode", "PLAYER_LEFT_AFTER_ROUND"}});
        }
    }
}

} // namespace qv::runtime
