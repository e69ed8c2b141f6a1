/*
 * Gives reports shared lookups: ids to names and court positions, the error for amounts too large
 * to show, and the instant that places a game in time.
 */
#include "reports/ReportSupport.h"

#include "reports/ReportRecords.h"

namespace qv::reports::detail {

Names::Names(const runtime::EventState& state)
    : Names(state.players, state.courts)
{}

// Stores pointers into the two vectors, so both must outlive this object and must not be resized
// meanwhile. If an id occurs twice, emplace keeps the first entry.
Names::Names(const std::vector<domain::Player>& players, const std::vector<domain::Court>& courts)
{
    m_players.reserve(players.size());
    for (const auto& player : players)
        m_players.emplace(player.id, &player);
    m_courts.reserve(courts.size());
    for (std::size_t i = 0; i < courts.size(); ++i)
        m_courts.emplace(courts[i].id, std::pair{i, &courts[i]});
}

const domain::Player* Names::player(std::string_view id) const
{
    const auto found = m_players.find(id);
    return found == m_players.end() ? nullptr : found->second;
}

std::string Names::playerName(std::string_view id) const
{
    const auto* found = player(id);
    return found ? found->displayName() : std::string(kUnknownPlayer);
}

std::string Names::courtName(std::string_view id) const
{
    const auto found = m_courts.find(id);
    return found == m_courts.end() ? std::string(kUnknownCourt) : found->second.second->name;
}

std::size_t Names::courtPosition(std::string_view id) const
{
    const auto found = m_courts.find(id);
    // An unknown court gets the position after the last one: with three distinct courts at 0, 1
    // and 2 it gets 3, and so sorts behind them.
    return found == m_courts.end() ? m_courts.size() : found->second.first;
}

Error moneyOutOfRange()
{
    return Error::of(ErrorCode::QUERY_FAILED,
                     "The amounts of this Event add up to more than can be shown exactly.");
}

// The first instant present wins. A game created at 100, started at 200 and cancelled at 300 gives
// 300.
domain::Instant gameInstant(const domain::Game& game)
{
    if (game.finishedAt)
        return *game.finishedAt;
    if (game.cancelledAt)
        return *game.cancelledAt;
    if (game.startedAt)
        return *game.startedAt;
    return game.createdAt;
}

} // namespace qv::reports::detail
