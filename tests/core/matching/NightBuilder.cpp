/*
 * Assembles one engine snapshot step by step: the constructor sets up an empty event at the
 * evening's start, and the chained calls add players, courts, pairs and played games to it.
 * Players must be added before games name them, because recording a game looks each one up by id.
 * Playing a generated round records its matches as games and then updates streaks, waiting times
 * and the clock, so the next round starts from the result.
 */
#include "NightBuilder.h"

#include "matching/engine/CandidateKey.h"

#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>

namespace qv::matching::testing {

std::string playerId(std::size_t number)
{
    // Two digits keep string order equal to number order up to p99, which tests comparing ids such
    // as `id >= "p05"` rely on; 100 gives "p100", which sorts before "p11".
    return fmt::format("p{:02}", number);
}

std::string courtId(std::size_t number)
{
    return fmt::format("c{}", number);
}

NightBuilder::NightBuilder(MatchFormat format, EventMode mode)
{
    m_snapshot.event.id = "night";
    m_snapshot.event.name = "Club night";
    m_snapshot.event.mode = mode;
    m_snapshot.event.format = format;
    m_snapshot.event.startedAt = kEvening;
    m_snapshot.now = kEvening;
}

NightBuilder& NightBuilder::at(Instant now)
{
    // Sets the clock outright and touches neither the event's start nor the players' arrival
    // times, so moving it on lengthens every wait.
    m_snapshot.now = now;
    return *this;
}

EnginePlayer& NightBuilder::player(const std::string& id,
                                   std::int64_t skillLevel,
                                   Gender gender,
                                   Instant arrivedAt)
{
    EnginePlayer player;
    player.id = id;
    player.name = "Player " + id;
    player.skillLevel = skillLevel;
    player.gender = gender;
    player.availableSince = arrivedAt;
    // The arrival event carries the same instant as availableSince; the round tests read this
    // first event to tell who has arrived by now.
    player.availability.events.push_back({id, AvailabilityEventType::ARRIVED, arrivedAt});
    m_snapshot.event.players.push_back(std::move(player));
    // The reference points into the vector, so adding another player may invalidate it; use it at
    // once or call find() again.
    return m_snapshot.event.players.back();
}

NightBuilder& NightBuilder::players(std::initializer_list<std::int64_t> skillLevels)
{
    // Numbering goes on from the players already there: after four players the next is "p05".
    // Players added under other ids count too.
    std::size_t number = m_snapshot.event.players.size();
    for (const auto level : skillLevels)
        player(playerId(++number), level);
    return *this;
}

NightBuilder& NightBuilder::players(std::size_t count, std::int64_t skillLevel)
{
    std::size_t number = m_snapshot.event.players.size();
    for (std::size_t index = 0; index < count; ++index)
        player(playerId(++number), skillLevel);
    return *this;
}

EngineCourt& NightBuilder::court(const std::string& id)
{
    EngineCourt court;
    court.id = id;
    court.name = "Court " + id;
    // The format is copied from the event now; a test that needs another one sets it through the
    // returned reference.
    court.format = m_snapshot.event.format;
    m_snapshot.event.courts.push_back(std::move(court));
    return m_snapshot.event.courts.back();
}

NightBuilder& NightBuilder::courts(std::size_t count)
{
    for (std::size_t number = m_snapshot.event.courts.size() + 1; count > 0; ++number, --count)
        court(courtId(number));
    return *this;
}

NightBuilder& NightBuilder::keepTogether(const std::string& first, const std::string& second)
{
    auto& constraints = m_snapshot.event.constraints;
    // Constraints come into being with the first pair, so a night without pairs has none at all.
    if (!constraints)
        constraints.emplace();
    constraints->keepTogetherPairs.push_back({first, second});
    return *this;
}

EnginePlayer& NightBuilder::find(const std::string& id)
{
    for (auto& player : m_snapshot.event.players) {
        if (player.id == id)
            return player;
    }
    // Throwing makes a mistyped id stop the test. In game() the players handled before the unknown
    // id have already been updated by then.
    throw std::invalid_argument("no player " + id);
}

NightBuilder& NightBuilder::game(const std::string& courtId,
                                 const std::vector<std::string>& team1,
                                 const std::vector<std::string>& team2,
                                 Instant startedAt,
                                 Instant finishedAt)
{
    std::vector<std::string_view> everyone;
    for (const auto* team : {&team1, &team2})
        everyone.insert(everyone.end(), team->begin(), team->end());
    // Built once from both teams, so all the players of a game file it under the same group key.
    const auto group = groupKey(everyone);
    // History is dated by the game's start, not its finish, so a repeat's age counts from there.
    const auto tally = [startedAt](HistoryTally& entry) {
        ++entry.games;
        entry.playedAt.push_back(startedAt);
    };
    for (const auto* team : {&team1, &team2}) {
        const auto* others = team == &team1 ? &team2 : &team1;
        for (const auto& id : *team) {
            auto& session = find(id).session;
            ++session.gamesPlayed;
            // Instants are in milliseconds: a 15 minute game is 900,000 / 1000 = 900 seconds.
            // Converting before dividing keeps fractions.
            session.playingSeconds += static_cast<double>(finishedAt - startedAt) / 1000;
            // These are overwritten without comparing, so record games in the order they were
            // played.
            session.lastPlayedAt = startedAt;
            session.lastFinishedAt = finishedAt;
            ++session.courtHistory[courtId];
            tally(session.groups[group]);
            for (const auto& mate : *team) {
                // Without the id check players would be counted as their own partner. In doubles
                // each player gains one partner entry and two opponent entries.
                if (mate != id && m_snapshot.event.format == MatchFormat::DOUBLES)
                    tally(session.partners[mate]);
            }
            for (const auto& opponent : *others)
                tally(session.opponents[opponent]);
        }
    }
    return *this;
}

NightBuilder& NightBuilder::play(const RoundPlan& plan, Instant minutes)
{
    const Instant start = m_snapshot.now;
    const Instant end = start + minutes * kMinute;
    std::vector<std::string> onCourt;
    for (const auto& assignment : plan.assignments) {
        const auto& match = assignment.match;
        // Without teams the match is taken as singles, first player against last; teams, when
        // present, replace both sides.
        std::vector<std::string> team1{match.players.front()};
        std::vector<std::string> team2{match.players.back()};
        if (match.teams) {
            team1 = match.teams->team1;
            team2 = match.teams->team2;
        }
        game(assignment.courtId, team1, team2, start, end);
        onCourt.insert(onCourt.end(), match.players.begin(), match.players.end());
    }
    // Runs once after all matches are recorded; doing it per match would end the streaks of
    // players on the other courts.
    for (auto& player : m_snapshot.event.players) {
        const bool played = std::find(onCourt.begin(), onCourt.end(), player.id) != onCourt.end();
        player.session.consecutiveGames = played ? player.session.consecutiveGames + 1 : 0;
        // Those who sat out keep their earlier time, so their wait goes on growing while the
        // players' wait restarts at the round's end.
        if (played)
            player.availableSince = end;
    }
    m_snapshot.now = end;
    return *this;
}

} // namespace qv::matching::testing
