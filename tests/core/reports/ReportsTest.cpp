/*
 * These tests run the report functions over handMadeNight and compare the results with figures
 * counted by hand. Tests that need a special situation change their own copy of the night first,
 * so they do not affect one another. Lists of numbers go through expectFigures, which names the
 * figure that is wrong. The last tests leave the night aside and check event filtering, display
 * text and the finance CSV on small values of their own.
 */
#include "ReportNight.h"
#include "reports/EventReports.h"
#include "reports/Fairness.h"
#include "reports/FinanceCsv.h"
#include "reports/ReportText.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::reports {
namespace {

using testing::at;
using testing::handMadeNight;
using testing::kMinute;

struct Figure
{
    const char* name;
    std::int64_t actual;
    std::int64_t expected;
};

void expectFigures(std::initializer_list<Figure> figures)
{
    // EXPECT does not stop at a mismatch, so one run shows all the wrong figures.
    for (const auto& figure : figures)
        EXPECT_EQ(figure.actual, figure.expected) << figure.name;
}

// Returns a reference into the statistics passed in, which must outlive it. An unknown id throws,
// since there is no row to refer to.
const PlayerStatisticsRow& rowOf(const PlayerStatistics& statistics, std::string_view id)
{
    for (const auto& row : statistics.rows)
        if (row.playerId == id)
            return row;
    throw std::out_of_range(std::string(id));
}

TEST(HandMadeNight, SummaryFinanceAndCourtUsageTotals)
{
    const auto night = handMadeNight();
    const auto summary = eventSummary(night.state);
    ASSERT_TRUE(summary);
    const auto usage = courtUsage(night.state);
    ASSERT_EQ(usage.rows.size(), 2u);
    // An absent optional is turned into -1, which no expected figure equals, so a missing total
    // fails by name. The duration runs from the start at 19:00, not from the creation at 18:30.
    // Four games count as started because g4 was cancelled before it began, and court 1 has 3
    // games × 4 players = 12 appearances.
    expectFigures({
        {"durationMs", summary->durationMs.value_or(-1), 120 * kMinute},
        {"participantCount", summary->participantCount, 5},
        {"gamesCreated", summary->gamesCreated, 5},
        {"gamesStarted", summary->gamesStarted, 4},
        {"gamesFinished", summary->gamesFinished, 3},
        {"gamesCancelled", summary->gamesCancelled, 2},
        {"courtsUsed", summary->courtsUsed, 2},
        {"checkedIn", summary->attendance.checkedIn, 5},
        {"available", summary->attendance.available, 3},
        {"left", summary->attendance.left, 2},
        {"expectedMinor", summary->finance.expectedMinor, 3750},
        {"collectedMinor", summary->finance.collectedMinor, 2250},
        {"outstandingMinor", summary->finance.outstandingMinor, 1500},
        {"paidCount", summary->finance.paidCount, 2},
        {"unpaidCount", summary->finance.unpaidCount, 2},
        {"unrecordedCount", summary->finance.unrecordedCount, 1},
        {"court 1 games", usage.rows[0].games, 3},
        {"court 1 appearances", usage.rows[0].playerAppearances, 12},
        {"court 1 utilization", usage.rows[0].utilizationMs.value_or(-1), 45 * kMinute},
        // The unstarted cancelled game counts but adds no time; the started one adds 10 min.
        {"court 2 games", usage.rows[1].games, 2},
        {"court 2 cancelled", usage.rows[1].cancelledGames, 2},
        {"court 2 utilization", usage.rows[1].utilizationMs.value_or(-1), 10 * kMinute},
        {"total playing", usage.totalPlayingMs.value_or(-1), 55 * kMinute},
    });
}

TEST(HandMadeNight, FinanceRowsByNameWithUnrecordedPlayer)
{
    const auto finance = financeReport(handMadeNight().state);
    ASSERT_TRUE(finance);
    ASSERT_EQ(finance->rows.size(), 5u);
    EXPECT_EQ(finance->rows[0].playerName, "Ann Adams");
    EXPECT_EQ(finance->rows[0].paidMinor, 1000);
    EXPECT_EQ(finance->rows[2].status, FinanceStatus::UNPAID);
    // Nothing paid is an absent amount, not 0. For Eve, who has no payment record, the expected
    // amount is absent as well.
    EXPECT_FALSE(finance->rows[2].paidMinor);
    // The name is kept exactly as stored; the screens show it as plain text.
    EXPECT_EQ(finance->rows[4].playerName, "Eve <b>Evans</b>");
    EXPECT_EQ(finance->rows[4].status, FinanceStatus::UNRECORDED);
    EXPECT_FALSE(finance->rows[4].expectedMinor);
}

TEST(HandMadeNight, MoneyTotalsBeyondTheSafeRangeFailTheReport)
{
    auto night = handMadeNight();
    // Cat's amount is now 10 short of the largest 64-bit value, so adding it to the 2250 before it
    // would overflow. All three reports add up money, so all three must fail instead of giving a
    // wrapped total.
    night.state.payments[2].amountMinor = std::numeric_limits<std::int64_t>::max() - 10;
    EXPECT_EQ(financeReport(night.state).error().code, ErrorCode::QUERY_FAILED);
    EXPECT_FALSE(eventSummary(night.state));
    EXPECT_FALSE(liveFigures(night.state));
}

TEST(HandMadeNight, PlayerStatisticsCountResultlessGamesApart)
{
    const auto statistics = playerStatistics(handMadeNight().state);
    ASSERT_TRUE(statistics);
    const auto& ann = rowOf(*statistics, "p1");
    // Ann wins g1, loses g2 and has no result in g3, and the cancelled g5 is not counted. She
    // meets Ben, Cat and Dan twice each as opponents. Ben is on the winning side in both decided
    // games and Cat on the losing side in both.
    expectFigures({
        {"Ann played", ann.gamesPlayed, 3},
        {"Ann wins", ann.wins, 1},
        {"Ann losses", ann.losses, 1},
        {"Ann resultless", ann.resultlessGames, 1},
        {"Ann playing", ann.totalPlayingMs.value_or(-1), 45 * kMinute},
        {"Ann partners", static_cast<std::int64_t>(ann.partners.size()), 3},
        {"Ann opponent count", ann.opponents.front().count, 2},
        {"Ann court count", ann.courts.front().count, 3},
        {"Ben wins", rowOf(*statistics, "p2").wins, 2},
        {"Cat losses", rowOf(*statistics, "p3").losses, 2},
        {"Eve played", rowOf(*statistics, "p5").gamesPlayed, 0},
    });
    // One win in two decided games. Counting the resultless game would give a third.
    EXPECT_DOUBLE_EQ(ann.winRate, 0.5);
    // Equal counts are ordered by name.
    EXPECT_EQ(ann.opponents.front().playerName, "Ben Brown");
}

TEST(HandMadeNight, RankingsOrderByPointsRateGamesThenName)
{
    const auto night = handMadeNight();
    const auto ranking = individualRanking(night.state);
    ASSERT_TRUE(ranking);
    std::vector<std::string> order;
    for (const auto& row : ranking->rows)
        order.push_back(row.playerId + "#" + std::to_string(row.rank));
    // Ann and Dan tie on points, rate and games: the name decides. Cat played, Eve did not.
    EXPECT_EQ(order, (std::vector<std::string>{"p2#1", "p1#2", "p4#3", "p3#4", "p5#5"}));

    // Only north is passed in, so south, which the entries refer to, has no name to show. Its row
    // appears as unknown and its players stay filed under the id.
    const auto organisations =
        organisationRanking(night.state, {{"north", "North", {}, {}, true, 0, {}}});
    ASSERT_TRUE(organisations);
    ASSERT_EQ(organisations->rows.size(), 2u);
    // Only the first game counts: the second mixes organisations within a team.
    EXPECT_EQ(organisations->rows[0].organisationName, "North");
    EXPECT_EQ(organisations->rows[0].wins, 1);
    EXPECT_EQ(organisations->rows[1].organisationName, "Unknown organisation");
    EXPECT_EQ(organisations->rows[1].losses, 1);
    EXPECT_EQ(organisations->representedPlayers.at("south").size(), 2u);
}

TEST(HandMadeNight, MissingPlayerFailsStatisticsAndRankings)
{
    auto night = handMadeNight();
    // This removes Eve from the players but leaves her entry in the event. Her only game was
    // cancelled, yet the reports still fail instead of leaving her out.
    night.state.players.pop_back();
    EXPECT_EQ(playerStatistics(night.state).error().message,
              "Player p5 is missing from the Event snapshot.");
    EXPECT_EQ(individualRanking(night.state).error().message,
              "Ranked Player p5 is missing from the Event snapshot.");
    EXPECT_FALSE(organisationRanking(night.state, {}));
}

TEST(HandMadeNight, GameHistoryFiltersAndOrder)
{
    const auto state = handMadeNight().state;
    // A space follows every id, so the expected texts end with one too.
    const auto ids = [&](const GameQuery& query) {
        std::string joined;
        for (const auto& row : gameHistory(state, query).rows)
            joined += row.gameId + " ";
        return joined;
    };
    struct Case
    {
        const char* name;
        GameQuery query;
        const char* expected;
    };
    // Starts from a query that matches the whole night and lets the case change just the fields it
    // is about.
    const auto query = [](auto&& set) {
        auto q = GameQuery::all("night");
        set(q);
        return q;
    };
    // Cancelled games count as having no result, so g5 and g4 appear beside g3. In the time range,
    // g2 ended exactly at 19:30 and g4 was cancelled exactly at 20:05, and both are kept.
    const Case cases[] = {
        {"all, latest first", GameQuery::all("night"), "g5 g4 g3 g2 g1 "},
        {"player", query([](auto& q) { q.playerId = "p5"; }), "g4 "},
        {"court", query([](auto& q) { q.courtId = "c2"; }), "g5 g4 "},
        {"status", query([](auto& q) { q.status = domain::GameStatus::FINISHED; }), "g3 g2 g1 "},
        {"with result",
         query([](auto& q) { q.resultPresence = ResultPresence::WITH_RESULT; }),
         "g2 g1 "},
        {"without result",
         query([](auto& q) { q.resultPresence = ResultPresence::WITHOUT_RESULT; }),
         "g5 g4 g3 "},
        {"from and to",
         query([](auto& q) {
             q.from = at(19, 30);
             q.to = at(20, 5);
         }),
         "g4 g3 g2 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(c.query), c.expected) << c.name;
}

TEST(HandMadeNight, AttendanceTotals)
{
    auto night = handMadeNight();
    const auto report = attendanceReport(night);
    ASSERT_EQ(report.rows.size(), 5u);
    // Ann: 19:00 in, 19:30 paused, 19:45 back, 21:00 left.
    EXPECT_EQ(report.rows[0].playerId, "p1");
    // 19:00 to 19:30 and 19:45 to 21:00 are 30 + 75 minutes. The pause between them is counted
    // apart.
    EXPECT_EQ(report.rows[0].totalAvailableMs, 105 * kMinute);
    EXPECT_EQ(report.rows[0].totalPausedMs, 15 * kMinute);
    // Still present at the end of the night: counted to the end.
    EXPECT_EQ(report.rows[1].totalAvailableMs, 120 * kMinute);
    EXPECT_EQ(report.rows[4].playerId, "p5");
    EXPECT_EQ(report.rows[4].totalAvailableMs, 50 * kMinute);

    // A running night has no end: players still present have no totals; sequences 1, 3 are
    // incomplete.
    night.state.event.finishedAt.reset();
    night.state.event.status = domain::EventStatus::RUNNING;
    // Renumbering Eve's second event to 3 leaves a gap at 2, as if an event had been lost. Her
    // times are still there, but her row must no longer give a total.
    for (auto& entry : night.attendanceHistory)
        if (entry.playerId == "p5" && entry.sequence == 2)
            entry.sequence = 3;
    const auto running = attendanceReport(night);
    // Ann's own record ends with her leaving, so her row does not need the end of the night.
    EXPECT_TRUE(running.rows[0].complete);
    EXPECT_FALSE(running.rows[1].complete);
    EXPECT_FALSE(running.rows[4].complete);
    EXPECT_FALSE(running.rows[4].totalAvailableMs);
    // Without a finish time the summary still succeeds and only its duration is absent.
    EXPECT_FALSE(eventSummary(night.state)->durationMs);
}

TEST(HandMadeNight, LiveFigures)
{
    auto state = handMadeNight().state;
    // Turns g4 into a running game of Ben and Cat against Dan and Eve. The cancellation time is
    // cleared with the status so that the game does not contradict itself.
    state.games[3].status = domain::GameStatus::PLAYING;
    state.games[3].startedAt = at(20, 0);
    state.games[3].cancelledAt.reset();
    // Index 2 is Cat, who is now paused while her game is running.
    state.attendance[2].status = domain::AttendanceStatus::PAUSED;
    const auto figures = liveFigures(state);
    ASSERT_TRUE(figures);
    // Here checkedIn leaves out those who have gone: Ben, Cat and Dan make 3, with Cat counted
    // although paused. In the event summary the same name covers all 5 who came. Playing is
    // counted from the teams on court, so it includes Eve.
    expectFigures({
        {"checkedIn", figures->checkedIn, 3},
        // Ben and Dan are on court (Cat too, though paused); Eve has left.
        {"waiting", figures->waiting, 0},
        {"playing", figures->playing, 4},
        {"paused", figures->paused, 1},
        {"left", figures->left, 2},
        {"paid", figures->paid, 2},
        {"unpaid", figures->unpaid, 2},
        {"unrecorded", figures->unrecorded, 1},
        {"collected", figures->collectedMinor, 2250},
        {"outstanding", figures->outstandingMinor, 1500},
    });
}

TEST(HandMadeNight, FairnessBesideARandomDraw)
{
    const auto fairness = nightFairness(handMadeNight().state);
    ASSERT_TRUE(fairness.available);
    EXPECT_EQ(fairness.policy, domain::MatchingPolicy::BALANCED_CLUB_PLAY);
    const auto& f = fairness.matching;
    // Rounds start at 19:00, 19:15, 19:45 and 20:10; Eve is there for the middle two only.
    expectFigures({
        {"rounds", f.rounds, 4},
        {"games", f.games, 4},
        {"emptyCourts", f.emptyCourts.value_or(-1), 4},
        {"sitOutSpread", f.sitOutSpread, 0},
        {"backToBack", f.backToBackSitOuts, 1},
        {"repeatPartnerPairs", f.repeatPartnerPairs, 2},
        {"repeatOpponentPairs", f.repeatOpponentPairs, 6},
        {"Eve sat out", f.players[4].sitOuts, 2},
    });
    EXPECT_DOUBLE_EQ(f.backToBackSitOutRate, 0.5);
    // The team differences are 8, 4, 0 and 8 for g1, g2, g3 and g5, so the mean is 20 / 4 = 5.
    EXPECT_DOUBLE_EQ(f.meanTeamSkillDifference, 5.0);
    // The draw fills as many games from the same players, and is the same every time.
    EXPECT_EQ(fairness.randomDraw.games, 4);
    // The night is built and evaluated afresh, so equal values show that the draw does not depend
    // on chance between calls.
    EXPECT_EQ(nightFairness(handMadeNight().state).randomDraw.meanTeamSkillDifference,
              fairness.randomDraw.meanTeamSkillDifference);
}

TEST(PlayerHistory, MergesEventsAndSkipsThoseWithoutARow)
{
    auto first = handMadeNight().state;
    auto second = first;
    second.event.id = "night-2";
    second.event.name = "Another night";
    second.games.resize(1); // only g1
    auto other = first;
    other.event.id = "night-3";
    // The first entry is Ann's. Her games stay in this event, so the test shows that the entry
    // decides whether the event counts.
    other.eventPlayerEntries.erase(other.eventPlayerEntries.begin());
    const auto history = playerHistory("p1", {second, first, other});
    ASSERT_TRUE(history);
    ASSERT_EQ(history->rows.size(), 2u);
    EXPECT_EQ(history->rows[0].eventId, "night"); // more games first
    // The full night gives 3 games with a win, a loss and one without result, and night-2 adds g1
    // as a fourth game and second win. Ben partners her in g1 of both nights, while the cancelled
    // g5 adds nothing.
    expectFigures({
        {"events", history->eventsAttended, 2},
        {"games", history->gamesPlayed, 4},
        {"wins", history->wins, 2},
        {"losses", history->losses, 1},
        {"resultless", history->resultlessGames, 1},
        {"Ben as partner", history->partners.front().count, 2},
    });
    EXPECT_EQ(history->partners.front().playerId, "p2");
}

TEST(HistoricalEventsList, FiltersAndOrder)
{
    domain::Event a;
    a.id = "a";
    a.name = "Émile's Tuesday";
    a.createdAt = 10;
    a.startedAt = 50;
    a.status = domain::EventStatus::FINISHED;
    domain::Event b = a;
    b.id = "b";
    b.name = "Friday";
    // b and c have no start time, so only their creation times, 10 and 50, can place them in time.
    b.startedAt.reset();
    b.status = domain::EventStatus::DRAFT;
    domain::Event c = b;
    c.id = "c";
    c.createdAt = 50;
    const auto ids = [&](const HistoricalQuery& query) {
        std::string joined;
        for (const auto& row : historicalEvents({a, b, c}, query).rows)
            joined += row.eventId;
        return joined;
    };
    const auto query = [](auto&& set) {
        HistoricalQuery q;
        set(q);
        return q;
    };
    // The later c comes before b, which was created at 10.
    EXPECT_EQ(ids({}), "acb");
    // The search ignores blanks around the text and letter case, accented letters included. A
    // search of blanks only, as in the next check, filters nothing.
    EXPECT_EQ(ids(query([](auto& q) { q.search = "  éMILE "; })), "a");
    EXPECT_EQ(ids(query([](auto& q) { q.search = "   "; })), "acb");
    EXPECT_EQ(ids(query([](auto& q) { q.status = domain::EventStatus::DRAFT; })), "cb");
    // The range uses the start time, or the creation time where there is no start: a was created
    // at 10 but started at 50, so it is in. The upper limit of 50 is inclusive.
    EXPECT_EQ(ids(query([](auto& q) {
                  q.from = 20;
                  q.to = 50;
              })),
              "ac");
}

TEST(ReportText, DisplayHelpers)
{
    EXPECT_EQ(titleCase("TIMER_BASED"), "Timer Based");
    EXPECT_EQ(titleCase("TEAM_1_WIN"), "Team 1 Win");
    EXPECT_EQ(formatDuration(5'400'000), "1 hr 30 min");
    // Durations are cut to whole minutes, so one millisecond short of an hour is still 59 min. The
    // win rate below is rounded instead, from 66.7 to 67.
    EXPECT_EQ(formatDuration(59 * kMinute + 59'999), "59 min");
    EXPECT_EQ(formatDuration(std::nullopt), "Unavailable");
    EXPECT_EQ(formatWinRate(2.0 / 3.0), "67%");
    EXPECT_EQ(formatResult(std::nullopt), "No result");
    EXPECT_EQ(formatResult(domain::GameResult{domain::GameOutcome::TEAM_1_WIN, 21, 17}),
              "21\u201317");
    // Without scores the text falls back to the outcome.
    EXPECT_EQ(formatResult(domain::GameResult{domain::GameOutcome::TEAM_2_WIN, {}, {}}),
              "Team 2 Win");
    // Money is held in hundredths, so 123450 is 1,234.50.
    EXPECT_EQ(formatMoney(123450), "$1,234.50");
}

} // namespace
} // namespace qv::reports

namespace qv::reports {
namespace {

TEST(FinanceCsvExport, AmountsInDollarsAndNamesDefused)
{
    FinanceReport report;
    // The first name starts like a formula and gets an apostrophe in front, so that a spreadsheet
    // shows it as text. The second holds a comma and quotes, so the field is quoted and its inner
    // quotes doubled. An amount of 5 becomes 0.05, and absent amounts stay empty instead of
    // turning into 0.
    report.rows = {{"p1", "=SUM(A1)", FinanceStatus::PAID, 1250, 1250},
                   {"p2", "Lee, \"Al\"", FinanceStatus::UNPAID, 5, std::nullopt},
                   {"p3", "Kim", FinanceStatus::UNRECORDED, std::nullopt, std::nullopt}};
    // The column names still say Minor although the amounts are written in dollars. Rows end in CR
    // LF, the last one included.
    EXPECT_EQ(financeCsv(report),
              "playerName,status,expectedMinor,paidMinor\r\n"
              "'=SUM(A1),PAID,12.50,12.50\r\n"
              "\"Lee, \"\"Al\"\"\",UNPAID,0.05,\r\n"
              "Kim,UNRECORDED,,\r\n");
}

} // namespace
} // namespace qv::reports
