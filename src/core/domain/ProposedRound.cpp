/*
 * Checks proposed rounds and applies an operator's edits to them. Each edit copies the round,
 * changes the copy, marks the touched games as adjusted and hands the copy to the full round
 * validation, so the caller's round stays as it was even when the edit is refused. The edits test
 * just what they need to find their target; conflicts they may create, such as a doubly used court
 * or player, are left for that validation to catch.
 */
#include "ProposedRound.h"

#include <algorithm>
#include <set>

namespace qv::domain {
namespace {

// A MANUAL game keeps its source, and a game already adjusted stays so, which makes repeated edits
// harmless to the mark.
void markAdjusted(ProposedGame& game)
{
    if (game.source == ProposalSource::MATCHING_ENGINE)
        game.source = ProposalSource::MATCHING_ENGINE_ADJUSTED;
}

// The pointer leads into round.assignments, so it lets callers edit the game in place but is valid
// only until that vector grows, shrinks or goes away. Null means no game on that court.
ProposedGame* assignmentOnCourt(ProposedRound& round, std::string_view courtId)
{
    const auto found =
        std::find_if(round.assignments.begin(),
                     round.assignments.end(),
                     [&](const ProposedGame& game) { return game.courtId == courtId; });
    return found == round.assignments.end() ? nullptr : &*found;
}

bool roundContainsPlayer(const ProposedRound& round, std::string_view playerId)
{
    return std::any_of(
        round.assignments.begin(), round.assignments.end(), [&](const ProposedGame& game) {
            return containsPlayer(game.teams, playerId);
        });
}

} // namespace

Result<ProposedGame> validateProposedGame(const ProposedGame& game)
{
    auto teams = validateTeams(game.format, game.teams);
    if (!teams)
        return teams.error();
    if (auto court = requireId(IdentifierKind::Court, game.courtId); !court)
        return court.error();
    return game;
}

Result<ProposedRound> validateProposedRound(const ProposedRound& round)
{
    // Each rule gets its own pass over the whole round, which fixes the order of the errors: bad
    // teams in the last game are reported before a court shared by the first two.
    for (const auto& game : round.assignments) {
        if (auto teams = validateTeams(game.format, game.teams); !teams)
            return teams.error();
    }

    std::set<std::string, std::less<>> assignedCourts;
    for (const auto& game : round.assignments) {
        if (!assignedCourts.insert(game.courtId).second)
            return ruleError("a court cannot be assigned more than once");
    }
    // One set spans all games, so a player listed twice is caught whether the two places are in
    // different games or in the same one.
    std::set<std::string, std::less<>> players;
    for (const auto& game : round.assignments) {
        for (const auto& playerId : playersOf(game.teams)) {
            if (!players.insert(playerId).second)
                return ruleError("a player cannot be assigned to more than one proposed game");
        }
    }
    std::set<std::string, std::less<>> unassignedCourts;
    for (const auto& courtId : round.unassignedCourtIds) {
        if (!unassignedCourts.insert(courtId).second)
            return ruleError("a court cannot be unassigned more than once");
    }
    for (const auto& courtId : round.unassignedCourtIds) {
        if (assignedCourts.contains(courtId))
            return ruleError("a court cannot be both assigned and unassigned");
    }

    // Identifiers and the creation time come after the structural rules. The courts are taken from
    // the sets built above, so they are checked in sorted order, not in the order of the round.
    if (auto event = requireId(IdentifierKind::Event, round.eventId); !event)
        return event.error();
    for (const auto& courtId : assignedCourts) {
        if (auto court = requireId(IdentifierKind::Court, courtId); !court)
            return court.error();
    }
    for (const auto& courtId : unassignedCourts) {
        if (auto court = requireId(IdentifierKind::Court, courtId); !court)
            return court.error();
    }
    if (auto created = requireInstant(round.createdAt); !created)
        return created.error();
    return round;
}

Result<ProposedRound> replaceProposedPlayer(const ProposedRound& round,
                                            std::string_view courtId,
                                            std::string_view outgoingPlayerId,
                                            std::string_view incomingPlayerId)
{
    ProposedRound edited = round;
    ProposedGame* game = assignmentOnCourt(edited, courtId);
    if (game == nullptr || !containsPlayer(game->teams, outgoingPlayerId))
        return ruleError("the proposed court and player must exist");
    // Whether the incoming player already stands elsewhere in the round is not asked here; the
    // validation at the end refuses the edit if the player would then appear twice.
    for (auto& team : game->teams)
        std::replace(team.playerIds.begin(),
                     team.playerIds.end(),
                     std::string(outgoingPlayerId),
                     std::string(incomingPlayerId));
    markAdjusted(*game);
    return validateProposedRound(edited);
}

Result<ProposedRound> swapProposedPlayers(const ProposedRound& round,
                                          std::string_view firstPlayerId,
                                          std::string_view secondPlayerId)
{
    if (firstPlayerId == secondPlayerId)
        return ruleError("two different players are required for a swap");
    if (!roundContainsPlayer(round, firstPlayerId) || !roundContainsPlayer(round, secondPlayerId))
        return ruleError("both players must exist in the proposed round");

    ProposedRound edited = round;
    // Both directions are handled in one pass, with each place tested once against its old value.
    // Swapping A and C in [A, B] against [C, D] gives [C, B] against [A, D]; replacing A by C and
    // then C by A in two passes would leave A in both places.
    for (auto& game : edited.assignments) {
        bool changed = false;
        for (auto& team : game.teams) {
            for (auto& playerId : team.playerIds) {
                if (playerId == firstPlayerId) {
                    playerId = std::string(secondPlayerId);
                    changed = true;
                } else if (playerId == secondPlayerId) {
                    playerId = std::string(firstPlayerId);
                    changed = true;
                }
            }
        }
        // Players on two courts mark both games as adjusted, players on the same court mark that
        // one game.
        if (changed)
            markAdjusted(game);
    }
    return validateProposedRound(edited);
}

Result<ProposedRound> moveProposedAssignment(const ProposedRound& round,
                                             std::string_view fromCourtId,
                                             std::string_view toCourtId)
{
    ProposedRound edited = round;
    ProposedGame* game = assignmentOnCourt(edited, fromCourtId);
    if (game == nullptr)
        return ruleError("the proposed court must exist");
    // If the target already has a game, two assignments now share the court and validation refuses
    // the move. Moving a court onto itself is refused too, because the court ends up both assigned
    // and unassigned.
    game->courtId = std::string(toCourtId);
    markAdjusted(*game);
    // With a game on court 1 and courts 2 and 3 unassigned, moving 1 to 2 leaves the list as 3, 1.
    std::erase(edited.unassignedCourtIds, toCourtId);
    edited.unassignedCourtIds.emplace_back(fromCourtId);
    return validateProposedRound(edited);
}

} // namespace qv::domain
