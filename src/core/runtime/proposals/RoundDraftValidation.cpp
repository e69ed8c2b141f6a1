/*
 * Passes a round draft through three gates: departing players, then the domain rules, then one
 * matching check per assignment, and returns at the first gate or assignment that refuses it. The
 * last two gates work on copies in which playing games count as finished, so the caller's state
 * stays untouched. Within one assignment the violations are gathered before the verdict; across
 * assignments only advice and warning codes accumulate. Refusals from the three gates go through
 * one logging helper before the error is returned.
 */
#include "RoundDraftValidation.h"

#include "domain/ProposalCheck.h"
#include "runtime/projection/SnapshotBuilder.h"
#include "runtime/proposals/ProposalRules.h"

#include <algorithm>

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;

// Keeps the order of first appearance, which a sorted set would lose: adding A, B, A leaves A, B.
void addDistinct(std::vector<std::string>& list, const std::string& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

Json codeList(const std::vector<std::string>& codes)
{
    // Starting from an explicit array logs an empty list as [] and not as null, which a
    // default-constructed Json would give.
    Json list = Json::array();
    for (const auto& code : codes)
        list.push_back(code);
    return list;
}

// The event's games as the draft's round will find them: everything still playing has finished.
std::vector<domain::Game> gamesAtRoundStart(const std::vector<domain::Game>& games,
                                            domain::Instant now)
{
    std::vector<domain::Game> presented = games;
    for (auto& game : presented) {
        if (game.status != domain::GameStatus::PLAYING)
            continue;
        game.status = domain::GameStatus::FINISHED;
        // The finish may not precede the start. With now at 100 and a start at 105 the game
        // finishes at 105; without a recorded start it finishes at 100.
        game.finishedAt = std::max(now, game.startedAt.value_or(now));
    }
    return presented;
}

} // namespace

// The facts are written only on success, so after an error the caller's struct keeps what it held.
// Passing them also turns on the "validation_requested" record for each assignment.
Result<std::vector<std::string>>
RoundDraftValidation::validate(const EventState& state,
                               const domain::PendingProposal& draft,
                               const diagnostics::OperationContext& operation,
                               DraftValidationFacts* facts) const
{
    auto& logger = m_environment.logger;
    const domain::ProposedRound* round = draft.round();
    if (!round)
        return Error::of(ErrorCode::PROPOSAL_INVALID, "The proposal is invalid.");
    const Json base{{"eventId", state.event.id}, {"proposalId", draft.id}};
    // The given fields are laid over the event and proposal ids, so a field with the same key
    // would replace the id.
    auto logFailed = [&](Json fields) {
        logger.log({LogLevel::WARN, "matching", "proposal.validation_failed", operation, [&] {
                        Json record = base;
                        for (auto& [key, value] : fields.items())
                            record[key] = value;
                        return record;
                    }});
    };

    // All departing players are collected before refusing, so one error names them all and not
    // just the first.
    std::vector<std::string> leaving;
    for (const auto& game : round->assignments)
        for (const auto& id : domain::playersOf(game.teams))
            if (hasDeferredDisposition(state, id))
                leaving.push_back(id);
    if (!leaving.empty()) {
        logFailed({{"reasonCode", "NEXT_ROUND_PLAYER_UNAVAILABLE"}, {"playerIds", leaving}});
        return Error::of(
            ErrorCode::PROPOSAL_INVALID,
            "Players going Away or Leaving cannot play in the next round.",
            Json{{"reasonCode", "NEXT_ROUND_PLAYER_UNAVAILABLE"}, {"playerIds", leaving}});
    }

    // One instant serves both the domain check and the matching snapshot, so the two agree on when
    // the present games ended.
    const domain::Instant now = m_environment.now();
    const std::vector<domain::Game> presented = gamesAtRoundStart(state.games, now);
    const domain::ProposalCheckContext context{
        state.event, state.players, state.courts, state.eventCourts, state.attendance, presented};
    if (auto violation = domain::checkProposedRound(context, *round)) {
        const std::string code(domain::enumName(violation->code));
        logFailed({{"reasonCode", code}});
        return Error::of(
            ErrorCode::PROPOSAL_INVALID, violation->message, Json{{"reasonCode", code}});
    }

    matching::MatchingSnapshot snapshot = matchingSnapshotOf(state, now);
    // The snapshot is built from the state, not from the adjusted game copies above, so its
    // playing games have to be turned into finished ones separately.
    presentPlayingGamesAsFinished(snapshot);
    const auto overrides = draftRelationshipOverrides(draft, state);
    std::vector<std::string> advice;
    std::vector<std::string> warningCodes;
    for (const auto& game : round->assignments) {
        const bool operatorMade = isOperatorMade(game.source);
        const std::string source(domain::enumName(game.source));
        const Json assignment{{"courtId", game.courtId}, {"source", source}};
        if (facts) {
            logger.log(
                {LogLevel::DEBUG, "matching", "proposal.validation_requested", operation, [&] {
                     Json record = base;
                     record.update(assignment);
                     record["policy"] = operatorMade ? "OPERATOR_OVERRIDE" : "GENERATOR_RELAXATION";
                     return record;
                 }});
        }
        // Stays empty for operator-made assignments and for generated ones without a stored policy
        // for their court; the executor then gets no policy.
        std::optional<matching::ValidationPolicy> policy;
        std::optional<Error> unavailable;
        if (!operatorMade && draft.assignmentPolicies) {
            for (const auto& stored : *draft.assignmentPolicies) {
                if (stored.courtId != game.courtId)
                    continue;
                // Relaxed priorities count only for the exact teams they were stored with. On a
                // mismatch the error takes the place of the executor call, and since only
                // generated assignments get here, it fails the draft.
                if (stored.teams != game.teams)
                    unavailable =
                        Error::of(ErrorCode::PROPOSAL_INVALID,
                                  "Stored generation policy no longer matches its assignment.");
                else
                    policy = matching::ValidationPolicy{enginePriorities(stored.relaxedPriorities)};
            }
        }
        Result<ProposalValidation> validation =
            unavailable ? Result<ProposalValidation>(*unavailable)
                        : m_executor.validateProposedGame(
                            snapshot, game, policy, {operation, std::nullopt});
        if (!validation) {
            const Error& error = validation.error();
            // The log gets the error's own code name, with VALIDATION_UNAVAILABLE as the fallback,
            // while the error returned below carries VALIDATION_UNAVAILABLE in either case.
            std::string code = isMatchingUnavailable(error) ? "VALIDATION_UNAVAILABLE"
                                                            : std::string(error.codeName());
            Json fields = assignment;
            fields["reasonCode"] = diagnostics::reasonCodeOr(code, "VALIDATION_UNAVAILABLE");
            logFailed(std::move(fields));
            if (!operatorMade)
                return Error::of(
                    ErrorCode::PROPOSAL_INVALID,
                    "Matching validation is unavailable. Try again.",
                    Json{{"reasonCode", "VALIDATION_UNAVAILABLE"}, {"courtId", game.courtId}});
            // An operator's assignment survives a missing answer: the gap becomes advice, and the
            // loop moves on without a "validation_completed" record for this court.
            addDistinct(advice, "Matching advice unavailable");
            addDistinct(warningCodes, "ADVICE_UNAVAILABLE");
            continue;
        }

        std::vector<std::string> blockingCodes;
        std::vector<std::string> blockingMessages;
        std::vector<std::string> gameWarnings;
        for (const auto& violation : validation->violations) {
            const std::string code(matching::enumName(violation.code));
            if (isWarningViolation(violation, operatorMade, overrides)) {
                addDistinct(gameWarnings, code);
                addDistinct(advice, violation.message);
            } else {
                // Codes are distinct but messages are not. Two violations sharing code X with
                // texts "a" and "b" give the codes [X] and the message "a; b".
                addDistinct(blockingCodes, code);
                blockingMessages.push_back(violation.message);
            }
        }
        // The verdict below looks only at the blocking codes, so a negative answer that lists no
        // violation needs one added here or it would pass. A negative answer whose violations are
        // all warnings does pass.
        if (!validation->valid && validation->violations.empty()) {
            blockingCodes.push_back("INVALID_ASSIGNMENT");
            blockingMessages.push_back("The proposed assignment is invalid.");
        }
        for (const auto& code : gameWarnings)
            addDistinct(warningCodes, code);
        logger.log({LogLevel::DEBUG, "matching", "proposal.validation_completed", operation, [&] {
                        Json record = base;
                        record.update(assignment);
                        record["blockingCodes"] = codeList(blockingCodes);
                        record["warningCodes"] = codeList(gameWarnings);
                        record["valid"] = blockingCodes.empty();
                        return record;
                    }});
        if (!blockingCodes.empty()) {
            Json fields = assignment;
            // The first blocking violation in the executor's order gives the single reason code;
            // the full list goes beside it.
            fields["reasonCode"] = blockingCodes.front();
            fields["blockingCodes"] = codeList(blockingCodes);
            logFailed(std::move(fields));
            std::string message;
            for (const auto& text : blockingMessages)
                message += (message.empty() ? "" : "; ") + text;
            return Error::of(ErrorCode::PROPOSAL_INVALID,
                             message,
                             Json{{"reasonCode", blockingCodes.front()},
                                  {"blockingCodes", codeList(blockingCodes)},
                                  {"courtId", game.courtId}});
        }
    }
    if (facts)
        facts->warningCodes = warningCodes;
    return advice;
}

} // namespace qv::runtime
