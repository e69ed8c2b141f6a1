/*
 * Checks the engine's answers against the snapshot they were asked for and rebuilds them as domain
 * proposals with their metadata kept alongside. Single games and rounds share mapProposal, so a
 * game in a round meets the same rules as one proposed alone. A round adds checks on its court ids
 * and a final validation of the whole. The first failure discards the entire answer, so no partly
 * mapped round is returned.
 */
#include "DecisionMapping.h"

#include <algorithm>

namespace qv::runtime {
namespace {

using namespace qv::matching;

Error refused(std::string message)
{
    // An empty message falls back to the default text of the error code.
    if (message.empty())
        return Error::of(ErrorCode::INVALID_ENGINE_RESPONSE);
    return Error::of(ErrorCode::INVALID_ENGINE_RESPONSE, std::move(message));
}

domain::EventFormat domainFormat(MatchFormat format)
{
    return format == MatchFormat::SINGLES ? domain::EventFormat::SINGLES
                                          : domain::EventFormat::DOUBLES;
}

struct MappedMatch
{
    domain::ProposedGame game;
    ProposalMetadata metadata;
};

Result<MappedMatch> mapProposal(const MatchingSnapshot& snapshot, const MatchProposal& proposal)
{
    // Runs before the teams are read or the game is built, and its error is passed on unchanged.
    if (auto checked = checkMatchResponse(snapshot, proposal); !checked)
        return checked.error();
    const auto teams = teamsOf(proposal);
    domain::ProposedGame game{proposal.courtId,
                              domainFormat(proposal.format),
                              {domain::Team{teams[0]}, domain::Team{teams[1]}},
                              domain::ProposalSource::MATCHING_ENGINE};
    // Validation returns a normalised copy, and that copy is what goes into the result, not the
    // game built above. A rule failure is rewrapped as an engine response error, keeping its
    // message.
    auto normalised = domain::validateProposedGame(game);
    if (!normalised)
        return refused(normalised.error().message);
    return MappedMatch{std::move(normalised).value(), metadataOf(proposal)};
}

bool isCourt(const MatchingSnapshot& snapshot, const std::string& id)
{
    return std::any_of(snapshot.courts.begin(), snapshot.courts.end(), [&](const auto& court) {
        return court.id == id;
    });
}

} // namespace

Result<MatchingDecision> mapMatchAnswer(const MatchingSnapshot& snapshot, const MatchAnswer& answer)
{
    MatchingDecision decision;
    // Finding nothing is a valid answer, not an error: the decision carries the engine's reason
    // and no game.
    if (!answer.found()) {
        decision.type = MatchingDecisionType::NO_MATCH;
        decision.reason = answer.reason;
        return decision;
    }
    auto mapped = mapProposal(snapshot, answer.proposal);
    if (!mapped)
        return mapped.error();
    decision.type = MatchingDecisionType::MATCH;
    decision.game = std::move(mapped->game);
    decision.gameMetadata = std::move(mapped->metadata);
    return decision;
}

Result<MatchingDecision> mapRoundAnswer(const MatchingSnapshot& snapshot, const RoundAnswer& answer)
{
    MatchingDecision decision;
    if (!answer.found()) {
        decision.type = MatchingDecisionType::NO_ROUND;
        decision.reason = answer.reason;
        return decision;
    }
    const auto& plan = answer.plan;
    domain::ProposedRound round;
    round.eventId = snapshot.event.id;
    round.createdAt = snapshot.now;
    RoundMetadata metadata;
    for (const auto& assignment : plan.assignments) {
        // The court is named twice, on the assignment and on its match, and the two must agree. An
        // assignment for court A holding a match for court B is refused.
        if (assignment.courtId != assignment.match.courtId)
            return refused("Engine returned an inconsistent Court ID.");
        auto mapped = mapProposal(snapshot, assignment.match);
        if (!mapped)
            return mapped.error();
        round.assignments.push_back(std::move(mapped->game));
        // Each metadata entry names its court, so it can be paired with its game without relying
        // on position.
        metadata.assignments.push_back({assignment.courtId, std::move(mapped->metadata)});
    }
    for (const auto& courtId : plan.unassignedCourtIds) {
        if (!isCourt(snapshot, courtId))
            return refused("Engine returned an unknown unassigned Court ID.");
        round.unassignedCourtIds.push_back(courtId);
    }
    metadata.relaxedPriorities = plan.relaxedPriorities;
    // Each game has already passed alone; this applies the rules for the round as a whole, such as
    // they are, to games and unassigned courts together.
    auto normalised = domain::validateProposedRound(round);
    if (!normalised)
        return refused(normalised.error().message);
    decision.type = MatchingDecisionType::ROUND;
    decision.round = std::move(normalised).value();
    decision.roundMetadata = std::move(metadata);
    return decision;
}

} // namespace qv::runtime
