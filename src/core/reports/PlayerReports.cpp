/*
 * Computes player statistics, rankings, a player's history and the event list from event
 * snapshots. detail::statisticsRows does the counting of finished games behind playerStatistics,
 * on which playerHistory and organisationRanking build; organisationRanking also takes the rows of
 * individualRanking. Partners, opponents and courts are gathered in Tally, and both rankings
 * compare rows through RankOrder. Statistics count finished games without a result, while the
 * rankings skip them. Each sort ends on an id, so equal names still get a settled order.
 */
#include "domain/Text.h"
#include "reports/EventReports.h"
#include "reports/ReportSupport.h"
#include "reports/ReportText.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace qv::reports {
namespace {

using detail::textLess;
using domain::GameOutcome;
using domain::GameStatus;

// Highest count first, then name, then id. The requires test picks the player or the court fields
// at compile time, so the branch for fields a Count does not have is not instantiated for it.
template <typename Count>
void sortCounts(std::vector<Count>& counts)
{
    std::sort(counts.begin(), counts.end(), [](const Count& a, const Count& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if constexpr (requires { a.playerName; }) {
            if (a.playerName != b.playerName)
                return textLess(a.playerName, b.playerName);
            return textLess(a.playerId, b.playerId);
        } else {
            if (a.courtName != b.courtName)
                return textLess(a.courtName, b.courtName);
            return textLess(a.courtId, b.courtId);
        }
    });
}

// Counts by id in first-seen order, with the name first seen.
template <typename Count>
class Tally
{
public:
    // The new index is the size of m_counts before the push, so it points at the row about to be
    // added. A known id keeps its first name and only its count grows: adding 1 twice gives one
    // row with 2.
    void add(const std::string& id, const std::string& name, std::int64_t count)
    {
        auto [at, fresh] = m_index.emplace(id, m_counts.size());
        if (fresh)
            m_counts.push_back(make(id, name));
        m_counts[at->second].count += count;
    }
    // Callable only on an rvalue, since it empties the tally: sorting breaks the positions held in
    // m_index, so no add may follow.
    std::vector<Count> sorted() &&
    {
        sortCounts(m_counts);
        return std::move(m_counts);
    }

private:
    static Count make(const std::string& id, const std::string& name)
    {
        Count count;
        if constexpr (requires { count.playerName; }) {
            count.playerId = id;
            count.playerName = name;
        } else {
            count.courtId = id;
            count.courtName = name;
        }
        return count;
    }

    std::unordered_map<std::string, std::size_t> m_index;
    std::vector<Count> m_counts;
};

double rate(std::int64_t part, std::int64_t whole)
{
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

// Tells whether `a` ranks strictly ahead of `b`. Points are wins in both rankings, so 3 wins in 4
// games (0.75) beat 3 in 5 (0.6). The games played decide only between rows without a win: 0 of 3
// goes ahead of 0 of 1. Equal names give false both ways, and the caller then decides by id.
struct RankOrder
{
    template <typename Row>
    static bool before(const Row& a, const Row& b, std::string_view nameA, std::string_view nameB)
    {
        if (a.points != b.points)
            return a.points > b.points;
        if (a.winRate != b.winRate)
            return a.winRate > b.winRate;
        if (a.played != b.played)
            return a.played > b.played;
        return nameA != nameB ? textLess(nameA, nameB) : false;
    }
};

// The one organisation shared by every player of a team, if there is one.
std::optional<std::string>
teamOrganisation(const domain::Team& team,
                 const std::unordered_map<std::string, std::optional<std::string>>& organisationOf)
{
    // Stays empty for a team without players. One player without an entry, without an organisation
    // or with another one than the rest also gives none, so a mixed team represents nobody.
    std::optional<std::string> shared;
    for (const auto& id : team.playerIds) {
        const auto found = organisationOf.find(id);
        if (found == organisationOf.end() || !found->second)
            return std::nullopt;
        if (shared && *shared != *found->second)
            return std::nullopt;
        shared = found->second;
    }
    return shared;
}

} // namespace

namespace detail {

// Makes one row per entered player in a first pass and adds up the finished games in a second.
// With `playerId` the result has at most one row, and an id without an entry gives an empty list
// rather than an error.
Result<std::vector<PlayerStatisticsRow>>
statisticsRows(const std::vector<domain::EventPlayerEntry>& entries,
               const std::vector<domain::Game>& games,
               const Names& names,
               const std::optional<std::string>& playerId)
{
    struct Working
    {
        PlayerStatisticsRow row;
        Tally<PlayerCount> partners;
        Tally<PlayerCount> opponents;
        Tally<CourtCount> courts;
        // Cleared by the first finished game without usable times; the total playing time is then
        // left out, as it would be too low. A player with no finished games keeps a total of 0.
        bool timed = true;
        std::int64_t playingMs = 0;
    };
    std::vector<Working> working;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& entry : entries) {
        // Filtering comes before the lookup, so a missing player fails the report only when that
        // player is asked for or no filter is set.
        if (playerId && entry.playerId != *playerId)
            continue;
        const auto* player = names.player(entry.playerId);
        if (!player)
            return Error::of(ErrorCode::QUERY_FAILED,
                             "Player " + entry.playerId + " is missing from the Event snapshot.");
        // A second entry of the same player is skipped; otherwise one player would get two rows.
        // The index holds the position in `working`.
        if (!index.emplace(entry.playerId, working.size()).second)
            continue;
        Working w;
        w.row.playerId = player->id;
        w.row.playerName = player->displayName();
        w.row.skillLevel = player->skillLevel;
        working.push_back(std::move(w));
    }
    for (const auto& game : games) {
        if (game.status != GameStatus::FINISHED)
            continue;
        for (std::size_t team = 0; team < game.teams.size(); ++team) {
            for (const auto& id : game.teams[team].playerIds) {
                const auto found = index.find(id);
                if (found == index.end())
                    continue;
                auto& w = working[found->second];
                ++w.row.gamesPlayed;
                w.courts.add(game.courtId, names.courtName(game.courtId), 1);
                for (std::size_t other = 0; other < game.teams.size(); ++other) {
                    for (const auto& otherId : game.teams[other].playerIds) {
                        if (other == team && otherId != id)
                            w.partners.add(otherId, names.playerName(otherId), 1);
                        else if (other != team)
                            w.opponents.add(otherId, names.playerName(otherId), 1);
                    }
                }
                // The two comparisons agree when the first team won and this is the first team, or
                // when it did not and this is the other. With TEAM_1_WIN, the team at index 1
                // gives true == false, a loss.
                if (!game.result)
                    ++w.row.resultlessGames;
                else if ((game.result->outcome == GameOutcome::TEAM_1_WIN) == (team == 0))
                    ++w.row.wins;
                else
                    ++w.row.losses;
                // An end before the start would take time off the total, so it is treated like a
                // missing time.
                if (!game.startedAt || !game.finishedAt || *game.finishedAt < *game.startedAt)
                    w.timed = false;
                else
                    w.playingMs += *game.finishedAt - *game.startedAt;
            }
        }
    }
    std::vector<PlayerStatisticsRow> rows;
    for (auto& w : working) {
        // Games without a result count as played but not in the rate: 3 wins, 1 loss and 2 without
        // a result give 3 / 4 = 0.75 over 6 games.
        w.row.winRate = rate(w.row.wins, w.row.wins + w.row.losses);
        w.row.partners = std::move(w.partners).sorted();
        w.row.opponents = std::move(w.opponents).sorted();
        w.row.courts = std::move(w.courts).sorted();
        if (w.timed)
            w.row.totalPlayingMs = w.playingMs;
        rows.push_back(std::move(w.row));
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.playerName != b.playerName)
            return textLess(a.playerName, b.playerName);
        return textLess(a.playerId, b.playerId);
    });
    return rows;
}

PlayerHistory historyFromRows(std::string_view playerId, std::vector<PlayerHistoryRow> rows)
{
    PlayerHistory history;
    history.playerId = std::string(playerId);
    history.rows = std::move(rows);
    // The order matters beyond display: Tally keeps the first name it sees, so a partner or court
    // named differently across events takes its name from the first of these sorted rows that
    // lists it.
    std::sort(history.rows.begin(), history.rows.end(), [](const auto& a, const auto& b) {
        if (a.statistics.gamesPlayed != b.statistics.gamesPlayed)
            return a.statistics.gamesPlayed > b.statistics.gamesPlayed;
        if (a.eventName != b.eventName)
            return textLess(a.eventName, b.eventName);
        return textLess(a.eventId, b.eventId);
    });
    Tally<PlayerCount> partners;
    Tally<PlayerCount> opponents;
    Tally<CourtCount> courts;
    for (const auto& row : history.rows) {
        const auto& s = row.statistics;
        // Goes up for each row, also when the player finished no game in that event.
        ++history.eventsAttended;
        history.gamesPlayed += s.gamesPlayed;
        history.wins += s.wins;
        history.losses += s.losses;
        history.resultlessGames += s.resultlessGames;
        for (const auto& p : s.partners)
            partners.add(p.playerId, p.playerName, p.count);
        for (const auto& p : s.opponents)
            opponents.add(p.playerId, p.playerName, p.count);
        for (const auto& c : s.courts)
            courts.add(c.courtId, c.courtName, c.count);
    }
    history.partners = std::move(partners).sorted();
    history.opponents = std::move(opponents).sorted();
    history.courts = std::move(courts).sorted();
    return history;
}

} // namespace detail

Result<PlayerStatistics> playerStatistics(const runtime::EventState& state,
                                          const std::optional<std::string>& playerId)
{
    auto rows = detail::statisticsRows(
        state.eventPlayerEntries, state.games, detail::Names(state), playerId);
    if (!rows)
        return rows.error();
    return PlayerStatistics{state.event.id, std::move(*rows)};
}

Result<IndividualRanking> individualRanking(const runtime::EventState& state)
{
    const detail::Names names(state);
    std::unordered_set<std::string_view> entered;
    for (const auto& entry : state.eventPlayerEntries) {
        if (!names.player(entry.playerId))
            return Error::of(ErrorCode::QUERY_FAILED,
                             "Ranked Player " + entry.playerId
                                 + " is missing from the Event snapshot.");
        entered.insert(entry.playerId);
    }
    std::vector<RankingRow> rows;
    std::unordered_map<std::string_view, std::size_t> index;
    // Walks the players rather than the entries, so several entries of one player still give one
    // row.
    for (const auto& player : state.players) {
        if (!entered.contains(player.id))
            continue;
        index.emplace(player.id, rows.size());
        RankingRow row;
        row.playerId = player.id;
        row.playerName = player.displayName();
        row.skillLevel = player.skillLevel;
        rows.push_back(std::move(row));
    }
    for (const auto& game : state.games) {
        // Without a result there is no winner to credit, so `played` here is wins plus losses and
        // can be lower than gamesPlayed in the statistics.
        if (game.status != GameStatus::FINISHED || !game.result)
            continue;
        for (std::size_t team = 0; team < game.teams.size(); ++team) {
            const bool won = (game.result->outcome == GameOutcome::TEAM_1_WIN) == (team == 0);
            for (const auto& id : game.teams[team].playerIds) {
                const auto found = index.find(id);
                if (found == index.end())
                    continue;
                auto& row = rows[found->second];
                ++row.played;
                ++(won ? row.wins : row.losses);
            }
        }
    }
    for (auto& row : rows) {
        row.points = row.wins;
        row.winRate = rate(row.wins, row.played);
    }
    // Both directions must be asked before the ids: without the second test, a row that is behind
    // on points could still be put ahead by its id, and the comparison would contradict itself.
    std::stable_sort(rows.begin(), rows.end(), [](const RankingRow& a, const RankingRow& b) {
        if (RankOrder::before(a, b, a.playerName, b.playerName))
            return true;
        if (RankOrder::before(b, a, b.playerName, a.playerName))
            return false;
        return textLess(a.playerId, b.playerId);
    });
    // Ranks run 1, 2, 3 without gaps or shared places, even for rows equal in points, rate and
    // games.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].rank = static_cast<std::int64_t>(i) + 1;
    return IndividualRanking{state.event.id, std::move(rows)};
}

// Scores only games between two teams that each represent one organisation, and not the same one.
// The statistics and the individual ranking are computed first because the players listed per
// organisation carry both rows.
Result<OrganisationRanking>
organisationRanking(const runtime::EventState& state,
                    const std::vector<domain::Organisation>& organisations)
{
    auto statistics = playerStatistics(state);
    if (!statistics)
        return statistics.error();
    auto individual = individualRanking(state);
    if (!individual)
        return individual.error();

    // A player counts for an organisation only when every entry of theirs names that one.
    std::unordered_map<std::string, std::optional<std::string>> organisationOf;
    std::map<std::string, OrganisationRankingRow> rows;
    for (const auto& entry : state.eventPlayerEntries) {
        // An emptied value stays empty, as a later entry either has none too or resets it again.
        // Entries for A and B make the player count for neither, though both still get a row.
        auto [at, fresh] = organisationOf.emplace(entry.playerId, entry.representingOrganisationId);
        if (!fresh && at->second != entry.representingOrganisationId)
            at->second.reset();
        if (entry.representingOrganisationId)
            rows[*entry.representingOrganisationId].organisationId =
                *entry.representingOrganisationId;
    }
    for (const auto& game : state.games) {
        if (game.status != GameStatus::FINISHED || !game.result || game.teams.size() != 2)
            continue;
        const auto first = teamOrganisation(game.teams[0], organisationOf);
        const auto second = teamOrganisation(game.teams[1], organisationOf);
        // A match within one organisation would add a win and a loss to the same row.
        if (!first || !second || *first == *second)
            continue;
        const bool firstWon = game.result->outcome == GameOutcome::TEAM_1_WIN;
        // Both rows exist already, since the ids come from entries that created them above. An
        // organisation without a counted game keeps its row with zeros.
        auto& one = rows[*first];
        auto& two = rows[*second];
        ++one.played;
        ++two.played;
        ++(firstWon ? one.wins : one.losses);
        ++(firstWon ? two.losses : two.wins);
    }

    OrganisationRanking ranking;
    ranking.eventId = state.event.id;
    for (auto& [id, row] : rows) {
        row.points = row.wins;
        row.winRate = rate(row.wins, row.played);
        row.organisationName = std::string(kUnknownOrganisation);
        for (const auto& organisation : organisations) {
            if (organisation.id == id)
                row.organisationName = organisation.name;
        }
        ranking.rows.push_back(row);
    }
    std::sort(ranking.rows.begin(), ranking.rows.end(), [](const auto& a, const auto& b) {
        if (RankOrder::before(a, b, a.organisationName, b.organisationName))
            return true;
        if (RankOrder::before(b, a, b.organisationName, a.organisationName))
            return false;
        return textLess(a.organisationId, b.organisationId);
    });
    for (std::size_t i = 0; i < ranking.rows.size(); ++i)
        ranking.rows[i].rank = static_cast<std::int64_t>(i) + 1;

    // These maps point into `statistics` and `individual`, whose rows must not change from here
    // on.
    std::unordered_map<std::string_view, const PlayerStatisticsRow*> statisticsOf;
    for (const auto& row : statistics->rows)
        statisticsOf.emplace(row.playerId, &row);
    std::unordered_map<std::string_view, const RankingRow*> rankingOf;
    for (const auto& row : individual->rows)
        rankingOf.emplace(row.playerId, &row);
    for (const auto& entry : state.eventPlayerEntries) {
        if (!entry.representingOrganisationId)
            continue;
        const auto stats = statisticsOf.find(entry.playerId);
        const auto rank = rankingOf.find(entry.playerId);
        if (stats == statisticsOf.end() || rank == rankingOf.end())
            continue;
        // A player whose entries name two organisations is listed under both, although their games
        // count for neither. Two entries for the same one give a single listing.
        auto& list = ranking.representedPlayers[*entry.representingOrganisationId];
        const bool listed = std::any_of(
            list.begin(), list.end(), [&](const auto& p) { return p.playerId == entry.playerId; });
        if (!listed)
            list.push_back(
                {entry.playerId, stats->second->playerName, *stats->second, *rank->second});
    }
    for (auto& [id, list] : ranking.representedPlayers) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            if (a.playerName != b.playerName)
                return textLess(a.playerName, b.playerName);
            return textLess(a.playerId, b.playerId);
        });
    }
    return ranking;
}

Result<PlayerHistory> playerHistory(std::string_view playerId,
                                    const std::vector<runtime::EventState>& events)
{
    std::vector<PlayerHistoryRow> rows;
    for (const auto& state : events) {
        // An event that fails ends the whole history with its error, as a partial total would look
        // complete.
        auto statistics = playerStatistics(state, std::string(playerId));
        if (!statistics)
            return statistics.error();
        // No entry for the player in this event, so it does not count as attended.
        if (statistics->rows.empty())
            continue;
        auto& row = statistics->rows.front();
        // playerName is copied before the row is moved, because braced initialisers run from left
        // to right.
        rows.push_back(
            {state.event.id, state.event.name, row.playerName, state.event.status, std::move(row)});
    }
    return detail::historyFromRows(playerId, std::move(rows));
}

HistoricalEvents historicalEvents(const std::vector<domain::Event>& events,
                                  const HistoricalQuery& query)
{
    // Both sides are lower-cased, so case does not matter, and a search left empty after trimming
    // filters nothing.
    const auto search = query.search ? lowerCase(domain::trim(*query.search)) : std::string();
    // An event that has not started is placed by its creation time.
    const auto placed = [](const domain::Event& event) {
        return event.startedAt ? *event.startedAt : event.createdAt;
    };
    HistoricalEvents result;
    for (const auto& event : events) {
        if (!search.empty() && lowerCase(event.name).find(search) == std::string::npos)
            continue;
        if ((query.status && event.status != *query.status)
            || (query.mode && event.mode != *query.mode)
            || (query.format && event.format != *query.format))
            continue;
        const auto at = placed(event);
        // Both ends of the range are included.
        if ((query.from && at < *query.from) || (query.to && at > *query.to))
            continue;
        result.rows.push_back({event.id,
                               event.name,
                               event.mode,
                               event.format,
                               event.status,
                               event.createdAt,
                               event.startedAt,
                               event.finishedAt});
    }
    // Newest first, by the same time the range filter used.
    std::sort(result.rows.begin(), result.rows.end(), [](const auto& a, const auto& b) {
        const auto ta = a.startedAt ? *a.startedAt : a.createdAt;
        const auto tb = b.startedAt ? *b.startedAt : b.createdAt;
        return ta != tb ? ta > tb : textLess(a.eventId, b.eventId);
    });
    return result;
}

} // namespace qv::reports
