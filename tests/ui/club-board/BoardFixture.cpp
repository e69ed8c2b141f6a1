/*
 * Builds in-memory club nights and stands in for the service behind the board. night() makes the
 * base state; playGame(), propose() and roundPlaying() add a game, a pending proposal and a round
 * clock to it, so night() has to come first, and session() wraps the result for the screen. The
 * facade's commands note the call, keep the arguments of interest and queue the callback until an
 * answer method takes the oldest one. No command changes the night, so a test that wants it to
 * move on builds a new session itself.
 */
#include "BoardFixture.h"

#include <QString>

namespace qv::test::board {
namespace {

// Both tables have thirty entries and night() reads them with the same index, modulo 30. The pairs
// therefore stay fixed, and p31 gets the same full name as p01. Changing the length of either
// table means changing that 30 too.
const char* const kFirst[] = {
    "Aroha", "Ben",    "Chloe",  "Dev",  "Emma",   "Finn", "Grace", "Hemi",  "Isla",   "Jack",
    "Kiri",  "Liam",   "Mia",    "Noah", "Olivia", "Pita", "Quinn", "Ruby",  "Sam",    "Tama",
    "Uma",   "Vikram", "Wiremu", "Xin",  "Yasmin", "Zoe",  "Anaru", "Bella", "Connor", "Daisy"};
const char* const kLast[] = {"Ngata",  "Walker", "Smith",    "Patel", "Wilson",   "Brown",
                             "Taylor", "Parata", "Thompson", "Li",    "Tane",     "Harris",
                             "Chen",   "Martin", "Clarke",   "Rangi", "Young",    "King",
                             "Wright", "Henare", "Singh",    "Kumar", "Te Whata", "Wang",
                             "Ali",    "Scott",  "Hohaia",   "Green", "Baker",    "Hall"};

} // namespace

std::string playerId(int number)
{
    // The width of two is a minimum: 7 gives p07, 12 gives p12 and 130 gives p130. Up to 99 the
    // ids sort as text in number order.
    return QStringLiteral("p%1").arg(number, 2, 10, QLatin1Char('0')).toStdString();
}

runtime::EventState night(int courts, int players)
{
    // Players count from 1 but are stored from index 0, so p10 is players[9], attendance[9] and
    // payments[9]. Tests index these three lists directly and rely on them running in step.
    runtime::EventState state;
    state.event.id = "event-1";
    state.event.name = "Thursday Club Night";
    state.event.status = domain::EventStatus::RUNNING;
    state.event.feeMinor = 800;
    state.event.configuration = domain::EventConfiguration::timerBased({600, 120, 60, true, true});
    state.revision = 5;
    domain::ClubEventSnapshot snapshot;
    // The snapshot repeats values already set on the event, such as the fee of 800. They are
    // separate copies, so a test that alters one leaves the other as it was.
    snapshot.eventId = state.event.id;
    snapshot.playingDurationSeconds = 600;
    snapshot.changeoverDurationSeconds = 60;
    snapshot.nextRoundPreparationLeadSeconds = 120;
    // Kept below the preparation lead of 120, the order that the settings drawer insists on when
    // it saves.
    snapshot.upcomingRoundLockLeadSeconds = 30;
    snapshot.autoStartNextRound = true;
    snapshot.defaultFeeMinor = 800;
    for (int c = 1; c <= courts; ++c) {
        // Court 3 has the id court-3, the label 3 and index 2 in eventCourts. playGame() and
        // propose() take that index, not the label.
        const std::string id = "court-" + std::to_string(c);
        state.courts.push_back({id, std::to_string(c), true, c, c});
        state.eventCourts.push_back({state.event.id, id, true});
        snapshot.enabledCourtIds.push_back(id);
    }
    state.clubEventSnapshot = snapshot;
    for (int p = 1; p <= players; ++p) {
        domain::Player player;
        player.id = playerId(p);
        player.firstName = kFirst[(p - 1) % 30];
        player.lastName = kLast[(p - 1) % 30];
        // Steps of seven modulo ten spread the skills over 1 to 10: p01 gets 8, p02 gets 5, p03
        // gets 2, and the pattern repeats after ten players.
        player.skillLevel = 1 + (p * 7) % 10;
        // Multiples of three are tested first, so p06 is UNSPECIFIED although it is even, while
        // p04 is MALE and p05 is FEMALE.
        player.gender = p % 3 == 0   ? domain::Gender::UNSPECIFIED
                        : p % 2 == 0 ? domain::Gender::MALE
                                     : domain::Gender::FEMALE;
        state.players.push_back(player);
        domain::Attendance attendance;
        attendance.eventId = state.event.id;
        attendance.playerId = player.id;
        // Check-ins lie one second apart, and availability starts at the same moment, so an
        // untouched night has its waiting order equal to its id order.
        attendance.checkedInAt = kStart + p * 1000;
        attendance.currentAvailableSince = attendance.checkedInAt;
        attendance.events.push_back(
            {domain::AttendanceEventType::CHECKED_IN, attendance.checkedInAt});
        state.attendance.push_back(attendance);
        state.payments.push_back(
            {state.event.id, player.id, 800, domain::PaymentStatus::UNPAID, std::nullopt});
    }
    // The checkpoint has to be there even before a round: roundPlaying() writes through
    // state.runtime without testing it.
    domain::RuntimeCheckpoint runtime;
    runtime.eventId = state.event.id;
    runtime.phase = domain::RuntimePhase::READY;
    runtime.revision = state.revision;
    state.runtime = runtime;
    return state;
}

void playGame(runtime::EventState& state,
              int court,
              const std::vector<std::string>& ids,
              std::int64_t startedAt)
{
    domain::Game game;
    // Numbered by the games already stored, so the first is game-1 and the next game-2.
    game.id = "game-" + std::to_string(state.games.size() + 1);
    game.eventId = state.event.id;
    // at() throws on an index beyond the night's courts, so a mistyped court fails the test
    // instead of reading outside the list.
    game.courtId = state.eventCourts.at(static_cast<std::size_t>(court)).courtId;
    // The first two ids play against the last two. Fewer than four throw; ids after the fourth are
    // ignored.
    game.teams = {{{ids.at(0), ids.at(1)}}, {{ids.at(2), ids.at(3)}}};
    game.status = domain::GameStatus::PLAYING;
    game.createdAt = startedAt;
    game.startedAt = startedAt;
    state.games.push_back(game);
}

void propose(runtime::EventState& state,
             const std::vector<std::pair<int, std::vector<std::string>>>& games)
{
    domain::ProposedRound round;
    round.eventId = state.event.id;
    for (const auto& [court, ids] : games)
        round.assignments.push_back({state.eventCourts.at(static_cast<std::size_t>(court)).courtId,
                                     domain::EventFormat::DOUBLES,
                                     {{{ids.at(0), ids.at(1)}}, {{ids.at(2), ids.at(3)}}}});
    // One proposal carries the whole round, so games for several courts go into a single call. A
    // second call replaces the first proposal rather than adding to it.
    domain::PendingProposal proposal;
    proposal.id = "proposal-1";
    proposal.eventId = state.event.id;
    proposal.proposal = round;
    state.pendingProposal = proposal;
}

void roundPlaying(runtime::EventState& state, std::int64_t round, std::int64_t playingEndsAt)
{
    state.runtime->phase = domain::RuntimePhase::ROUND_PLAYING;
    state.runtime->roundNumber = round;
    // 600'000 ms is the playing time of 600 seconds from night(). A round ending at kStart +
    // 3'900'000 thus started at kStart + 3'300'000.
    state.runtime->roundStartedAt = playingEndsAt - 600'000;
    state.runtime->playingEndsAt = playingEndsAt;
}

runtime::EventSessionState session(runtime::EventState state, runtime::ControlMode mode)
{
    runtime::EventSessionState result;
    result.status = runtime::SessionStatus::READY;
    result.mode = mode;
    // The event must be in place before describeBoard() is handed the session.
    result.openEvent = std::move(state);
    runtime::describeBoard(result);
    return result;
}

void FakeFacade::answer(Result<ui::board::CommandReport> result)
{
    // The callback is moved out and popped before it runs, because it may send the next command
    // and so push onto a queue while this one is being answered. A command must be waiting:
    // front() on an empty deque is undefined.
    auto done = std::move(pending.front());
    pending.pop_front();
    done(std::move(result));
}

void FakeFacade::answerVisitor(Result<ui::board::CheckedInVisitor> result)
{
    auto done = std::move(pendingVisitors.front());
    pendingVisitors.pop_front();
    done(std::move(result));
}

void FakeFacade::answerStart(Result<ui::board::RoundStart> result)
{
    auto done = std::move(pendingStarts.front());
    pendingStarts.pop_front();
    done(std::move(result));
}

void FakeFacade::record(const std::string& call,
                        const ui::board::EventRef& event,
                        Done<ui::board::CommandReport> done)
{
    // The call is noted before the callback is queued and nothing is answered here, so a test can
    // inspect the screen while the command is still under way.
    calls.push_back(call);
    lastEvent = event;
    pending.push_back(std::move(done));
}

void FakeFacade::listPlayers(Done<std::vector<domain::Player>> done)
{
    calls.push_back("listPlayers");
    // Answering inside the call means a dialog has its players as soon as it opens. With the flag
    // off, the callback waits in pendingLists, which both list methods share.
    if (answerListsAtOnce)
        done(players);
    else
        pendingLists.push_back(std::move(done));
}

void FakeFacade::listClubPlayers(Done<std::vector<domain::Player>> done)
{
    calls.push_back("listClubPlayers");
    if (answerListsAtOnce)
        done(players);
    else
        pendingLists.push_back(std::move(done));
}

void FakeFacade::checkIn(const ui::board::EventRef& event,
                         const std::string& id,
                         std::int64_t feeMinor,
                         Done<ui::board::CommandReport> done)
{
    // confirmPayment() writes the same field, so read it before another of these two calls is
    // made.
    lastAmount = feeMinor;
    record("checkIn " + id, event, std::move(done));
}

void FakeFacade::addAndCheckIn(const ui::board::EventRef& event,
                               const ui::board::NewVisitor& visitor,
                               Done<ui::board::CheckedInVisitor> done)
{
    // Visitors have an answer type of their own, so the callback goes to pendingVisitors and
    // answer() will not reach it.
    calls.push_back("addAndCheckIn " + visitor.firstName + " " + visitor.lastName);
    lastEvent = event;
    lastVisitor = visitor;
    pendingVisitors.push_back(std::move(done));
}

void FakeFacade::updateDetails(const ui::board::EventRef& event,
                               const domain::Player&,
                               const ui::board::PlayerDetailsChange& change,
                               Done<ui::board::UpdatedPlayer> done)
{
    // The player record that the change is based on is ignored. The change itself is kept whole in
    // lastChange for the test to read.
    calls.push_back("updateDetails " + change.playerId);
    lastEvent = event;
    lastChange = change;
    pendingDetails.push_back(std::move(done));
}

void FakeFacade::markAway(const ui::board::EventRef& event,
                          const std::string& id,
                          Done<ui::board::CommandReport> done)
{
    record("markAway " + id, event, std::move(done));
}

void FakeFacade::returnToWaiting(const ui::board::EventRef& event,
                                 const std::string& id,
                                 Done<ui::board::CommandReport> done)
{
    record("returnToWaiting " + id, event, std::move(done));
}

void FakeFacade::leaveEvent(const ui::board::EventRef& event,
                            const std::string& id,
                            Done<ui::board::CommandReport> done)
{
    record("leaveEvent " + id, event, std::move(done));
}

void FakeFacade::setFutureDisposition(const ui::board::EventRef& event,
                                      const std::string& id,
                                      domain::FutureDisposition disposition,
                                      Done<ui::board::CommandReport> done)
{
    // The disposition is written by its enum name, giving lines such as setFutureDisposition p03
    // LEAVE_EVENT.
    record("setFutureDisposition " + id + " " + std::string(domain::enumName(disposition)),
           event,
           std::move(done));
}

void FakeFacade::pairPlayers(const ui::board::EventRef& event,
                             const std::string& id,
                             const std::string& partnerId,
                             Done<ui::board::CommandReport> done)
{
    record("pairPlayers " + id + " " + partnerId, event, std::move(done));
}

void FakeFacade::removePairing(const ui::board::EventRef& event,
                               const std::string& pairingId,
                               Done<ui::board::CommandReport> done)
{
    record("removePairing " + pairingId, event, std::move(done));
}

void FakeFacade::confirmPayment(const ui::board::EventRef& event,
                                const std::string& id,
                                std::int64_t amountMinor,
                                Done<ui::board::CommandReport> done)
{
    lastAmount = amountMinor;
    record("confirmPayment " + id, event, std::move(done));
}

void FakeFacade::updateSettings(const ui::board::EventRef& event,
                                const runtime::LiveSettings& basedOn,
                                const runtime::LiveSettings& settings,
                                Done<ui::board::CommandReport> done)
{
    // Both sides are kept: the settings the form started from and the ones it wants, so a test can
    // tell an edited value from one carried over.
    lastBasedOn = basedOn;
    lastSettings = settings;
    record("updateSettings", event, std::move(done));
}

void FakeFacade::loadMatchingEmphasis(const ui::board::EventRef&,
                                      Done<matching::MatchingPolicy> done)
{
    // Answered at once and left out of calls, so opening the settings does not disturb a test that
    // compares the recorded commands.
    done(emphasis);
}

void FakeFacade::setMatchingEmphasis(const ui::board::EventRef&,
                                     matching::MatchingPolicy chosen,
                                     Done<void> done)
{
    calls.push_back("setMatchingEmphasis");
    // Stored before the answer, so a callback that loads the emphasis again would get the new
    // value.
    emphasis = chosen;
    done(Result<void>{});
}

void FakeFacade::pauseEvent(const ui::board::EventRef& event, Done<ui::board::CommandReport> done)
{
    record("pauseEvent", event, std::move(done));
}

void FakeFacade::resumeEvent(const ui::board::EventRef& event, Done<ui::board::CommandReport> done)
{
    record("resumeEvent", event, std::move(done));
}

void FakeFacade::pauseAutoStart(const ui::board::EventRef& event,
                                bool paused,
                                Done<ui::board::CommandReport> done)
{
    // The flag is folded into the text, so one string comparison checks both the command and its
    // direction.
    record(paused ? "pauseAutoStart on" : "pauseAutoStart off", event, std::move(done));
}

void FakeFacade::endEvent(const ui::board::EventRef& event, Done<ui::board::CommandReport> done)
{
    record("endEvent", event, std::move(done));
}

void FakeFacade::generateProposal(const ui::board::EventRef& event,
                                  Done<ui::board::CommandReport> done)
{
    record("generateProposal", event, std::move(done));
}

void FakeFacade::startRound(const ui::board::EventRef& event, Done<ui::board::RoundStart> done)
{
    calls.push_back("startRound");
    lastEvent = event;
    // Queued apart from the plain commands because its answer also says whether the round really
    // started.
    pendingStarts.push_back(std::move(done));
}

} // namespace qv::test::board
