/*
 * Creates and ends keep-together pairings and lists the active ones. Both commands take the same
 * path in one transaction: permission, running event, revision, the pairing rule from the domain,
 * the save, and last the advance of the revision. The outcome is logged only after the transaction
 * has returned, so a success record stands for a change that went through. Listing is a plain read
 * that checks neither permission nor revision.
 */
#include "EventPlayerPairings.h"

#include "runtime/EventCommand.h"

namespace qv::runtime {
namespace {

constexpr std::string_view kNotRunning = "Pairing changes require a running Event.";

// Success and failure records share these keys, so they can be matched by event or pairing. An id
// the caller does not have is passed as an empty string.
Json pairingContext(const std::string& eventId,
                    const std::string& pairingId,
                    const std::string& player1Id,
                    const std::string& player2Id,
                    const std::string& actorUserId)
{
    return {{"eventId", eventId},
            {"pairingId", pairingId},
            {"player1Id", player1Id},
            {"player2Id", player2Id},
            {"actorUserId", actorUserId}};
}

// The ids come from the resulting pairing, not the request, so the record of an ended pairing
// names both players although the request held only the pairing id. The revision logged is the one
// after the change.
void logChanged(const CommandLog& log,
                const char* event,
                const PairingResult& result,
                const std::string& actorUserId)
{
    const auto& pairing = result.pairing;
    Json context = pairingContext(
        pairing.eventId, pairing.id, pairing.player1Id, pairing.player2Id, actorUserId);
    context["revision"] = result.revision;
    context["durationMs"] = log.durationMs();
    log.log(diagnostics::LogLevel::INFO, event, std::move(context));
}

} // namespace

Result<PairingResult>
EventPlayerPairings::createKeepTogether(const CreatePairingRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "pairing");
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<PairingResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto event = requireRunningEvent(env, request.eventId, tx, kNotRunning);
            if (!event)
                return event.error();
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            // The rule needs the whole event to judge one candidate: the players who have an
            // entry, and the stored pairings. Both lists are read in this transaction, so they
            // match the revision checked above.
            auto entries = store.eventPlayerEntries.listByEvent(request.eventId, tx);
            if (!entries)
                return entries.error();
            auto pairings = store.eventPlayerPairings.listByEvent(request.eventId, tx);
            if (!pairings)
                return pairings.error();
            std::vector<std::string> entryPlayerIds;
            for (const auto& entry : *entries)
                entryPlayerIds.push_back(entry.playerId);
            auto id = env.newId();
            if (!id)
                return id.error();
            domain::EventPlayerPairing candidate;
            candidate.id = std::move(*id);
            candidate.eventId = request.eventId;
            candidate.player1Id = request.player1Id;
            candidate.player2Id = request.player2Id;
            candidate.createdAt = env.now();
            // The rule decides before anything is written; a refused candidate is dropped together
            // with its new id.
            auto pairing = domain::createKeepTogetherPairing(
                std::move(candidate), {request.eventId, entryPlayerIds, *pairings});
            // Whatever code the rule gives, the caller sees INVALID_RUNTIME_STATE. The rule's
            // message is kept, and the general text stands in only when that message is empty.
            if (!pairing)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 pairing.error().message.empty() ? "Invalid Event Player pairing."
                                                                 : pairing.error().message);
            if (auto saved = store.eventPlayerPairings.save(*pairing, tx); !saved)
                return saved.error();
            // With revision 4 read above, the stored revision becomes 5 and the result carries 5,
            // the value the caller's next command has to expect.
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            PairingResult result;
            result.revision = *next;
            result.pairing = std::move(*pairing);
            return result;
        },
        log.operation());
    if (!done) {
        // The pairing id is left empty because a failed creation has no stored pairing to name; an
        // id drawn inside the transaction is not reported.
        log.failed(
            "pairing.change_failed",
            done.error(),
            pairingContext(
                request.eventId, "", request.player1Id, request.player2Id, request.actorUserId));
        return done;
    }
    logChanged(log, "pairing.created", *done, request.actorUserId);
    return done;
}

Result<PairingResult> EventPlayerPairings::endKeepTogether(const EndPairingRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "pairing");
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<PairingResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto event = requireRunningEvent(env, request.eventId, tx, kNotRunning);
            if (!event)
                return event.error();
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            auto stored = store.eventPlayerPairings.findById(request.pairingId, tx);
            if (!stored)
                return stored.error();
            // The running check and the revision check covered only the requested event, so a
            // pairing of another event must not be changed here. It is answered as if it did not
            // exist.
            if (!stored->has_value() || (*stored)->eventId != request.eventId)
                return Error::of(ErrorCode::NOT_FOUND, "The Event Player pairing was not found.");
            // Unlike in creation, a refusal by the rule reaches the caller with its own code and
            // message.
            auto ended = domain::endPairing(**stored, env.now());
            if (!ended)
                return ended.error();
            if (auto saved = store.eventPlayerPairings.save(*ended, tx); !saved)
                return saved.error();
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            PairingResult result;
            result.revision = *next;
            result.pairing = std::move(*ended);
            return result;
        },
        log.operation());
    if (!done) {
        // The player ids stay empty even when the pairing was found, since the request does not
        // carry them and a failure returns only the error.
        log.failed("pairing.change_failed",
                   done.error(),
                   pairingContext(request.eventId, request.pairingId, "", "", request.actorUserId));
        return done;
    }
    logChanged(log, "pairing.ended", *done, request.actorUserId);
    return done;
}

Result<std::vector<domain::EventPlayerPairing>>
EventPlayerPairings::listActive(std::string_view eventId) const
{
    auto pairings = m_environment.persistence.eventPlayerPairings.listByEvent(eventId);
    // Ended pairings are dropped from the list in place, keeping the order of the rest. A failed
    // read skips this and is returned as it came.
    if (pairings)
        std::erase_if(*pairings, [](const domain::EventPlayerPairing& pairing) {
            return !pairing.isActive();
        });
    return pairings;
}

} // namespace qv::runtime
