/*
 * Checks how a night's state becomes what the live board shows: courts, player lists, figures,
 * recent games and the countdown. The board tests take the state from night(), alter the part in
 * question and pass it to buildLiveBoardView, with no store or clock involved. The two countdown
 * functions are tested on their own with plain instants. Expected figures follow from the records
 * in night(), so a change there shifts the results of several tests.
 */
#include "runtime/LiveBoardView.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::runtime;
using domain::AttendanceStatus;
using domain::GameStatus;

namespace {

// The fixed last name makes display names predictable: Ana appears on the board as "Ana Test".
domain::Player player(const std::string& id, const std::string& first, int skill)
{
    domain::Player p;
    p.id = id;
    p.firstName = first;
    p.lastName = "Test";
    p.skillLevel = skill;
    return p;
}

domain::Attendance attendance(const std::string& playerId,
                              AttendanceStatus status,
                              std::optional<domain::Instant> since)
{
    domain::Attendance a;
    a.eventId = "e1";
    a.playerId = playerId;
    a.status = status;
    a.currentAvailableSince = since;
    return a;
}

// Leaves the end time unset; games that are over are passed through ended() as well.
domain::Game game(const std::string& id,
                  const std::string& court,
                  GameStatus status,
                  std::vector<std::string> t1,
                  std::vector<std::string> t2)
{
    domain::Game g;
    g.id = id;
    g.eventId = "e1";
    g.courtId = court;
    g.format = domain::EventFormat::SINGLES;
    g.teams = {domain::Team{std::move(t1)}, domain::Team{std::move(t2)}};
    g.status = status;
    return g;
}

// Any status other than FINISHED gets cancelledAt, so pass only finished or cancelled games. The
// game is taken by value, and the caller has to use the returned copy.
domain::Game ended(domain::Game g, domain::Instant at)
{
    if (g.status == GameStatus::FINISHED)
        g.finishedAt = at;
    else
        g.cancelledAt = at;
    return g;
}

// A night with three courts (the third switched off), six players and a few games.
EventState night()
{
    EventState state;
    state.event.id = "e1";
    state.event.name = "Tuesday";
    state.event.status = domain::EventStatus::RUNNING;
    state.event.startedAt = 1000;
    state.courts = {{"c1", "Court 1", true, 1, 1},
                    {"c2", "Court 2", true, 2, 2},
                    {"c3", "Court 3", true, 3, 3}};
    // The third court is switched off here, in its event entry, which is what makes the board show
    // it as disabled.
    state.eventCourts = {{"e1", "c1", true}, {"e1", "c2", true}, {"e1", "c3", false}};
    state.players = {player("p1", "Ana", 7),
                     player("p2", "Ben", 4),
                     player("p3", "Cai", 9),
                     player("p4", "Dee", 2),
                     player("p5", "Eli", 5),
                     player("p6", "Fay", 6)};
    // The instants cover the ordering cases: p2 and p4 tie at 3000, and p3 has none. p1 is
    // available but on court, so it must not show up as waiting.
    state.attendance = {attendance("p1", AttendanceStatus::AVAILABLE, 5000),
                        attendance("p2", AttendanceStatus::AVAILABLE, 3000),
                        attendance("p3", AttendanceStatus::AVAILABLE, std::nullopt),
                        attendance("p4", AttendanceStatus::AVAILABLE, 3000),
                        attendance("p5", AttendanceStatus::PAUSED, std::nullopt),
                        attendance("p6", AttendanceStatus::LEFT, std::nullopt)};
    // p6 has left according to attendance but still stands in the running game, which shows which
    // of the two records the playing list follows.
    state.games = {game("g-play", "c1", GameStatus::PLAYING, {"p1"}, {"p6"}),
                   ended(game("g1", "c2", GameStatus::FINISHED, {"p2"}, {"p4"}), 2000),
                   ended(game("g2", "c2", GameStatus::CANCELLED, {"p2"}, {"p3"}), 2500)};
    // Only p1 to p3 have a payment record; the other three players count as unrecorded.
    state.payments = {{"e1", "p1", 750, domain::PaymentStatus::PAID, 1200},
                      {"e1", "p2", 750, domain::PaymentStatus::UNPAID, std::nullopt},
                      {"e1", "p3", 500, domain::PaymentStatus::UNPAID, std::nullopt}};
    return state;
}

std::vector<std::string> idsOf(const std::vector<LivePlayerView>& players)
{
    std::vector<std::string> ids;
    for (const auto& p : players)
        ids.push_back(p.playerId);
    return ids;
}

} // namespace

TEST(LiveBoardView, courts_keep_club_order_and_say_what_they_are_doing)
{
    EventState state = night();
    domain::RuntimeCheckpoint runtime;
    runtime.eventId = "e1";
    runtime.phase = domain::RuntimePhase::CHANGEOVER;
    state.runtime = runtime;
    domain::PendingProposal proposal;
    proposal.id = "pp";
    proposal.eventId = "e1";
    domain::ProposedRound round;
    round.eventId = "e1";
    // The first court has a running game as well as a drafted one, the second only a drafted one.
    // Together they show which state wins.
    round.assignments = {
        {"c1", domain::EventFormat::SINGLES, {domain::Team{{"p2"}}, domain::Team{{"p3"}}}, {}},
        {"c2", domain::EventFormat::SINGLES, {domain::Team{{"p4"}}, domain::Team{{"p1"}}}, {}}};
    round.unassignedCourtIds = {"c3"};
    proposal.proposal = round;
    state.pendingProposal = proposal;

    const auto view = buildLiveBoardView(state);
    ASSERT_EQ(view.courts.size(), 3u);
    EXPECT_EQ(view.courts[0].name, "Court 1");
    EXPECT_EQ(view.courts[0].state, LiveCourtState::PLAYING); // playing wins over the changeover
    ASSERT_TRUE(view.courts[0].currentGame);
    EXPECT_EQ(view.courts[0].currentGame->teamNames,
              (std::vector<std::vector<std::string>>{{"Ana Test"}, {"Fay Test"}}));
    // A court in play still shows its drafted game as the next one.
    ASSERT_TRUE(view.courts[0].nextGame);
    EXPECT_EQ(view.courts[0].nextGame->teamNames[0], std::vector<std::string>{"Ben Test"});
    EXPECT_EQ(view.courts[1].state, LiveCourtState::CHANGEOVER);
    EXPECT_EQ(view.courts[2].state, LiveCourtState::DISABLED);

    EXPECT_EQ(view.upcoming.kind, LiveProposalKind::ROUND);
    EXPECT_EQ(view.upcoming.unassignedCourtNames, std::vector<std::string>{"Court 3"});

    // Outside the changeover a proposed court is simply available.
    state.runtime->phase = domain::RuntimePhase::ROUND_PLAYING;
    EXPECT_EQ(buildLiveBoardView(state).courts[1].state, LiveCourtState::AVAILABLE);
}

TEST(LiveBoardView, players_are_sorted_into_waiting_playing_and_paused)
{
    const auto view = buildLiveBoardView(night());
    // Longest waiting first, a missing instant counting as 0, ties by player id; p1 is on court.
    EXPECT_EQ(idsOf(view.waiting), (std::vector<std::string>{"p3", "p2", "p4"}));
    // p6 appears although attendance says LEFT, because this list comes from the running game.
    EXPECT_EQ(idsOf(view.playing), (std::vector<std::string>{"p1", "p6"}));
    EXPECT_EQ(idsOf(view.paused), std::vector<std::string>{"p5"});

    const LivePlayerView& ben = view.waiting[1];
    EXPECT_EQ(ben.name, "Ben Test");
    EXPECT_EQ(ben.skillLevel, 4);
    EXPECT_EQ(ben.gamesPlayed, 2); // a finished and a cancelled game
    EXPECT_EQ(ben.lastGameEndedAt, 2500);
    EXPECT_EQ(ben.paymentStatus, domain::PaymentStatus::UNPAID);
    EXPECT_FALSE(view.waiting[2].paymentStatus); // no payment record

    const auto& f = view.figures;
    // Four available players and the paused p5 make 5; p6 has left and is not counted. The lists
    // can therefore add up to more: 3 waiting, 2 playing and 1 paused give 6.
    EXPECT_EQ(f.checkedIn, 5);
    EXPECT_EQ(f.waiting, 3);
    EXPECT_EQ(f.playing, 2);
    EXPECT_EQ(f.paused, 1);
    EXPECT_EQ(f.left, 1);
    EXPECT_EQ(f.paid, 1);
    EXPECT_EQ(f.unpaid, 2);
    EXPECT_EQ(f.unrecorded, 3);
    EXPECT_EQ(f.collectedMinor, 750);
    // The unpaid records of p2 and p3 give 750 + 500 = 1250. Players without a record add nothing.
    EXPECT_EQ(f.outstandingMinor, 1250);
}

TEST(LiveBoardView, recent_games_are_the_five_latest_ended_ones)
{
    EventState state = night();
    // These five share the end time 2500 with g2, so seven ended games compete for five places. By
    // id the order is g2, x0, x1, x2, x3, which leaves out x4.
    for (int i = 0; i < 5; ++i)
        state.games.push_back(
            ended(game("x" + std::to_string(i), "c1", GameStatus::FINISHED, {"p2"}, {"p3"}), 2500));
    const auto view = buildLiveBoardView(state);
    ASSERT_EQ(view.recentGames.size(), 5u);
    // Equal end times go by game id; g1 (2000) is the oldest and drops out.
    EXPECT_EQ(view.recentGames[0].game.gameId, "g2");
    EXPECT_EQ(view.recentGames[0].status, GameStatus::CANCELLED);
    EXPECT_EQ(view.recentGames[1].game.gameId, "x0");
    EXPECT_EQ(view.recentGames[4].game.gameId, "x3");
    EXPECT_EQ(view.recentGames[0].courtName, "Court 2");
}

TEST(LiveBoardView, totals_beyond_the_safe_range_are_not_shown)
{
    EventState state = night();
    // Each amount is 2^53 - 1, the end of the range in which a double holds every integer exactly.
    // One would still fit; the sum of two does not, so the figure is left empty.
    state.payments = {{"e1", "p1", 9007199254740991, domain::PaymentStatus::PAID, 1},
                      {"e1", "p2", 9007199254740991, domain::PaymentStatus::PAID, 1}};
    EXPECT_FALSE(buildLiveBoardView(state).figures.collectedMinor);
}

TEST(LiveBoardView, countdown_rounds_up_and_never_wraps_minutes)
{
    EXPECT_EQ(countdownText(std::nullopt, 0), "--:--");
    // 61,200 ms is 61.2 seconds, which rounds up to 62 and reads as one minute and two seconds.
    EXPECT_EQ(countdownText(61'200, 0), "01:02");
    // 4500 seconds are 75 minutes, and the minutes run past 59 because there is no hours part.
    EXPECT_EQ(countdownText(4'500'000, 0), "75:00");
    EXPECT_EQ(countdownText(7'000, 0), "00:07");
    // The deadline passed four seconds ago; the text stops at zero and does not turn negative.
    EXPECT_EQ(countdownText(1'000, 5'000), "00:00");

    domain::RuntimeCheckpoint runtime;
    runtime.playingEndsAt = 10;
    runtime.nextRoundStartsAt = 20;
    runtime.phase = domain::RuntimePhase::ROUND_PLAYING;
    EXPECT_EQ(countdownDeadline(runtime), 10);
    runtime.phase = domain::RuntimePhase::CHANGEOVER;
    EXPECT_EQ(countdownDeadline(runtime), 20);
    runtime.phase = domain::RuntimePhase::PAUSED;
    // Both instants are still set, but a paused night counts down to neither, and countdownText
    // shows dashes for a missing deadline.
    EXPECT_FALSE(countdownDeadline(runtime));
}
