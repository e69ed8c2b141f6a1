/*
 * Puts a proposed game from the board into the engine's form and asks the engine about it. For a
 * game of engine origin, explainProposedGame first searches for the same match again through
 * findEngineVersion, and only then asks for the explanation. The score comes from the match that
 * was explained, everything else from the engine's explanation.
 */
#include "ProposalAdaptation.h"

namespace qv::matching {
namespace {

bool identical(const MatchProposal& a, const MatchProposal& b)
{
    // Player order counts: players p1, p2 and p2, p1 are different games here.
    if (a.courtId != b.courtId || a.format != b.format || a.players != b.players)
        return false;
    // Teams are compared in doubles only, since adaptProposedGame leaves them unset in singles.
    return a.format != MatchFormat::DOUBLES || a.teams == b.teams;
}

} // namespace

MatchProposal adaptProposedGame(const std::string& courtId,
                                MatchFormat format,
                                const std::vector<std::string>& team1,
                                const std::vector<std::string>& team2,
                                const std::optional<ValidationPolicy>& policy)
{
    MatchProposal proposal;
    proposal.courtId = courtId;
    proposal.format = format;
    proposal.players = team1;
    proposal.players.insert(proposal.players.end(), team2.begin(), team2.end());
    if (format == MatchFormat::DOUBLES)
        proposal.teams = CandidateTeams{team1, team2};
    if (policy)
        proposal.relaxedPriorities = policy->relaxedPriorities;
    return proposal;
}

std::optional<MatchProposal> findEngineVersion(const MatchingEngine& engine,
                                               const EngineSnapshot& snapshot,
                                               const MatchProposal& game)
{
    if (snapshot.event.mode == EventMode::GAME_BASED) {
        auto answer = engine.getNextMatch(snapshot, game.courtId);
        // The engine names one match per court, so a different answer means it no longer proposes
        // this game.
        if (answer.found() && identical(answer.proposal, game))
            return std::move(answer.proposal);
        return std::nullopt;
    }
    auto answer = engine.generateRound(snapshot);
    if (!answer.found())
        return std::nullopt;
    for (auto& assignment : answer.plan.assignments) {
        if (identical(assignment.match, game))
            return std::move(assignment.match);
    }
    return std::nullopt;
}

ProposalExplanation explainProposedGame(const MatchingEngine& engine,
                                        const EngineSnapshot& snapshot,
                                        const MatchProposal& game,
                                        GameOrigin origin)
{
    std::optional<MatchProposal> chosen;
    if (origin == GameOrigin::MatchingEngine)
        chosen = findEngineVersion(engine, snapshot, game);
    // Reached for a game from elsewhere and for a generated one the engine no longer proposes. The
    // fields are cleared because adaptProposedGame may have copied a policy's relaxed priorities
    // into the game.
    if (!chosen) {
        chosen = game;
        chosen->score = {};
        chosen->reasons.clear();
        chosen->violations.clear();
        chosen->relaxedPriorities.clear();
    }
    auto explanation = engine.explainMatch(snapshot, *chosen);
    return {chosen->score,
            std::move(explanation.reasons),
            std::move(explanation.validation.violations),
            std::move(explanation.validation.relaxedPriorities)};
}

} // namespace qv::matching
