/*
 * Checks engine answers against the snapshot and extracts the parts kept beside the club's
 * records. A round is checked assignment by assignment through checkMatchResponse, and its
 * metadata is gathered the same way through metadataOf. Ids are looked up by linear search in the
 * snapshot's courts and players.
 */
#include "ResponseChecks.h"

#include <algorithm>

namespace qv::matching {
namespace {

Error invalid(const char* message)
{
    return Error::of(ErrorCode::INVALID_ENGINE_RESPONSE, message);
}

bool isCourt(const MatchingSnapshot& snapshot, const std::string& id)
{
    return std::any_of(snapshot.courts.begin(), snapshot.courts.end(), [&](const auto& court) {
        return court.id == id;
    });
}

bool isPlayer(const MatchingSnapshot& snapshot, const std::string& id)
{
    return std::any_of(snapshot.players.begin(), snapshot.players.end(), [&](const auto& player) {
        return player.id == id;
    });
}

bool allPlayers(const MatchingSnapshot& snapshot, const std::vector<std::string>& ids)
{
    // True for an empty list, so a reason or violation that names no players passes.
    return std::all_of(
        ids.begin(), ids.end(), [&](const std::string& id) { return isPlayer(snapshot, id); });
}

} // namespace

ProposalMetadata metadataOf(const MatchProposal& proposal)
{
    return {proposal.score, proposal.reasons, proposal.violations, proposal.relaxedPriorities};
}

RoundMetadata metadataOf(const RoundPlan& plan)
{
    RoundMetadata metadata;
    // Assignments keep the plan's order, each tagged with its court.
    for (const auto& assignment : plan.assignments)
        metadata.assignments.push_back({assignment.courtId, metadataOf(assignment.match)});
    metadata.relaxedPriorities = plan.relaxedPriorities;
    return metadata;
}

std::array<std::vector<std::string>, 2> teamsOf(const MatchProposal& proposal)
{
    if (proposal.format == MatchFormat::DOUBLES && proposal.teams)
        return {proposal.teams->team1, proposal.teams->team2};
    // Guards the two index reads below: a single player p1 gives the teams {p1} and {}, and no
    // players give two empty teams.
    if (proposal.players.size() < 2)
        return {proposal.players, {}};
    return {std::vector{proposal.players[0]}, std::vector{proposal.players[1]}};
}

Result<void> checkMatchResponse(const MatchingSnapshot& snapshot, const MatchProposal& proposal)
{
    if (!isCourt(snapshot, proposal.courtId))
        return invalid("Engine returned an unknown Court ID.");
    if (!allPlayers(snapshot, proposal.players))
        return invalid("Engine returned an unknown Player ID.");
    // Reasons and violations are scanned before the format is looked at, so an unknown player in
    // them is reported ahead of a wrong singles size or missing teams.
    const bool reasonsKnown =
        std::all_of(proposal.reasons.begin(), proposal.reasons.end(), [&](const auto& reason) {
            return allPlayers(snapshot, reason.players);
        });
    const bool violationsKnown =
        std::all_of(proposal.violations.begin(),
                    proposal.violations.end(),
                    [&](const auto& violation) { return allPlayers(snapshot, violation.players); });
    if (!reasonsKnown || !violationsKnown)
        return invalid("Engine metadata referenced an unknown Player ID.");
    // Singles is settled by the player count alone; teams are not looked at, which matches
    // teamsOf, where singles reads only the player list.
    if (proposal.format == MatchFormat::SINGLES) {
        if (proposal.players.size() != 2)
            return invalid("Engine returned an invalid Singles proposal.");
        return success();
    }
    // Must stay ahead of the next check, which dereferences teams.
    if (!proposal.teams)
        return invalid("Engine returned a Doubles proposal without teams.");
    if (!allPlayers(snapshot, proposal.teams->team1)
        || !allPlayers(snapshot, proposal.teams->team2))
        return invalid("Engine returned an unknown Player ID in a team.");
    return success();
}

Result<void> checkRoundResponse(const MatchingSnapshot& snapshot, const RoundPlan& plan)
{
    for (const auto& assignment : plan.assignments) {
        // The court id is held twice, and checkMatchResponse looks up only the match's copy.
        // Requiring the two to be equal makes that lookup cover the assignment's copy as well,
        // which metadataOf stores.
        if (assignment.courtId != assignment.match.courtId)
            return invalid("Engine returned an inconsistent Court ID.");
        if (auto checked = checkMatchResponse(snapshot, assignment.match); !checked)
            return checked;
    }
    for (const auto& courtId : plan.unassignedCourtIds) {
        if (!isCourt(snapshot, courtId))
            return invalid("Engine returned an unknown unassigned Court ID.");
    }
    return success();
}

} // namespace qv::matching
