/*
 * Decides whether a proposed round, a proposed game or a stored game fits the current state of its
 * event, and reports the first obstacle as a code with a message. A round is first checked as a
 * whole for event, formats and duplicates, then game by game. All three entry points end in
 * checkSingle, which goes through event, format, players and court in that order. Nothing is
 * modified; the context is only read.
 */
#include "ProposalCheck.h"

#include <algorithm>
#include <set>

namespace qv::domain {
namespace {

using Code = ProposalViolationCode;

// The result points into the caller's data, so it is valid only as long as that data; null means
// no record matched.
template <typename Record, typename Predicate>
const Record* findIf(std::span<const Record> records, Predicate predicate)
{
    const auto found = std::find_if(records.begin(), records.end(), predicate);
    return found == records.end() ? nullptr : &*found;
}

ProposalViolation violation(Code code, std::string message)
{
    return {code, std::move(message)};
}

// A game never blocks itself: checking a stored game must not find it among the active ones.
bool isOtherPlayingGame(const Game& game, std::string_view checkedGameId)
{
    // An empty id stands for a proposal that is not stored yet, so every PLAYING game counts
    // against it. Games in another status never block, even when the caller lists them as active.
    return game.status == GameStatus::PLAYING
           && (checkedGameId.empty() || game.id != checkedGameId);
}

bool inPlayingGame(const ProposalCheckContext& context,
                   const std::string& playerId,
                   std::string_view checkedGameId)
{
    return std::any_of(
        context.activeGames.begin(), context.activeGames.end(), [&](const Game& game) {
            return isOtherPlayingGame(game, checkedGameId) && containsPlayer(game.teams, playerId);
        });
}

// Runs from the general to the specific: the player record, then attendance at this event, then
// running games. A player who is both inactive and paused is therefore reported as
// PLAYER_INACTIVE.
std::optional<ProposalViolation> checkPlayer(const ProposalCheckContext& context,
                                             const std::string& playerId,
                                             std::string_view checkedGameId)
{
    const Player* player =
        findIf(context.players, [&](const Player& p) { return p.id == playerId; });
    if (player == nullptr)
        return violation(Code::PLAYER_NOT_FOUND, "player " + playerId + " does not exist");
    if (!player->active)
        return violation(Code::PLAYER_INACTIVE, "player " + playerId + " is inactive");
    // Matches on event and player together, so attendance at another event does not count.
    const Attendance* attendance = findIf(context.attendance, [&](const Attendance& a) {
        return a.eventId == context.event.id && a.playerId == playerId;
    });
    if (attendance == nullptr)
        return violation(Code::PLAYER_NOT_ATTENDING,
                         "player " + playerId + " is not attending the current event");
    if (attendance->status == AttendanceStatus::PAUSED)
        return violation(Code::PLAYER_PAUSED, "player " + playerId + " is paused");
    if (attendance->status == AttendanceStatus::LEFT)
        return violation(Code::PLAYER_LEFT, "player " + playerId + " has left the event");
    if (inPlayingGame(context, playerId, checkedGameId))
        return violation(Code::PLAYER_ALREADY_PLAYING,
                         "player " + playerId + " is already in a playing game");
    return std::nullopt;
}

// Looks at the court itself before its link to the event, and at occupation last. A court that is
// disabled for the event and also in use yields EVENT_COURT_DISABLED.
std::optional<ProposalViolation> checkCourt(const ProposalCheckContext& context,
                                            const std::string& courtId,
                                            std::string_view checkedGameId)
{
    const Court* court = findIf(context.courts, [&](const Court& c) { return c.id == courtId; });
    if (court == nullptr)
        return violation(Code::COURT_NOT_FOUND, "court " + courtId + " does not exist");
    if (!court->active)
        return violation(Code::COURT_INACTIVE, "court " + courtId + " is inactive");
    const EventCourt* eventCourt = findIf(context.eventCourts, [&](const EventCourt& e) {
        return e.eventId == context.event.id && e.courtId == courtId;
    });
    if (eventCourt == nullptr)
        return violation(Code::COURT_NOT_ASSIGNED_TO_EVENT,
                         "court " + courtId + " is not assigned to the current event");
    if (!eventCourt->enabled)
        return violation(Code::EVENT_COURT_DISABLED,
                         "court " + courtId + " is disabled for the current event");
    // When stored game "g1" on court "c1" is checked, "g1" itself is skipped, but a PLAYING game
    // "g2" on "c1" makes the court occupied.
    const bool occupied =
        std::any_of(context.activeGames.begin(), context.activeGames.end(), [&](const Game& game) {
            return isOtherPlayingGame(game, checkedGameId) && game.courtId == courtId;
        });
    if (occupied)
        return violation(Code::COURT_OCCUPIED,
                         "court " + courtId + " is occupied by a playing game");
    return std::nullopt;
}

// Takes the parts of a game separately because ProposedGame and Game are different types. Players
// come before the court, so a paused player hides an occupied court.
std::optional<ProposalViolation> checkSingle(const ProposalCheckContext& context,
                                             std::string_view checkedGameId,
                                             std::string_view eventId,
                                             const std::string& courtId,
                                             EventFormat format,
                                             const Teams& teams)
{
    if (eventId != context.event.id)
        return violation(Code::INVALID_EVENT, "game must belong to the current event");
    if (format != context.event.format)
        return violation(Code::INVALID_EVENT_FORMAT, "game format must match the current event");
    for (const auto& playerId : playersOf(teams)) {
        if (auto problem = checkPlayer(context, playerId, checkedGameId))
            return problem;
    }
    return checkCourt(context, courtId, checkedGameId);
}

} // namespace

// Classifies by the spelling in EnumNames, so renaming a code can change the answer.
// DUPLICATE_PROPOSAL_PLAYER does not count, as it lacks the prefix.
bool isPlayerViolation(ProposalViolationCode code)
{
    return enumName(code).starts_with("PLAYER_");
}

bool isCourtViolation(ProposalViolationCode code)
{
    const std::string_view name = enumName(code);
    // The second prefix is there for EVENT_COURT_DISABLED; DUPLICATE_PROPOSAL_COURT matches
    // neither.
    return name.starts_with("COURT_") || name.starts_with("EVENT_COURT_");
}

// A round without assignments passes once its event matches, since every loop below is then empty.
std::optional<ProposalViolation> checkProposedRound(const ProposalCheckContext& context,
                                                    const ProposedRound& round)
{
    if (round.eventId != context.event.id)
        return violation(Code::INVALID_EVENT, "proposed round must belong to the current event");
    // Has its own pass over all games, so a wrong format in the third game is reported ahead of a
    // court shared by the first two.
    for (const auto& game : round.assignments) {
        if (game.format != context.event.format)
            return violation(Code::INVALID_EVENT_FORMAT,
                             "proposed game format must match the current event");
    }
    std::set<std::string, std::less<>> courts;
    for (const auto& game : round.assignments) {
        // insert reports false in second when the court id is already in the set.
        if (!courts.insert(game.courtId).second)
            return violation(Code::DUPLICATE_PROPOSAL_COURT,
                             "a court cannot be assigned more than once");
    }
    // One set spans the whole round, so a player is caught whether repeated within a game or
    // across two games.
    std::set<std::string, std::less<>> players;
    for (const auto& game : round.assignments) {
        for (const auto& playerId : playersOf(game.teams)) {
            if (!players.insert(playerId).second)
                return violation(Code::DUPLICATE_PROPOSAL_PLAYER,
                                 "a player cannot be assigned more than once");
        }
    }
    // The per-game checks cannot see the other assignments, which is why duplicates are settled
    // before this loop.
    for (const auto& game : round.assignments) {
        if (auto problem = checkProposedGame(context, round.eventId, game))
            return problem;
    }
    return std::nullopt;
}

std::optional<ProposalViolation> checkProposedGame(const ProposalCheckContext& context,
                                                   std::string_view eventId,
                                                   const ProposedGame& game)
{
    // A proposed game has no stored counterpart to leave out, hence the empty game id.
    return checkSingle(context, {}, eventId, game.courtId, game.format, game.teams);
}

std::optional<ProposalViolation> checkGame(const ProposalCheckContext& context, const Game& game)
{
    // Passing the game's own id keeps its players and court from clashing with the game itself.
    return checkSingle(context, game.id, game.eventId, game.courtId, game.format, game.teams);
}

} // namespace qv::domain
