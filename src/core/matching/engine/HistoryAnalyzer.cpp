/*
 * Measures how much a pair or a whole group has already played together, with older games counting
 * less. The penalties gather the start instants from the tallies of the players involved, and
 * weightedHistory drops duplicates and adds up the weight of each remaining instant.
 */
#include "HistoryAnalyzer.h"

#include "foundation/Assert.h"

#include <algorithm>
#include <cmath>

namespace qv::matching {
namespace {

void appendTally(const TallyMap& tallies, std::string_view key, std::vector<Instant>& into)
{
    const auto found = tallies.find(key);
    if (found != tallies.end())
        into.insert(into.end(), found->second.playedAt.begin(), found->second.playedAt.end());
}

} // namespace

double historyWeight(Instant playedAt, Instant now, double halfLifeSeconds)
{
    // The half-life is a divisor below, so it must be above zero.
    QV_ASSERT_MSG(halfLifeSeconds > 0, "halfLifeSeconds must be greater than zero");
    const double ageSeconds = static_cast<double>(now - playedAt) / 1000;
    if (ageSeconds <= 0)
        return 1;
    // With a half-life of 3600 seconds, a game 7200 seconds old weighs 0.25.
    return std::pow(0.5, ageSeconds / halfLifeSeconds);
}

double weightedHistory(std::vector<Instant> playedAt, Instant now, double halfLifeSeconds)
{
    // std::unique only removes neighbouring duplicates, so the sort must come first. It also fixes
    // the order of the floating-point sum, whichever player's tally was read first.
    std::sort(playedAt.begin(), playedAt.end());
    playedAt.erase(std::unique(playedAt.begin(), playedAt.end()), playedAt.end());
    double total = 0;
    for (const Instant instant : playedAt)
        total += historyWeight(instant, now, halfLifeSeconds);
    return total;
}

double pairPenalty(PairKind kind,
                   std::string_view firstId,
                   const PlayerSession* first,
                   std::string_view secondId,
                   const PlayerSession* second,
                   Instant now,
                   double halfLifeSeconds)
{
    std::vector<Instant> playedAt;
    const auto tallies = [kind](const PlayerSession& session) -> const TallyMap& {
        return kind == PairKind::Partners ? session.partners : session.opponents;
    };
    // Each player's tally is keyed by the other's id. A game recorded by both appears twice here
    // and is counted once, because its two instants are equal; a game only one of them recorded
    // still counts.
    if (first)
        appendTally(tallies(*first), secondId, playedAt);
    if (second)
        appendTally(tallies(*second), firstId, playedAt);
    if (playedAt.empty())
        return 0;
    return weightedHistory(std::move(playedAt), now, halfLifeSeconds);
}

double groupPenalty(std::string_view groupKey,
                    std::span<const PlayerSession* const> sessions,
                    Instant now,
                    double halfLifeSeconds)
{
    std::vector<Instant> playedAt;
    for (const auto* session : sessions) {
        if (session)
            appendTally(session->groups, groupKey, playedAt);
    }
    if (playedAt.empty())
        return 0;
    return weightedHistory(std::move(playedAt), now, halfLifeSeconds);
}

} // namespace qv::matching
