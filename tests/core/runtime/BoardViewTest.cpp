/*
 * Builds small in-memory nights and checks the board that buildBoardView derives from them, along
 * with the countdown helpers. The fixtures feed one another: night() assembles players,
 * attendance, games and payments, and changeover() adds a runtime checkpoint and a proposed round
 * on top. Tests take such a state by value, alter the one thing under study and build a fresh
 * view, because a view is not updated when the state changes afterwards. The exact orders, counts
 * and sums expected below depend on the ids, instants and amounts in night(), so changing a value
 * there affects several tests at once.
 */
#include "runtime/views/BoardView.h"

#include "runtime/views/Countdown.h"
#include "runtime/views/CurrentSettings.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::runtime;
using domain::AttendanceStatus;
using domain::GameStatus;

namespace {

// Every player gets the last name "Test", which is why the views are expected to show names such
// as "Ana Test".
domain::Player player(const std::string& id, const std::string& first, int skill)
{
    domain::Player p;
    p.id = id;
    p.firstName = first;
    p.lastName = "Test";
    p.skillLevel = skill;
    return p;
}

// Passing std::nullopt for since leaves the waiting instant unset, which the waiting order treats
// as the longest wait of all.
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

// The teams are sink parameters and are moved into place. No end instant is set here, so a
// finished or cancelled game has to go through ended() to get one.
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

// Works on a copy and picks the field by the status already set: FINISHED fills finishedAt, any
// other status fills cancelledAt. The status must therefore be right before the call.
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
    // c3 is enabled as a club court but not for this event, so its DISABLED state on the board
    // comes from this list.
    state.eventCourts = {{"e1", "c1", true}, {"e1", "c2", true}, {"e1", "c3", false}};
    state.players = {player("p1", "Ana", 7),
                     player("p2", "Ben", 4),
                     player("p3", "Cai", 9),
                     player("p4", "Dee", 2),
                     player("p5", "Eli", 5),
                     player("p6", "Fay", 6)};
    // p2 and p4 share the instant 3000 to force a tie, and p3 has no instant, to cover the missing
    // value.
    state.attendance = {attendance("p1", AttendanceStatus::AVAILABLE, 5000),
                        attendance("p2", AttendanceStatus::AVAILABLE, 3000),
                        attendance("p3", AttendanceStatus::AVAILABLE, std::nullopt),
                        attendance("p4", AttendanceStatus::AVAILABLE, 3000),
                        attendance("p5", AttendanceStatus::PAUSED, std::nullopt),
                        attendance("p6", AttendanceStatus::LEFT, std::nullopt)};
    // p6 is in the game being played although their attendance is LEFT. The playing list and the
    // counts below rely on this mismatch.
    state.games = {game("g-play", "c1", GameStatus::PLAYING, {"p1"}, {"p6"}),
                   ended(game("g1", "c2", GameStatus::FINISHED, {"p2"}, {"p4"}), 2000),
                   ended(game("g2", "c2", GameStatus::CANCELLED, {"p2"}, {"p3"}), 2500)};
    // Only p1, p2 and p3 have payment records, so the other three players count as unrecorded. The
    // fees differ so that a sum cannot pass by multiplying one amount.
    state.payments = {{"e1", "p1", 750, domain::PaymentStatus::PAID, 1200},
                      {"e1", "p2", 750, domain::PaymentStatus::UNPAID, std::nullopt},
                      {"e1", "p3", 500, domain::PaymentStatus::UNPAID, std::nullopt}};
    return state;
}

// Defaults to a controller that is not held, so a test names the mode only when permissions depend
// on it.
BoardView viewOf(const EventState& state, std::optional<ControlMode> mode = ControlMode::CONTROLLER)
{
    return buildBoardView(state, mode, Held::NO);
}

// The board's lists hold positions in view.players, not ids. Translating them keeps the order, so
// a comparison checks sorting as well as membership.
std::vector<std::string> idsOf(const BoardView& view, const std::vector<std::size_t>& indices)
{
    std::vector<std::string> ids;
    for (std::size_t i : indices)
        ids.push_back(view.players[i].id);
    return ids;
}

std::vector<std::vector<std::string>> namesOf(const GameView& game)
{
    std::vector<std::vector<std::string>> names;
    for (const auto& team : game.teams) {
        // The reference from emplace_back stays valid while this side is filled, since the outer
        // vector grows again only in the next pass.
        auto& side = names.emplace_back();
        for (const auto& player : team)
            side.push_back(player.name);
    }
    return names;
}

// The night of `night()` in a changeover, with a round proposed for courts 1 and 2.
EventState changeover()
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
    // The proposal gives c1 a next game while g-play is still on it, so one court can show both.
    // c3 is left unassigned because it is off.
    round.assignments = {
        {"c1", domain::EventFormat::SINGLES, {domain::Team{{"p2"}}, domain::Team{{"p3"}}}, {}},
        {"c2", domain::EventFormat::SINGLES, {domain::Team{{"p4"}}, domain::Team{{"p1"}}}, {}}};
    round.unassignedCourtIds = {"c3"};
    proposal.proposal = round;
    state.pendingProposal = proposal;
    return state;
}

} // namespace

// Court state is chosen by precedence: c1 is PLAYING through its live game even in a changeover,
// c2 has only a proposed game and follows the phase, and c3 is DISABLED.
TEST(BoardView, courts_keep_club_order_and_say_what_they_are_doing)
{
    EventState state = changeover();
    const auto view = viewOf(state);
    ASSERT_EQ(view.courts.size(), 3u);
    EXPECT_EQ(view.courts[0].name, "Court 1");
    EXPECT_EQ(view.courts[0].state, CourtState::PLAYING); // playing wins over the changeover
    ASSERT_TRUE(view.courts[0].currentGame);
    EXPECT_EQ(namesOf(*view.courts[0].currentGame),
              (std::vector<std::vector<std::string>>{{"Ana Test"}, {"Fay Test"}}));
    ASSERT_TRUE(view.courts[0].nextGame);
    EXPECT_EQ(namesOf(*view.courts[0].nextGame)[0], std::vector<std::string>{"Ben Test"});
    EXPECT_EQ(view.courts[1].state, CourtState::CHANGEOVER);
    EXPECT_EQ(view.courts[2].state, CourtState::DISABLED);

    EXPECT_EQ(view.upcoming.kind, ProposalKind::ROUND);
    EXPECT_EQ(view.upcoming.unassignedCourtNames, std::vector<std::string>{"Court 3"});

    // Outside the changeover a proposed court is ready, not yet changing over.
    state.runtime->phase = domain::RuntimePhase::ROUND_PLAYING;
    EXPECT_EQ(viewOf(state).courts[1].state, CourtState::READY);
}

TEST(BoardView, a_court_is_switched_off_only_when_unused_and_not_the_last)
{
    EventState state = changeover();
    state.clubEventSnapshot = domain::ClubEventSnapshot{};
    state.pendingProposal.reset();
    auto view = viewOf(state);
    // c1 has a game on it; c2 is free; c3 is off and can come back.
    EXPECT_TRUE(view.courts[0].canEnable);
    // g-play is still PLAYING on c1, which blocks switching it off. The ended games on c2 do not
    // block that court.
    EXPECT_FALSE(view.courts[0].canDisable);
    EXPECT_TRUE(view.courts[1].canDisable);
    EXPECT_TRUE(view.courts[2].canEnable);

    // The last enabled court stays.
    state.games.clear();
    // With the games cleared, c1 is unused, so being the only enabled court is the one reason left
    // to refuse.
    state.eventCourts = {{"e1", "c1", true}, {"e1", "c2", false}, {"e1", "c3", false}};
    EXPECT_FALSE(viewOf(state).courts[0].canDisable);

    // Without settings of its own, or in an observing window, no court changes.
    EXPECT_FALSE(viewOf(state, ControlMode::OBSERVER).courts[1].canEnable);
    // c2 is disabled and could be switched back on by a controller, so the missing snapshot alone
    // explains the refusal that follows.
    state.clubEventSnapshot.reset();
    EXPECT_FALSE(viewOf(state).courts[1].canEnable);

    // Switching a court rewrites the enabled courts in the night's order.
    state.clubEventSnapshot = domain::ClubEventSnapshot{};
    view = viewOf(state);
    // Only c1 is enabled in this view. Adding c3 gives c1, c3: the enabled courts come from the
    // view, not from the empty LiveSettings, and c2 stays out.
    const auto settings = withCourt(LiveSettings{}, view.courts, "c3", CourtUse::ENABLED);
    EXPECT_EQ(settings.enabledCourtIds, (std::vector<std::string>{"c1", "c3"}));
}

TEST(BoardView, the_phase_decides_the_round_commands_and_an_observer_may_do_nothing)
{
    using domain::RuntimePhase;
    // Each row sets up a phase and lists the commands in display order. The flag beside a command
    // tells whether it can be used now: without a proposal START_ROUND_EARLY is still listed, but
    // with false.
    const struct
    {
        const char* name;
        RuntimePhase phase;
        bool autoStartPaused;
        bool proposal;
        std::vector<RoundCommandView> expected;
    } rows[] = {
        {"playing", RuntimePhase::ROUND_PLAYING, false, false, {{RoundCommand::PAUSE_EVENT, true}}},
        {"paused", RuntimePhase::PAUSED, false, false, {{RoundCommand::RESUME_EVENT, true}}},
        {"changeover without a proposal",
         RuntimePhase::CHANGEOVER,
         false,
         false,
         {{RoundCommand::PAUSE_AUTO_START, true}, {RoundCommand::START_ROUND_EARLY, false}}},
        {"changeover, automatic start paused",
         RuntimePhase::CHANGEOVER,
         true,
         true,
         {{RoundCommand::RESUME_AUTO_START, true}, {RoundCommand::START_ROUND_EARLY, true}}},
        {"ready", RuntimePhase::READY, false, false, {{RoundCommand::START_ROUND, true}}},
        {"held", RuntimePhase::HOLD, false, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EventState state = changeover();
        state.runtime->phase = row.phase;
        state.runtime->autoStartPaused = row.autoStartPaused;
        // changeover() always brings a proposal, so rows that want none have to remove it.
        if (!row.proposal)
            state.pendingProposal.reset();
        EXPECT_EQ(viewOf(state).permissions.roundCommands, row.expected);
    }

    // The flags are joined with ||, so a single permission granted to an observer fails the check.
    const auto observed = viewOf(night(), ControlMode::OBSERVER).permissions;
    EXPECT_FALSE(observed.control || observed.checkIn || observed.endEvent
                 || observed.confirmPayment || observed.playerActions);
    EXPECT_TRUE(viewOf(night()).permissions.control);
    EXPECT_TRUE(buildBoardView(night(), ControlMode::CONTROLLER, Held::YES).held);
}

// A waiting player is offered actions that take effect at once, a player on court the ones that
// wait for the end of the round. Quick actions ignore the chosen disposition, while the detailed
// actions take it into account.
TEST(BoardView, a_players_actions_follow_their_state_on_the_board)
{
    EventState state = night();
    state.eventPlayerDispositions = {{"e1", "p1", domain::FutureDisposition::GO_AWAY}};
    const auto view = viewOf(state);
    const auto* onCourt = view.findCheckedIn("p1");
    const auto* waiting = view.findCheckedIn("p2");
    ASSERT_TRUE(onCourt && waiting);
    EXPECT_EQ(waiting->quickActions,
              (std::vector<PlayerAction>{
                  PlayerAction::PAIR, PlayerAction::MARK_AWAY, PlayerAction::LEAVE_EVENT}));
    EXPECT_EQ(onCourt->quickActions,
              (std::vector<PlayerAction>{PlayerAction::PAIR,
                                         PlayerAction::BREAK_AFTER_ROUND,
                                         PlayerAction::LEAVE_AFTER_ROUND}));
    // Going away after the round already: the details offer to stay or to leave instead.
    EXPECT_EQ(onCourt->actions,
              (std::vector<PlayerAction>{PlayerAction::STAY_AFTER_ROUND,
                                         PlayerAction::LEAVE_AFTER_ROUND}));
    // Who left is no longer on the board's lists.
    EXPECT_FALSE(view.findCheckedIn("p6"));
}

TEST(BoardView, players_are_sorted_into_waiting_playing_and_paused)
{
    const auto view = viewOf(night());
    // Longest waiting first, a missing instant counting as 0, ties by player id; p1 is on court.
    EXPECT_EQ(idsOf(view, view.available), (std::vector<std::string>{"p3", "p2", "p4"}));
    // p6 is listed because of the running game, despite having left. Court membership comes from
    // the games and not from attendance.
    EXPECT_EQ(idsOf(view, view.onCourt), (std::vector<std::string>{"p1", "p6"}));
    EXPECT_EQ(idsOf(view, view.paused), std::vector<std::string>{"p5"});

    // available is p3, p2, p4, so index 1 is Ben and index 2, used further down, is Dee.
    const PlayerView& ben = view.players[view.available[1]];
    EXPECT_EQ(ben.name, "Ben Test");
    EXPECT_EQ(ben.skillLevel, 4);
    EXPECT_EQ(ben.gamesPlayed, 2); // a finished and a cancelled game
    // The later of his two end instants, 2000 for the finished game and 2500 for the cancelled
    // one.
    EXPECT_EQ(ben.lastGameEndedAt, 2500);
    ASSERT_TRUE(ben.payment);
    EXPECT_EQ(ben.payment->status, domain::PaymentStatus::UNPAID);
    EXPECT_FALSE(view.players[view.available[2]].payment); // no payment record

    const auto& f = view.figures;
    // Checked in are p1 to p5. Waiting, playing and paused add up to 6, one more, because playing
    // also counts p6, who has left.
    EXPECT_EQ(f.checkedIn, 5);
    EXPECT_EQ(f.waiting, 3);
    EXPECT_EQ(f.playing, 2);
    EXPECT_EQ(f.paused, 1);
    EXPECT_EQ(f.left, 1);
    EXPECT_EQ(f.paid, 1);
    EXPECT_EQ(f.unpaid, 2);
    // p4, p5 and p6 have no record, so a player who has left is still counted here.
    EXPECT_EQ(f.unrecorded, 3);
    EXPECT_EQ(f.collectedMinor, 750);
    // The unpaid fees of p2 and p3: 750 + 500.
    EXPECT_EQ(f.outstandingMinor, 1250);
}

TEST(BoardView, recent_games_are_the_five_latest_ended_ones)
{
    EventState state = night();
    // Together with g1 and g2 this makes seven ended games, six of them at 2500. In id order those
    // are g2, x0, x1, x2, x3, x4, so the limit of five also cuts off x4.
    for (int i = 0; i < 5; ++i)
        state.games.push_back(
            ended(game("x" + std::to_string(i), "c1", GameStatus::FINISHED, {"p2"}, {"p3"}), 2500));
    const auto view = viewOf(state);
    ASSERT_EQ(view.recentGames.size(), 5u);
    // Equal end times go by game id; g1 (2000) is the oldest and drops out.
    EXPECT_EQ(view.recentGames[0].game.gameId, "g2");
    EXPECT_EQ(view.recentGames[0].status, GameStatus::CANCELLED);
    EXPECT_EQ(view.recentGames[1].game.gameId, "x0");
    EXPECT_EQ(view.recentGames[4].game.gameId, "x3");
    EXPECT_EQ(view.recentGames[0].courtName, "Court 2");
}

TEST(BoardView, totals_beyond_the_safe_range_are_not_shown)
{
    EventState state = night();
    // Each amount is 2^53 - 1 and acceptable alone, but their sum is beyond that limit while still
    // fitting in 64 bits. The figure is then left empty instead of showing a wrong total.
    state.payments = {{"e1", "p1", 9007199254740991, domain::PaymentStatus::PAID, 1},
                      {"e1", "p2", 9007199254740991, domain::PaymentStatus::PAID, 1}};
    EXPECT_FALSE(viewOf(state).figures.collectedMinor);
}

TEST(BoardView, countdown_rounds_up_and_never_wraps_minutes)
{
    EXPECT_EQ(countdownText(std::nullopt, 0), "--:--");
    // 61.2 seconds remain and round up to 62, shown as 01:02.
    EXPECT_EQ(countdownText(61'200, 0), "01:02");
    EXPECT_EQ(countdownText(4'500'000, 0), "75:00");
    EXPECT_EQ(countdownText(7'000, 0), "00:07");
    // A deadline already 4 seconds past is shown as zero, not as a negative time.
    EXPECT_EQ(countdownText(1'000, 5'000), "00:00");

    domain::RuntimeCheckpoint runtime;
    // Both deadlines are set throughout, so the result can differ only through the phase. PAUSED
    // yields none even though both instants are present.
    runtime.playingEndsAt = 10;
    runtime.nextRoundStartsAt = 20;
    runtime.phase = domain::RuntimePhase::ROUND_PLAYING;
    EXPECT_EQ(countdownDeadline(runtime), 10);
    runtime.phase = domain::RuntimePhase::CHANGEOVER;
    EXPECT_EQ(countdownDeadline(runtime), 20);
    runtime.phase = domain::RuntimePhase::PAUSED;
    EXPECT_FALSE(countdownDeadline(runtime));

    // The text changes at each whole second before the deadline, and not after it.
    EXPECT_EQ(nextCountdownTick(61'200, 0), 200);
    // At 200 exactly 61,000 ms remain. The tick for that moment has just happened, so the next one
    // is a full second later, not 200 again.
    EXPECT_EQ(nextCountdownTick(61'200, 200), 1'200);
    EXPECT_FALSE(nextCountdownTick(61'200, 61'200));
}
