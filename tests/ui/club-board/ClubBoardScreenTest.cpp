/*
 * Drives the real Club Board widgets against a fake clock, a hand-run scheduler and FakeFacade,
 * then checks words, enabled states and the calls that reached the facade. A typical test shapes a
 * night, gives it to Board, acts through press() and type(), and feeds back an answer to see where
 * the result is reported. The fake never applies a command, so the board moves to another night
 * when a test calls setSession(). Actions may rebuild widgets; both helpers therefore settle the
 * event queue, and widgets are looked up again after a change.
 */
#include "club-board/ClubBoardScreen.h"

#include "BoardFixture.h"
#include "club-board/BoardWidgets.h"
#include "club-board/CourtCard.h"
#include "platform/ManualScheduler.h"
#include "support/TextFit.h"
#include "support/UiTest.h"
#include "widgets/FormErrorArea.h"
#include "widgets/SideDrawer.h"
#include "widgets/Theme.h"
#include "widgets/Toast.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace qv;
using namespace qv::test::board;
using qv::ui::board::ClubBoardScreen;
using qv::ui::board::CommandReport;
namespace uit = qv::test::ui;

namespace {

// Lets rebuilt lists show their new rows and drop the old ones.
void settle()
{
    QApplication::processEvents();
    // processEvents() leaves deletions requested by deleteLater() in the queue here, so they are
    // sent by hand. Without this, findChildren() would still return rows that are on their way
    // out. The second pass runs the work that the deletions caused.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

bool press(QWidget* widget)
{
    // The result is kept before settling, because the press may rebuild the list that held the
    // widget. A caller should not use the pointer afterwards unless its owner stays alive.
    const bool clicked = uit::click(widget);
    settle();
    return clicked;
}

bool type(QWidget* widget, const QString& text)
{
    // Settling after the text goes in means that a filtered list or a newly enabled button can be
    // checked straight away.
    const bool typed = uit::typeText(widget, text);
    settle();
    return typed;
}

// One screen together with all it depends on. The clock stands at kStart + 3'600'000 and moves
// when a test moves it, so deadlines are written against that instant: + 300'000 leaves five
// minutes to play.
struct Board
{
    explicit Board(runtime::EventState state,
                   runtime::ControlMode mode = runtime::ControlMode::CONTROLLER)
        : clock(kStart + 3'600'000)
        , scheduler(clock)
        , screen(facade, clock, scheduler)
    {
        // Size and visibility come before the session, so the board is first filled at desk width;
        // tests of other sizes resize afterwards.
        screen.resize(1280, 844);
        screen.show();
        screen.setSession(session(std::move(state), mode));
        settle();
    }
    QWidget* row(int player) const
    {
        // Finds the row by object name, for example playerRow:p09, and afresh on each call, so it
        // follows rebuilt lists. The result is null when there is no such row, and a found row may
        // still be hidden.
        return screen.findChild<QWidget*>(QStringLiteral("playerRow:")
                                          + QString::fromStdString(playerId(player)));
    }
    QStringList notices() const
    {
        // Collects the messages of the toasts that exist under the screen, so tests ask whether a
        // message is among them rather than expecting it to stand alone.
        QStringList messages;
        for (auto* toast : screen.findChildren<qv::ui::Toast*>())
            messages << toast->message();
        return messages;
    }
    QString countdown() const
    {
        // The finder takes a non-const widget, hence the cast; the label is only read.
        return uit::textOf(
            uit::find(const_cast<ClubBoardScreen*>(&screen), QStringLiteral("Time remaining")));
    }

    // The order of these members matters. The screen receives references to the clock, the
    // scheduler and the facade, so it is declared last: built after them and destroyed before
    // them.
    platform::FakeClock clock;
    platform::ManualScheduler scheduler;
    FakeFacade facade;
    ClubBoardScreen screen;
};

template <class W = QWidget>
W* topLevel(const QString& key)
{
    return uit::find<W>(nullptr, key);
}

QDialog* openDialog(const char* objectName)
{
    // Visibility is part of the match, so a dialog that was closed but not yet deleted is passed
    // over. With none open the result is null, which callers check or hand to a guarded pointer.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && widget->objectName() == QLatin1String(objectName))
            return dialog;
    return nullptr;
}

// The board's dialogs delete themselves on close: a guarded pointer tells "closed" from "gone"
// without reading a deleted dialog.
bool closed(const QPointer<QDialog>& dialog)
{
    return !dialog || !dialog->isVisible();
}

void closeDialogs()
{
    // The qualified call to QDialog::done() skips overrides in the board's dialogs. Some of them
    // refuse to close while a command is unanswered, and a test that stops halfway would otherwise
    // leave its dialog to the next one.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->QDialog::done(QDialog::Rejected);
    QApplication::processEvents();
}

CommandReport committed(std::vector<std::string> warnings = {})
{
    // The figure 6 is one above the revision 5 that night() sets. Warnings describe a command that
    // went through with something left undone, which is different from an Error.
    return CommandReport{6, std::move(warnings)};
}

// Twelve players: p01-p04 on court 1, p05-p08 proposed for court 2, p09 and p10 waiting, p11 away,
// p12 gone home after paying $10.00; p02 paid tonight's $8.00.
runtime::EventState busyNight()
{
    // List positions are one below the player number throughout: attendance[9] is p10,
    // attendance[11] is p12 and payments[1] is p02.
    auto state = night(4, 12);
    playGame(state, 0, {playerId(1), playerId(2), playerId(3), playerId(4)}, kStart + 600'000);
    propose(state, {{1, {playerId(5), playerId(6), playerId(7), playerId(8)}}});
    // The clock stands at kStart + 3'600'000, so five minutes of round 2 remain.
    roundPlaying(state, 2, kStart + 3'600'000 + 300'000);
    // p09 checked in first but finished a game after p10 arrived: p10 has waited longer.
    domain::Game finished;
    // Finished at kStart + 500'000, this game puts p09 behind p10, who arrives at kStart +
    // 400'000. The attendance of p09 still says available since kStart + 9'000, so the order p10,
    // p09 comes out only if the end of the last game counts.
    finished.id = "game-old";
    finished.eventId = state.event.id;
    finished.courtId = "court-3";
    finished.teams = {{{playerId(9), playerId(5)}}, {{playerId(6), playerId(7)}}};
    finished.status = domain::GameStatus::FINISHED;
    finished.createdAt = kStart;
    finished.startedAt = kStart;
    finished.finishedAt = kStart + 500'000;
    state.games.push_back(finished);
    // Check-in, availability and the event log are moved together, as night() had set all three to
    // the same moment.
    state.attendance[9].checkedInAt = kStart + 400'000;
    state.attendance[9].currentAvailableSince = kStart + 400'000;
    state.attendance[9].events = {{domain::AttendanceEventType::CHECKED_IN, kStart + 400'000}};
    // A player who is away is not available, so the availability time is cleared along with the
    // status change. The pause at 20'000 follows the check-in at 11'000.
    state.attendance[10].status = domain::AttendanceStatus::PAUSED;
    state.attendance[10].currentAvailableSince.reset();
    state.attendance[10].events.push_back({domain::AttendanceEventType::PAUSED, kStart + 20'000});
    // The times of p12 run in order: checked in at 12'000, paid at 25'000 and left at 30'000 after
    // kStart.
    state.attendance[11].status = domain::AttendanceStatus::LEFT;
    state.attendance[11].currentAvailableSince.reset();
    state.attendance[11].events.push_back({domain::AttendanceEventType::LEFT, kStart + 30'000});
    // The amount differs from the fee of 800 on purpose of the totals: 1000 here and 800 from p02
    // make the $18.00 that the summary shows.
    state.payments[11] = {
        state.event.id, playerId(12), 1000, domain::PaymentStatus::PAID, kStart + 25'000};
    state.payments[1] = {
        state.event.id, playerId(2), 800, domain::PaymentStatus::PAID, kStart + 5'000};
    return state;
}

} // namespace

// Each private slot is a test, apart from initTestCase(), cleanup() and the slots ending in _data,
// which supply rows to the test of the same name. Every test builds its own Board, so no night or
// queue is carried from one to the next.
class ClubBoardScreenTest final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so that sizes, fonts and colours are in place before the first
    // widget is built.
    void initTestCase() { qv::ui::theme::apply(*qApp); }
    // Runs after each test and each data row, including failed ones. A dialog left open would
    // otherwise be found by the next openDialog() call.
    void cleanup() { closeDialogs(); }

    void tabsListPlayersInWaitingOrderWithTheirMarkers()
    {
        Board board(busyNight());
        const auto& view = board.screen.view();
        // The view's lists hold positions in view.players, not players, so they are turned into
        // ids to make a failure readable.
        auto ids = [&](runtime::PlayerList list) {
            QStringList result;
            for (std::size_t i : view.list(list))
                result << QString::fromStdString(view.players[i].id);
            return result;
        };
        // p10 comes first in spite of the higher number, because p09 went back to waiting 100
        // seconds later.
        QCOMPARE(ids(runtime::PlayerList::WAITING), (QStringList{"p10", "p09"}));
        QCOMPARE(ids(runtime::PlayerList::PLAYING), (QStringList{"p01", "p02", "p03", "p04"}));
        QCOMPARE(ids(runtime::PlayerList::NEXT_UP), (QStringList{"p05", "p06", "p07", "p08"}));
        QCOMPARE(ids(runtime::PlayerList::AWAY), (QStringList{"p11"}));
        // Twelve players came and p12 has left, so eleven remain; p11 is away but still counted.
        QCOMPARE(ids(runtime::PlayerList::ALL).size(), 11);

        // The tab positions used in these tests are 0 for waiting, 1 for playing, 2 for next up, 3
        // for away and 4 for everyone.
        auto* tabs = board.screen.findChild<QTabBar*>();
        QCOMPARE(tabs->tabText(0), QStringLiteral("Waiting 2"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Next Up 4"));
        // The collected total counts the player who left; the unpaid count does not.
        QCOMPARE(uit::textOf(board.screen.findChild<QLabel*>(QStringLiteral("boardSummary"))),
                 QStringLiteral("11 checked in · 4 playing · 2 waiting · 4 next up · 10 unpaid · "
                                "$18.00 collected"));

        // Players on court who are not in the next round sit out next, said in words.
        tabs->setCurrentIndex(1);
        settle();
        // p01 is playing on court 1 but is not among p05 to p08, who are proposed for the next
        // round.
        QV_FIND(sitsOut, QLabel, board.row(1), QStringLiteral("Sits out next"));
        QVERIFY(uit::isShown(sitsOut));
        QV_CHECK(uit::find<QToolButton>(board.row(1), QStringLiteral("Take Break After This Round"))
                 != nullptr);
        QCOMPARE(
            uit::find<QToolButton>(board.row(2), QStringLiteral("Payment for Ben Walker: paid"))
                ->toolTip()
                .contains(QStringLiteral("Paid · $8.00")),
            true);

        // The same player is checked on two tabs: the away list offers the way back, while the
        // list of everyone needs a chip to say where p11 is.
        tabs->setCurrentIndex(3);
        settle();
        QV_CHECK(uit::find<QToolButton>(board.row(11), QStringLiteral("Return to Waiting"))
                 != nullptr);
        tabs->setCurrentIndex(4);
        settle();
        QV_FIND(awayChip, QLabel, board.row(11), QStringLiteral("Away"));
        QVERIFY(uit::isShown(awayChip));
    }

    void countdownTicksOnTheWholeSecondsOfTheStoredDeadline()
    {
        auto state = night(2, 4);
        // The same instant as Board's clock, so the offsets below are the time left on the screen.
        const std::int64_t now = kStart + 3'600'000;
        roundPlaying(state, 1, now + 61'200);
        Board board(state);
        // 61.2 seconds are left, and part of a second counts as a whole one: 62 seconds, shown as
        // 01:02.
        QCOMPARE(board.countdown(), QStringLiteral("01:02"));
        // One timer, aimed at the moment the text changes, not a free-running interval.
        QCOMPARE(board.scheduler.pendingCount(), std::size_t{1});
        // The text changes when exactly 61'000 ms remain, and 61'200 less 61'000 is 200 ms from
        // now. After that the changes come a full second apart.
        QCOMPARE(board.scheduler.nextInstantMs(), now + 200);
        board.scheduler.advanceTo(now + 200);
        QCOMPARE(board.countdown(), QStringLiteral("01:01"));
        QCOMPARE(board.scheduler.nextInstantMs(), now + 1'200);
        // A late timer (a sleeping computer) catches up with the clock at once.
        board.clock.setNowMs(now + 30'700);
        board.scheduler.runDue();
        // At now + 30'700 there are 30'500 ms left, which rounds up to 31 seconds. The next change
        // is due at 30'000 left, so at now + 31'200.
        QCOMPARE(board.countdown(), QStringLiteral("00:31"));
        QCOMPARE(board.scheduler.nextInstantMs(), now + 31'200);
        // This is 8.8 seconds past the deadline. The display stops at zero instead of going
        // negative, and no timer is left running.
        board.scheduler.advanceTo(now + 70'000);
        QCOMPARE(board.countdown(), QStringLiteral("00:00"));
        QCOMPARE(board.scheduler.pendingCount(), std::size_t{0});

        // Board took a copy of the state, so it can be altered here and sent in as a new session.
        // The old deadline is still stored, yet a paused event shows no time and needs no timer.
        state.runtime->phase = domain::RuntimePhase::PAUSED;
        state.runtime->pausedFromPhase = domain::RuntimePhase::ROUND_PLAYING;
        board.screen.setSession(session(state));
        QCOMPARE(board.countdown(), QStringLiteral("--:--"));
        QCOMPARE(board.scheduler.pendingCount(), std::size_t{0});
    }

    void roundStatusNamesThePhaseAndTheAutomaticStart_data()
    {
        // The phase travels through the table as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<bool>("autoPaused");
        QTest::addColumn<QString>("expected");
        // Automatic start is the normal case and adds no words. Only a manual start or a held
        // automatic start is spelled out after the phase.
        QTest::newRow("ready") << int(domain::RuntimePhase::READY) << true << false
                               << QStringLiteral("Round 3 · Ready");
        QTest::newRow("manual") << int(domain::RuntimePhase::ROUND_PLAYING) << false << false
                                << QStringLiteral("Round 3 · Playing · Manual start");
        QTest::newRow("held start") << int(domain::RuntimePhase::CHANGEOVER) << true << true
                                    << QStringLiteral("Round 3 · Changeover · Auto start paused");
        // Automatic start is held in this row too, but a paused event says just that: the suffix
        // would add nothing while the whole night stands still.
        QTest::newRow("paused") << int(domain::RuntimePhase::PAUSED) << true << true
                                << QStringLiteral("Round 3 · Paused");
        QTest::newRow("hold") << int(domain::RuntimePhase::HOLD) << true << false
                              << QStringLiteral("Round 3 · Needs attention");
    }
    void roundStatusNamesThePhaseAndTheAutomaticStart()
    {
        QFETCH(int, phase);
        QFETCH(bool, autoStart);
        QFETCH(bool, autoPaused);
        QFETCH(QString, expected);
        // No screen is needed here. The text is made from the board view alone, so the state is
        // turned into a view directly.
        auto state = night(2, 4);
        state.runtime->phase = static_cast<domain::RuntimePhase>(phase);
        state.runtime->roundNumber = 3;
        state.runtime->autoStartPaused = autoPaused;
        // The automatic start setting comes from the snapshot, while its temporary hold is kept in
        // the runtime checkpoint above.
        state.clubEventSnapshot->autoStartNextRound = autoStart;
        const auto view = runtime::buildBoardView(state, std::nullopt, runtime::Held::NO);
        QCOMPARE(ui::board::roundStatusText(view), expected);
    }

    void observingWindowCannotChangeTheNight()
    {
        // The same night as in the other tests, so any difference in what is enabled comes from
        // the OBSERVER mode.
        Board board(busyNight(), runtime::ControlMode::OBSERVER);
        QVERIFY(!uit::find<QPushButton>(&board.screen, QStringLiteral("+ Check In"))->isEnabled());
        QVERIFY(!uit::find<QPushButton>(&board.screen, QStringLiteral("End Event"))->isEnabled());
        QVERIFY(!uit::find<QPushButton>(&board.screen, QStringLiteral("Pause Event"))->isEnabled());
        auto* away = uit::find<QToolButton>(board.row(9), QStringLiteral("Mark Away"));
        auto* payment = uit::find<QToolButton>(board.row(9),
                                               QStringLiteral("Payment for Isla Thompson: unpaid"));
        // Both lookups are checked before use, because a missing button would otherwise crash the
        // test instead of failing it.
        QVERIFY(away && payment);
        QVERIFY(!away->isEnabled());
        QVERIFY(!payment->isEnabled());
        // The outcome of the press is ignored, since the button is disabled. What counts is that
        // calls is still empty, which also shows that opening the board sends nothing by itself.
        press(away);
        QVERIFY(board.facade.calls.empty());
        QVERIFY(uit::textOf(board.screen.findChild<QLabel*>(QStringLiteral("boardNotice")))
                    .contains(QStringLiteral("read-only")));
        // Looking is still allowed.
        QVERIFY(uit::find<QPushButton>(&board.screen, QStringLiteral("Club Players"))->isEnabled());
    }

    void courtCardsSayTheirStateAndGuardTheLastCourt()
    {
        // Court 1 has a game under way, court 2 has just the proposal, and court 3 has a finished
        // game, which must not keep it from being free.
        auto state = busyNight();
        Board board(state);
        auto cards = board.screen.findChildren<ui::board::CourtCard*>();
        QCOMPARE(cards.size(), 4);
        QV_FIND(court1, QWidget, &board.screen, QStringLiteral("Court 1"));
        QV_FIND(court2, QWidget, &board.screen, QStringLiteral("Court 2"));
        QV_FIND(court3, QWidget, &board.screen, QStringLiteral("Court 3"));
        QCOMPARE(uit::textOf(court1->findChild<QPushButton*>(QStringLiteral("courtState"))),
                 QStringLiteral("PLAYING"));
        QCOMPARE(uit::textOf(court1->findChild<QLabel*>(QStringLiteral("courtStatus"))),
                 QStringLiteral("Playing now"));
        QCOMPARE(uit::textOf(court2->findChild<QLabel*>(QStringLiteral("courtStatus"))),
                 QStringLiteral("Up next"));
        QCOMPARE(uit::textOf(court3->findChild<QLabel*>(QStringLiteral("courtStatus"))),
                 QStringLiteral("Available for play"));
        // Courts in use cannot be taken out; a free one can.
        QVERIFY(!court1->findChild<QPushButton*>(QStringLiteral("courtState"))->isEnabled());
        QVERIFY(!court2->findChild<QPushButton*>(QStringLiteral("courtState"))->isEnabled());
        QV_FIND(disable3, QPushButton, &board.screen, QStringLiteral("Disable court 3"));
        QV_CHECK(press(disable3));
        QCOMPARE(board.facade.calls, (std::vector<std::string>{"updateSettings"}));
        // The whole list of enabled courts is sent, not the one change, so the three others must
        // still be in it and in order.
        QCOMPARE(board.facade.lastSettings.enabledCourtIds,
                 (std::vector<std::string>{"court-1", "court-2", "court-4"}));
        // The notice appears after the answer, not after the press, so that it reports something
        // that has happened.
        board.facade.answer(committed());
        settle();
        QVERIFY(board.notices().contains(QStringLiteral("Court 3 disabled.")));

        // With one enabled court left, its chip is no button.
        auto lonely = night(2, 4);
        // Court 2 is switched off, which makes court 1 the last one in use. Court 2 must still
        // offer to be enabled, or there would be no way back from one court.
        lonely.eventCourts[1].enabled = false;
        board.screen.setSession(session(lonely));
        settle();
        QV_FIND(only, QWidget, &board.screen, QStringLiteral("Court 1"));
        QVERIFY(!only->findChild<QPushButton*>(QStringLiteral("courtState"))->isEnabled());
        QV_FIND(enable2, QPushButton, &board.screen, QStringLiteral("Enable court 2"));
        QVERIFY(enable2->isEnabled());
    }

    // The names drawn on a court are the proposed game's once there is one; the words over them
    // must say so, and what still plays there is named under the drawing.
    void courtCardWordsMatchTheNamesOnCourt_data()
    {
        // Each row picks one card of the same five-court night. An empty playingNow means that the
        // line must be missing or hidden.
        QTest::addColumn<QString>("court");
        QTest::addColumn<QString>("stateChip");
        QTest::addColumn<QString>("statusChip");
        QTest::addColumn<QString>("playingNow");
        // The two chips speak of different games here: the state is that of the game being played,
        // while the status belongs to the proposed names drawn on the court.
        QTest::newRow("playing and proposed")
            << QStringLiteral("Court 1") << QStringLiteral("PLAYING") << QStringLiteral("Up next")
            << QStringLiteral("Playing now: Aroha Ngata / Ben Walker vs Chloe Smith / Dev Patel");
        QTest::newRow("proposed only") << QStringLiteral("Court 2") << QStringLiteral("READY")
                                       << QStringLiteral("Up next") << QString();
        QTest::newRow("playing only") << QStringLiteral("Court 3") << QStringLiteral("PLAYING")
                                      << QStringLiteral("Playing now") << QString();
        QTest::newRow("free") << QStringLiteral("Court 4") << QStringLiteral("AVAILABLE")
                              << QStringLiteral("Available for play") << QString();
        QTest::newRow("disabled") << QStringLiteral("Court 5") << QStringLiteral("DISABLED")
                                  << QStringLiteral("Unavailable") << QString();
    }

    void courtCardWordsMatchTheNamesOnCourt()
    {
        QFETCH(QString, court);
        QFETCH(QString, stateChip);
        QFETCH(QString, statusChip);
        QFETCH(QString, playingNow);
        // Sixteen players fill four games: p01 to p04 play on court 1 and p13 to p16 on court 3,
        // while p05 to p08 are next on court 1 and p09 to p12 on court 2. Court 4 stays free.
        auto state = night(5, 16);
        playGame(state, 0, {playerId(1), playerId(2), playerId(3), playerId(4)}, kStart + 600'000);
        playGame(
            state, 2, {playerId(13), playerId(14), playerId(15), playerId(16)}, kStart + 600'000);
        propose(state,
                {{0, {playerId(5), playerId(6), playerId(7), playerId(8)}},
                 {1, {playerId(9), playerId(10), playerId(11), playerId(12)}}});
        roundPlaying(state, 2, kStart + 3'600'000 + 300'000);
        // Index 4 is court 5, the one card in this night that is switched off.
        state.eventCourts[4].enabled = false;
        Board board(state);
        QV_FIND(card, QWidget, &board.screen, court);
        QCOMPARE(uit::textOf(card->findChild<QPushButton*>(QStringLiteral("courtState"))),
                 stateChip);
        QCOMPARE(uit::textOf(card->findChild<QLabel*>(QStringLiteral("courtStatus"))), statusChip);
        auto* line = card->findChild<QLabel*>(QStringLiteral("playingNow"));
        // A label that exists but is hidden counts as no text, so the card is free to keep the
        // line and just hide it.
        QCOMPARE(line && !line->isHidden() ? uit::textOf(line) : QString(), playingNow);
        // Five courts make narrow cards: "Up next" is still shown over the next game's names.
        bool upNextShown = false;
        for (auto* label : card->findChildren<QLabel*>())
            upNextShown =
                upNextShown
                || (label->isVisibleTo(card) && uit::textOf(label) == QStringLiteral("Up next"));
        // Checked in both directions: cards without a proposed game must not show the words
        // anywhere. Visibility is measured up to the card, so the state of the window around it
        // does not matter.
        QCOMPARE(upNextShown, statusChip == QStringLiteral("Up next"));
    }

    void loadingMissingAndEndedNights()
    {
        // The board starts with a normal night, so each step also shows that the new state takes
        // the place of an earlier one.
        Board board(night(1, 2));
        // Neither this session nor the missing one carries an open event; the screen has to cope
        // with the status alone.
        runtime::EventSessionState loading;
        loading.status = runtime::SessionStatus::LOADING;
        board.screen.setSession(loading);
        settle();
        QV_CHECK(uit::find(&board.screen, QStringLiteral("Loading Club Event…")) != nullptr);

        runtime::EventSessionState missing;
        missing.status = runtime::SessionStatus::NOT_FOUND;
        board.screen.setSession(missing);
        settle();
        // The screen only asks to go home by a signal, since moving between screens is not its own
        // task. The spy has to exist before the press, as it does not see earlier signals.
        QSignalSpy home(&board.screen, &ClubBoardScreen::returnHomeRequested);
        QV_CHECK(uit::find(&board.screen, QStringLiteral("Club Event not found.")) != nullptr);
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("Return Home"))));
        QCOMPARE(home.count(), 1);

        auto ended = night(1, 2);
        // An ended night is a session in READY with its event FINISHED, so the board must look at
        // both and not just at the session status.
        ended.event.status = domain::EventStatus::FINISHED;
        board.screen.setSession(session(ended));
        settle();
        QSignalSpy summary(&board.screen, &ClubBoardScreen::viewSummaryRequested);
        QV_CHECK(uit::find(&board.screen, QStringLiteral("This Club Event has ended.")) != nullptr);
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("View Summary"))));
        QCOMPARE(summary.count(), 1);
    }

    void narrowWindowShowsOneSectionAtATime()
    {
        Board board(busyNight());
        // At 640 wide the sections no longer fit side by side, and a bar to choose between them
        // appears. The courts are the section shown first.
        board.screen.resize(640, 800);
        QApplication::processEvents();
        QV_FIND(bar, QWidget, &board.screen, QStringLiteral("Mobile Club Board sections"));
        QVERIFY(uit::isShown(bar));
        QV_FIND(courts, QWidget, &board.screen, QStringLiteral("Court 1"));
        QVERIFY(uit::isShown(courts));
        // The row exists but is hidden, so isShown() is the right question; merely finding the row
        // would prove nothing.
        QVERIFY(!uit::isShown(board.row(9)));
        QV_CHECK(press(uit::find<QPushButton>(bar, QStringLiteral("Waiting"))));
        QVERIFY(uit::isShown(board.row(9)));
        // The court is looked up again because the change of section settles the event queue,
        // which may drop older widgets.
        QVERIFY(!uit::isShown(uit::find(&board.screen, QStringLiteral("Court 1"))));
        QV_CHECK(press(uit::find<QPushButton>(bar, QStringLiteral("CONTROLS"))));
        QVERIFY(uit::isShown(uit::find(&board.screen, QStringLiteral("Event controls"))));
        uit::grab(&board.screen, QStringLiteral("club-board-narrow"));
    }

    void rowActionsReportRefusalsAndWarnings()
    {
        Board board(busyNight());
        QV_CHECK(press(uit::find<QToolButton>(board.row(9), QStringLiteral("Mark Away"))));
        // Isla Thompson is row 9, so the command must carry the id p09.
        QCOMPARE(board.facade.calls.back(), std::string("markAway p09"));
        // The command names the revision that the board was showing, 5 from night(), so that a
        // change made elsewhere in the meantime can be refused as stale.
        QCOMPARE(board.facade.lastEvent.expectedRevision, std::int64_t{5});
        board.facade.answer(
            Error::of(ErrorCode::STALE_REVISION, "The Event revision has changed."));
        settle();
        QVERIFY(board.notices().contains(QStringLiteral("The Event revision has changed.")));

        // The player left, but the pairing could not be ended: the operator is told.
        QV_CHECK(press(uit::find<QToolButton>(board.row(9), QStringLiteral("Leave Event"))));
        board.facade.answer(committed(
            {"Isla Thompson left, but the pairing Isla Thompson + Jack Li could not be ended."}));
        settle();
        QVERIFY(board.notices().contains(QStringLiteral(
            "Isla Thompson left, but the pairing Isla Thompson + Jack Li could not be ended.")));

        // p03 is on court and therefore listed on the playing tab. Leaving is put off until the
        // round ends, so the command sets a future disposition instead of sending leaveEvent.
        auto* tabs = board.screen.findChild<QTabBar*>();
        tabs->setCurrentIndex(1);
        settle();
        QV_CHECK(
            press(uit::find<QToolButton>(board.row(3), QStringLiteral("Leave After This Round"))));
        QCOMPARE(board.facade.calls.back(), std::string("setFutureDisposition p03 LEAVE_EVENT"));
    }

    void checkInListPagesAndShowsCheckedInMatchesOnlyWhileSearching()
    {
        Board board(busyNight());
        // The names repeat every thirty players, which does not matter here, since the list tells
        // players apart by id.
        auto club = night(1, 130).players;
        club.resize(130);
        // The ids are replaced because p01 to p12 are part of tonight's event, and keeping them
        // would make twelve of these players count as checked in.
        for (int i = 0; i < 130; ++i)
            club[static_cast<std::size_t>(i)].id = "club-" + std::to_string(i);
        club[0].id = playerId(1); // checked in tonight
        // The second player with a known id is added at the end, making 131 in all. Taking away
        // p01 and p02 leaves the 129 that the list pages through.
        club.push_back(night(1, 2).players[1]);
        club.back().id = playerId(2);
        // Has to be set before the dialog opens, since the fake answers the list call at once.
        board.facade.players = club;
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("+ Check In"))));
        QDialog* dialog = openDialog("checkInDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Check In Player"));
        // 129 who are not checked in: 60, then 60 more, then the last 9.
        QV_FIND(more, QPushButton, dialog, QStringLiteral("Show more players (69 remaining)"));
        // The first page has 60 rows, and 129 less 60 gives the 69 named on the button.
        QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("checkInRow")).size(), 60);
        QV_CHECK(press(more));
        QV_FIND(more2, QPushButton, dialog, QStringLiteral("Show more players (9 remaining)"));
        QV_CHECK(press(more2));
        QApplication::processEvents();
        // With all rows shown the button has to go rather than offer zero more.
        QVERIFY(!uit::find<QPushButton>(dialog, QStringLiteral("Show more players (0 remaining)")));

        // The name occurs five times among these players, and the first of them is p01, who is
        // here tonight. Searching brings that player up with a label, so the operator sees why
        // there is nothing to press.
        QV_CHECK(
            type(uit::find(dialog, QStringLiteral("Search players")), QStringLiteral("Aroha")));
        QApplication::processEvents();
        QV_FIND(already, QLabel, dialog, QStringLiteral("Already checked in"));
        QVERIFY(uit::isShown(already));
        QV_CHECK(type(uit::find(dialog, QStringLiteral("Search players")), QString()));
        QApplication::processEvents();
        // Either result is fine once the search is empty: the label may be gone or merely hidden.
        QVERIFY(!uit::find<QLabel>(dialog, QStringLiteral("Already checked in"))
                || !uit::isShown(uit::find<QLabel>(dialog, QStringLiteral("Already checked in"))));
    }

    void checkInSendsOnceAndACommittedCheckInClosesEvenWithAWarning()
    {
        Board board(busyNight());
        // Fourteen club players against tonight's twelve leave p13 and p14 to be checked in.
        board.facade.players = night(1, 14).players;
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("+ Check In"))));
        QPointer<QDialog> dialog = openDialog("checkInDialog");
        QV_FIND(checkIn13, QPushButton, dialog, QStringLiteral("Check In Mia Chen"));
        QV_CHECK(press(checkIn13));
        QCOMPARE(board.facade.calls.back(), std::string("checkIn p13"));
        // The amount is the event's fee in minor units: nobody typed it, so it has to come from
        // the night.
        QCOMPARE(board.facade.lastAmount, std::int64_t{800});
        QV_CHECK(uit::find(dialog, QStringLiteral("Checking in Mia Chen…")) != nullptr);
        // Every row waits; a second click sends nothing and the dialog stays open.
        QV_FIND(checkIn14, QPushButton, dialog, QStringLiteral("Check In Noah Martin"));
        QVERIFY(!checkIn14->isEnabled());
        // Closing now would lose the answer to a check-in that may already have happened, so the
        // dialog ignores the request while a command is waiting.
        dialog->reject();
        QVERIFY(dialog->isVisible());
        QCOMPARE(board.facade.pending.size(), std::size_t{1});

        // A refusal keeps the dialog open with the reason inside it, where the operator can try
        // again.
        board.facade.answer(
            Error::of(ErrorCode::EVENT_NOT_RUNNING, "Attendance requires a running Event."));
        settle();
        QCOMPARE(dialog->findChild<qv::ui::FormErrorArea*>()->message(),
                 QStringLiteral("Attendance requires a running Event."));
        QVERIFY(dialog->isVisible());

        // The button is looked up again instead of reusing the earlier pointer, as the rows may
        // have been rebuilt after the refusal.
        QV_CHECK(press(uit::find<QPushButton>(dialog, QStringLiteral("Check In Mia Chen"))));
        // A report with a warning still means that the player is checked in. The dialog must
        // close, since a retry would be a second check-in, and the warning goes to a notice that
        // outlives it.
        board.facade.answer(committed(
            {"Player checked in, but the next round was not refilled: Matching is unavailable."}));
        settle();
        QTRY_VERIFY(closed(dialog));
        QVERIFY(board.notices().contains(QStringLiteral(
            "Player checked in, but the next round was not refilled: Matching is unavailable.")));
    }

    void newVisitorFormChecksItsFieldsAndSendsCents_data()
    {
        QTest::addColumn<QString>("fee");
        // A value of -1 marks a text that must be refused. Since 0 is a valid fee, it could not
        // serve as that mark.
        QTest::addColumn<qlonglong>("cents");
        // The accepted texts have no needless leading zero and at most two decimals. One decimal
        // counts as tens of cents, so 0.5 becomes 50.
        QTest::newRow("leading zero") << QStringLiteral("05.00") << qlonglong(-1);
        QTest::newRow("three decimals") << QStringLiteral("12.345") << qlonglong(-1);
        QTest::newRow("negative") << QStringLiteral("-1") << qlonglong(-1);
        QTest::newRow("zero") << QStringLiteral("0") << qlonglong(0);
        QTest::newRow("half") << QStringLiteral("0.5") << qlonglong(50);
        QTest::newRow("dollars and cents") << QStringLiteral("12.50") << qlonglong(1250);
    }
    void newVisitorFormChecksItsFieldsAndSendsCents()
    {
        QFETCH(QString, fee);
        QFETCH(qlonglong, cents);
        Board board(busyNight());
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("+ Check In"))));
        QPointer<QDialog> dialog = openDialog("checkInDialog");
        QV_CHECK(press(uit::find<QPushButton>(dialog, QStringLiteral("+ New Player"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add and Check In Player"));
        // The form starts with the night's fee, 800 minor units shown as dollars.
        QCOMPARE(uit::textOf(uit::find(dialog, QStringLiteral("Tonight's fee (NZD)"))),
                 QStringLiteral("8.00"));
        // The blanks around the name are deliberate: the recorded call further down has the name
        // without them.
        QV_CHECK(type(uit::find(dialog, QStringLiteral("First name")), QStringLiteral("  Tui ")));
        QV_CHECK(type(uit::find(dialog, QStringLiteral("Last name")), QStringLiteral("Kereama")));
        QV_CHECK(type(uit::find(dialog, QStringLiteral("Tonight's fee (NZD)")), fee));
        QV_CHECK(press(uit::find<QPushButton>(dialog, QStringLiteral("Add & Check In"))));
        if (cents < 0) {
            QCOMPARE(dialog->findChild<qv::ui::FormErrorArea*>()->message(),
                     QStringLiteral("Enter required names, skill 1–10, and a non-negative fee with "
                                    "at most two decimals."));
            // A refused fee must stop in the form, so nothing is waiting at the facade. The rest
            // of the test concerns accepted fees.
            QVERIFY(board.facade.pendingVisitors.empty());
            return;
        }
        QCOMPARE(board.facade.calls.back(), std::string("addAndCheckIn Tui Kereama"));
        QCOMPARE(board.facade.lastVisitor.paymentAmountMinor, static_cast<std::int64_t>(cents));
        // The test leaves the skill field alone, so 5 is the value that the form proposes.
        QCOMPARE(board.facade.lastVisitor.skillLevel, 5);
        // While the visitor is being added nothing can send them a second time.
        QVERIFY(!uit::find<QPushButton>(dialog, QStringLiteral("Adding…"))->isEnabled());
        QVERIFY(!uit::find<QPushButton>(dialog, QStringLiteral("Back"))->isEnabled());
        // The visitor exists once this answer arrives, so the dialog closes in spite of the
        // warning; staying open would invite adding the same person twice.
        board.facade.answerVisitor(ui::board::CheckedInVisitor{
            committed({"Player checked in, but the next round was not refilled: x"}), {}});
        settle();
        QTRY_VERIFY(closed(dialog));
        QCOMPARE(board.facade.calls.size(), std::size_t{2}); // listPlayers, then one add
    }

    void liveSettingsWorkInUnitsAndReportARefusalAfterClosing()
    {
        Board board(busyNight());
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("Event settings"))));
        // A guarded pointer, since the drawer may be deleted after it closes and is still asked
        // about later on.
        QPointer<qv::ui::SideDrawer> drawer =
            board.screen.findChild<qv::ui::SideDrawer*>(QStringLiteral("liveEventSettingsDrawer"));
        QVERIFY(drawer && drawer->isOpen());
        QV_CHECK(uit::find(drawer, QStringLiteral("Playing duration (minutes)")) != nullptr);
        auto* playing = uit::find<QLineEdit>(drawer, QStringLiteral("Playing duration (minutes)"));
        // 600 seconds are shown as 10 minutes. The unit is part of the field's label, which is why
        // the labels are used to find the fields.
        QCOMPARE(playing->text(), QStringLiteral("10"));
        QV_CHECK(type(playing, QStringLiteral("1.25")));
        // Leaving the field keeps 75 seconds as 1.25 minutes.
        uit::find<QLineEdit>(drawer, QStringLiteral("Changeover (seconds)"))->setFocus();
        QApplication::processEvents();
        // The value must survive the change of focus unrounded: 1.25 minutes is exactly 75
        // seconds.
        QCOMPARE(playing->text(), QStringLiteral("1.25"));
        QV_CHECK(uit::find(drawer, QStringLiteral("Changeover (seconds)")) != nullptr);

        // The lock lead must stay below the preparation lead: refused in the drawer, which stays
        // open.
        QV_CHECK(
            type(uit::find(drawer, QStringLiteral("Lock lead (seconds)")), QStringLiteral("200")));
        // 200 seconds is more than the preparation lead of 120, so the form refuses it before
        // anything reaches the facade.
        QV_CHECK(press(uit::find<QPushButton>(drawer, QStringLiteral("Save settings"))));
        QVERIFY(drawer->isOpen());
        QVERIFY(board.facade.pending.empty());
        QVERIFY(drawer->findChild<qv::ui::FormErrorArea*>()->message().startsWith(
            QStringLiteral("Lock lead must be")));

        QVERIFY(uit::find(
            drawer, QStringLiteral("Lock lead (minutes)"))); // 200 seconds now read in minutes
        // A quarter of a minute is 15 seconds and half a minute is 30, so the lock lead is below
        // the preparation lead again and the form can be saved.
        QV_CHECK(
            type(uit::find(drawer, QStringLiteral("Lock lead (minutes)")), QStringLiteral("0.25")));
        QV_CHECK(type(uit::find(drawer, QStringLiteral("Preparation lead (minutes)")),
                      QStringLiteral("0.5")));
        QV_CHECK(type(playing, QStringLiteral("12")));
        // Every court off: nothing to save.
        for (auto* box : drawer->findChildren<QCheckBox*>())
            if (box->text() != QStringLiteral("Auto-start next round"))
                box->setChecked(false);
        // At least one court has to stay on. The button itself is disabled in this case, unlike
        // the lead times, which are checked on saving.
        QVERIFY(!uit::find<QPushButton>(drawer, QStringLiteral("Save settings"))->isEnabled());
        // Court 3 is switched on before court 2, against their order on the board, to show that
        // the saved list does not follow the clicks for courts that were on at the start.
        uit::find<QCheckBox>(drawer, QStringLiteral("3"))->setChecked(true);
        uit::find<QCheckBox>(drawer, QStringLiteral("2"))->setChecked(true);
        // The emphasis opens as stored and is saved only because it changed.
        auto* emphasis = drawer->findChild<QComboBox*>(QStringLiteral("matchingEmphasisChoice"));
        QCOMPARE(emphasis->currentText(), QStringLiteral("Skill balance"));
        // Chosen by its text, so the test does not depend on the order of the entries.
        emphasis->setCurrentIndex(emphasis->findText(QStringLiteral("Partner variety")));
        QV_CHECK(press(uit::find<QPushButton>(drawer, QStringLiteral("Save settings"))));
        // The drawer closes before the facade has answered. It may be hidden or already deleted,
        // and both count.
        QTRY_VERIFY(!drawer || !drawer->isVisible());
        QVERIFY(board.facade.emphasis == qv::matching::MatchingPolicy::VARIED_CLUB_PLAY);
        // Twelve minutes are sent as 720 seconds: whatever unit a field shows, the settings are
        // kept in seconds.
        QCOMPARE(board.facade.lastSettings.playingDurationSeconds, std::int64_t{720});
        QCOMPARE(board.facade.lastSettings.nextRoundPreparationLeadSeconds, std::int64_t{30});
        QCOMPARE(board.facade.lastSettings.upcomingRoundLockLeadSeconds, std::int64_t{15});
        // Courts on at opening keep their order; courts switched on later follow in switching
        // order.
        QCOMPARE(board.facade.lastSettings.enabledCourtIds,
                 (std::vector<std::string>{"court-2", "court-3"}));
        // The old value of 600 goes along with the new one, so that the settings can be compared
        // with those the operator saw.
        QCOMPARE(board.facade.lastBasedOn.playingDurationSeconds, std::int64_t{600});
        board.facade.answer(Error::of(ErrorCode::STALE_REVISION,
                                      "The Event changed. Reopen and review before saving."));
        settle();
        // With the drawer gone, the refusal has to be a notice, and it says first that nothing was
        // saved, because the closing drawer looked like success.
        QVERIFY(board.notices().contains(QStringLiteral(
            "Settings were not saved: The Event changed. Reopen and review before saving.")));
    }

    void playerDetailsCorrectTheRecordAndOfferTonightsActions()
    {
        Board board(busyNight());
        QV_CHECK(press(
            uit::find<QPushButton>(board.row(9), QStringLiteral("View Isla Thompson details"))));
        QDialog* dialog = openDialog("playerDetailsDialog");
        QVERIFY(dialog);
        QCOMPARE(uit::textOf(dialog->findChild<QLabel*>(QStringLiteral("eventStatus"))),
                 QStringLiteral("Event status: WAITING"));
        auto* save = uit::find<QPushButton>(dialog, QStringLiteral("Save changes"));
        // Saving is offered once something differs from the stored record. A blank name differs,
        // so the button is enabled and the check on pressing it has to catch the mistake.
        QVERIFY(!save->isEnabled());
        QV_CHECK(type(uit::find(dialog, QStringLiteral("First name")), QStringLiteral("   ")));
        QVERIFY(save->isEnabled());
        QV_CHECK(press(save));
        QCOMPARE(dialog->findChild<qv::ui::FormErrorArea*>()->message(),
                 QStringLiteral("First name and last name are required."));
        QV_CHECK(type(uit::find(dialog, QStringLiteral("First name")), QStringLiteral(" Islay ")));
        // 11 lies just outside the allowed range of 1 to 10. The corrected name stays in the form
        // while this second error is dealt with.
        QV_CHECK(
            type(uit::find(dialog, QStringLiteral("Club skill (1–10)")), QStringLiteral("11")));
        QV_CHECK(press(save));
        QCOMPARE(dialog->findChild<qv::ui::FormErrorArea*>()->message(),
                 QStringLiteral("Skill level must be a whole number from 1 to 10."));
        QV_CHECK(type(uit::find(dialog, QStringLiteral("Club skill (1–10)")), QStringLiteral("9")));
        QV_CHECK(press(save));
        // The name arrives without the blanks typed around it.
        QCOMPARE(board.facade.lastChange.firstName, std::string("Islay"));
        QCOMPARE(board.facade.lastChange.skillLevel, 9);
        // The update is never answered in this test, and this dialog may be closed all the same,
        // unlike the check-in dialog.
        dialog->reject(); // closing gives up the call's answer
        closeDialogs();

        // Tonight's actions for a player on court.
        board.screen.findChild<QTabBar*>()->setCurrentIndex(1);
        settle();
        QV_CHECK(press(
            uit::find<QPushButton>(board.row(1), QStringLiteral("View Aroha Ngata details"))));
        dialog = openDialog("playerDetailsDialog");
        QV_CHECK(
            press(uit::find<QPushButton>(dialog, QStringLiteral("Take Break After This Round"))));
        // The same command as leaving after the round, with another disposition: the player goes
        // away but stays part of the night.
        QCOMPARE(board.facade.calls.back(), std::string("setFutureDisposition p01 GO_AWAY"));
        board.facade.answer(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                      "A deferred disposition requires a Playing Player."));
        settle();
        // The dialog is still open when this refusal arrives, so the message belongs in its error
        // area and not in a notice.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<qv::ui::FormErrorArea*>()->message(),
                 QStringLiteral("A deferred disposition requires a Playing Player."));
        closeDialogs();

        // From the club players list, a player who is not here tonight has no event status.
        auto club = night(1, 14).players;
        board.facade.players = club;
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("Club Players"))));
        auto* drawer =
            board.screen.findChild<qv::ui::SideDrawer*>(QStringLiteral("clubPlayersDrawer"));
        QVERIFY(drawer && drawer->isOpen());
        QV_FIND(noah, QPushButton, drawer, QStringLiteral("Noah Martin"));
        QV_CHECK(press(noah));
        dialog = openDialog("playerDetailsDialog");
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("eventStatus")));
    }

    void pairingPaymentAndEndReportWhatTheyCouldNotDo()
    {
        Board board(busyNight());
        QV_CHECK(press(uit::find<QToolButton>(board.row(9), QStringLiteral("Pair Player"))));
        QPointer<QDialog> pair = openDialog("pairPlayerDialog");
        QVERIFY(pair);
        QV_CHECK(uit::find(pair, QStringLiteral("Choose a partner for Isla Thompson")) != nullptr);
        QV_CHECK(press(uit::find<QPushButton>(pair, QStringLiteral("Pair with Jack Li"))));
        // Choosing a partner closes the dialog before any answer, so the refusal below has to name
        // both players: nothing else on the screen says which pair was meant.
        QTRY_VERIFY(closed(pair));
        QCOMPARE(board.facade.calls.back(), std::string("pairPlayers p09 p10"));
        board.facade.answer(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                      "player already belongs to an active pairing"));
        settle();
        QVERIFY(board.notices().contains(
            QStringLiteral("Isla Thompson + Jack Li were not paired: player already belongs to an "
                           "active pairing")));

        QV_CHECK(press(uit::find<QToolButton>(
            board.row(9), QStringLiteral("Payment for Isla Thompson: unpaid"))));
        QPointer<QDialog> payment = openDialog("confirmPaymentDialog");
        QCOMPARE(uit::textOf(uit::find(payment, QStringLiteral("Amount paid (NZD)"))),
                 QStringLiteral("8.00"));
        // Three decimals are refused here with the payment dialog's own message. The dialog stays
        // open, so the amount can be corrected in the same field.
        QV_CHECK(type(uit::find(payment, QStringLiteral("Amount paid (NZD)")),
                      QStringLiteral("12.345")));
        QV_CHECK(press(uit::find<QPushButton>(payment, QStringLiteral("Yes"))));
        QCOMPARE(payment->findChild<qv::ui::FormErrorArea*>()->message(),
                 QStringLiteral("Enter a valid NZD amount with up to two decimal places."));
        QV_CHECK(
            type(uit::find(payment, QStringLiteral("Amount paid (NZD)")), QStringLiteral("10")));
        QV_CHECK(press(uit::find<QPushButton>(payment, QStringLiteral("Yes"))));
        // Whole dollars need no decimals: 10 becomes 1000 minor units, and it may differ from the
        // fee of 800.
        QCOMPARE(board.facade.lastAmount, std::int64_t{1000});
        // While the payment is under way the button changes its words and cannot be pressed, so a
        // payment is not sent twice.
        QVERIFY(!uit::find<QPushButton>(payment, QStringLiteral("Confirming…"))->isEnabled());
        board.facade.answer(committed());
        settle();
        QTRY_VERIFY(closed(payment));

        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("End Event"))));
        QPointer<QDialog> end = openDialog("endEventDialog");
        // All twelve are counted, including p12, who has left. The two games are the one being
        // played and the finished one.
        QV_CHECK(uit::find(end, QStringLiteral("Players checked in: 12")) != nullptr);
        QV_CHECK(uit::find(end, QStringLiteral("Games: 2")) != nullptr);
        QV_CHECK(press(uit::find<QPushButton>(end, QStringLiteral("Confirm end Event"))));
        // Like pairing, ending closes its dialog first and reports a refusal as a notice that
        // begins with what did not happen.
        QTRY_VERIFY(closed(end));
        board.facade.answer(Error::of(ErrorCode::UNAUTHORIZED,
                                      "The User is not authorized to perform this operation."));
        settle();
        QVERIFY(
            board.notices().contains(QStringLiteral("The Club Event was not ended: The User is not "
                                                    "authorized to perform this operation.")));
    }

    // Money still owed is named before the night closes; a player who left without paying still
    // owes.
    void endDialogSaysWhatIsStillOwed_data()
    {
        QTest::addColumn<bool>("allPaid");
        QTest::addColumn<QString>("owed");
        // Of twelve players p02 and p12 have paid, so ten times $8.00 makes $80.00.
        QTest::newRow("ten owe $8.00 each")
            << false << QStringLiteral("Not paid: 10 · Outstanding: $80.00");
        QTest::newRow("everyone paid")
            << true << QStringLiteral("Not paid: 0 · Outstanding: $0.00");
    }

    void endDialogSaysWhatIsStillOwed()
    {
        QFETCH(bool, allPaid);
        QFETCH(QString, owed);
        auto state = busyNight();
        // p11 had been away and now leaves for good. The number of debts must stay at ten, since
        // leaving does not settle one.
        state.attendance[10].status = domain::AttendanceStatus::LEFT; // p11 went home owing
        if (allPaid)
            for (auto& payment : state.payments)
                payment.status = domain::PaymentStatus::PAID;
        Board board(state);
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("End Event"))));
        QPointer<QDialog> end = openDialog("endEventDialog");
        QVERIFY(end);
        // Expected in both rows: it counts the payment records, whether paid or not, and each
        // player has one.
        QV_CHECK(uit::find(end, QStringLiteral("Payments recorded: 12")) != nullptr);
        QCOMPARE(uit::textOf(end->findChild<QLabel*>(QStringLiteral("unpaidSummary"))), owed);
    }

    void generateAndStartShowsWhyTheRoundDidNotStart()
    {
        // No proposal is pending, so the button opens a dialog that offers to make one first.
        Board board(night(2, 8));
        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("Start Round"))));
        QDialog* dialog = openDialog("generateAndStartDialog");
        QVERIFY(dialog);
        QV_CHECK(press(uit::find<QPushButton>(dialog, QStringLiteral("Generate & Start"))));
        QCOMPARE(board.facade.calls.back(), std::string("generateProposal"));
        QVERIFY(!uit::find<QPushButton>(dialog, QStringLiteral("Working…"))->isEnabled());
        // The dialog has a second step to send once the first is answered, so it must not be
        // closed in between.
        dialog->reject();
        QVERIFY(dialog->isVisible());
        // This answer makes the dialog send startRound from inside the callback. It lands in the
        // queue for round starts, which is why the next reply uses answerStart().
        board.facade.answer(committed());
        settle();
        QCOMPARE(board.facade.calls.back(), std::string("startRound"));
        // The command succeeded, but its flag says that no round began. Treating every successful
        // answer as a start would close the dialog without a word.
        board.facade.answerStart(ui::board::RoundStart{committed(), false});
        settle();
        QCOMPARE(dialog->findChild<qv::ui::FormErrorArea*>()->message(),
                 QStringLiteral(
                     "The round was not started. Check the pending proposal before trying again."));
        QVERIFY(dialog->isVisible());

        // The dialog can be used again after the failure, and the next message replaces the
        // earlier one in the same place.
        QV_CHECK(press(uit::find<QPushButton>(dialog, QStringLiteral("Generate Proposal Only"))));
        board.facade.answer(
            Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                      "Round generation is not available in this version of Quorvel."));
        settle();
        QCOMPARE(dialog->findChild<qv::ui::FormErrorArea*>()->message(),
                 QStringLiteral("Round generation is not available in this version of Quorvel."));
    }

    // The second click of a double click on "Start Round" lands on "Pause Event", which has taken
    // its place by then: it must not pause the round that has just started.
    void aDoubleClickOnStartRoundStartsTheRoundAndNothingElse()
    {
        auto state = night(2, 8);
        // With a proposal ready, Start Round sends the command at once and opens no dialog, which
        // is what makes a double click risky.
        propose(state, {{0, {playerId(1), playerId(2), playerId(3), playerId(4)}}});
        Board board(state);
        auto* start = uit::find<QPushButton>(&board.screen, QStringLiteral("Start Round"));
        QVERIFY(start);
        // The place is kept in the screen's coordinates, because the button itself may be gone by
        // the time of the second click.
        const QPoint spot = start->mapTo(&board.screen, start->rect().center());
        QV_CHECK(press(start));
        QCOMPARE(board.facade.calls.back(), std::string("startRound"));
        board.facade.answerStart(ui::board::RoundStart{committed(), true});
        // The test now plays the part of the service: the proposal is used up, its four players
        // are on court, and the round started at the clock's present time.
        state.pendingProposal.reset();
        playGame(
            state, 0, {playerId(1), playerId(2), playerId(3), playerId(4)}, kStart + 3'600'000);
        roundPlaying(state, 1, kStart + 3'600'000 + 600'000);
        board.screen.setSession(session(state));
        settle();

        // Whatever lies under the old spot is fetched, and it must be the pause button; otherwise
        // the test would pass without checking anything.
        auto* pause = qobject_cast<QPushButton*>(board.screen.childAt(spot));
        QVERIFY(pause);
        QCOMPARE(uit::textOf(pause), QStringLiteral("Pause Event"));
        const QPoint local = pause->mapFrom(&board.screen, spot);
        // The double click and its release are sent to the new button at the very same point,
        // translated to its own coordinates.
        QTest::mouseDClick(pause, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseRelease(pause, Qt::LeftButton, Qt::NoModifier, local);
        settle();
        // Counting the exact text allows other calls to be made; only a pause would be wrong.
        QCOMPARE(std::count(board.facade.calls.begin(),
                            board.facade.calls.end(),
                            std::string("pauseEvent")),
                 0);
    }

    // The board, its tabs, drawers and dialogs at the room they get in a 1280x900 window with
    // the navigation open, with a club's longer names: everything reads whole.
    void theBoardAndItsDialogsReadWholeAt1280x900()
    {
        auto state = night(8, 30);
        const std::vector<std::pair<std::string, std::string>> names{{"Tāne", "Walker"},
                                                                     {"Emma", "Wilson"},
                                                                     {"Mere", "Tāwhiri"},
                                                                     {"Isla", "MacDonald"},
                                                                     {"Hannah", "Müller"},
                                                                     {"Søren", "Madsen"},
                                                                     {"Liam", "O'Connor"},
                                                                     {"Ella", "Thompson"},
                                                                     {"Max", "Anderson"},
                                                                     {"Sophie", "Clarke"}};
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The ten names go to p21 up to p30. They bring in long names, an apostrophe and
            // letters with macrons and other marks, which need more height or width than plain
            // ones.
            state.players[i + 20].firstName = names[i].first;
            state.players[i + 20].lastName = names[i].second;
        }
        for (int court = 0; court < 4; ++court)
            playGame(state,
                     court,
                     {playerId(court * 4 + 1),
                      playerId(court * 4 + 2),
                      playerId(court * 4 + 3),
                      playerId(court * 4 + 4)},
                     kStart + 3'000'000);
        // Index 4 is court 5. With p01 to p16 playing and p21 to p24 next, p17 to p20 and p25 to
        // p29 wait, and p30 is away, so every list has someone in it.
        propose(state, {{4, {playerId(21), playerId(22), playerId(23), playerId(24)}}});
        roundPlaying(state, 3, kStart + 3'600'000 + 407'000);
        state.attendance[29].status = domain::AttendanceStatus::PAUSED;
        state.attendance[29].currentAvailableSince.reset();
        state.payments[20].status = domain::PaymentStatus::PAID;
        Board board(state);
        // The screen gets what is left of the window after the navigation, the header and the
        // padding on both sides.
        board.screen.resize(
            1280 - qv::ui::theme::kNavigationDrawerWidth - 2 * qv::ui::theme::kBoardContentPadding,
            900 - qv::ui::theme::kHeaderHeight - 2 * qv::ui::theme::kBoardContentPadding);
        settle();

        QStringList problems;
        // Problems are gathered under the name of the view instead of stopping at the first, so
        // one run shows all that needs attention. Each view is also saved as a picture under the
        // same name.
        auto check = [&](QWidget* root, const QString& what) {
            QApplication::processEvents();
            uit::grab(root, QStringLiteral("readable-") + what);
            for (const QString& problem : uit::unreadableTexts(root))
                problems << what + QStringLiteral(": ") + problem;
        };
        auto* tabs = board.screen.findChild<QTabBar*>();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            settle();
            check(&board.screen, QStringLiteral("board-tab-%1").arg(tab));
        }

        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("+ Check In"))));
        QDialog* checkIn = openDialog("checkInDialog");
        QVERIFY(checkIn);
        check(checkIn, QStringLiteral("check-in"));
        QV_CHECK(press(uit::find<QPushButton>(checkIn, QStringLiteral("+ New Player"))));
        check(checkIn, QStringLiteral("check-in-new-player"));
        closeDialogs();

        for (const char* opener : {"Event settings", "Club Players"}) {
            QV_CHECK(press(uit::find<QPushButton>(&board.screen, QString::fromLatin1(opener))));
            check(&board.screen, QString::fromLatin1(opener));
            // The drawers live inside the screen and are not top-level dialogs, so closeDialogs()
            // does not reach them; an open one would cover the next view.
            for (auto* drawer : board.screen.findChildren<qv::ui::SideDrawer*>())
                drawer->closeDrawer();
            settle();
        }

        QV_CHECK(press(uit::find<QPushButton>(&board.screen, QStringLiteral("End Event"))));
        QVERIFY(openDialog("endEventDialog"));
        check(openDialog("endEventDialog"), QStringLiteral("end-event"));
        closeDialogs();

        tabs->setCurrentIndex(0);
        settle();
        // p27 has one of the replaced names and is waiting, so the row offers pairing, payment and
        // details. The waiting tab has to be chosen first.
        QWidget* row = board.row(27);
        QVERIFY(row);
        QV_CHECK(press(uit::find<QToolButton>(row, QStringLiteral("Pair Player"))));
        QVERIFY(openDialog("pairPlayerDialog"));
        check(openDialog("pairPlayerDialog"), QStringLiteral("pair-player"));
        closeDialogs();
        QV_CHECK(press(
            uit::find<QToolButton>(row, QStringLiteral("Payment for Liam O'Connor: unpaid"))));
        QVERIFY(openDialog("confirmPaymentDialog"));
        check(openDialog("confirmPaymentDialog"), QStringLiteral("confirm-payment"));
        closeDialogs();
        QV_CHECK(press(uit::find<QPushButton>(row, QStringLiteral("View Liam O'Connor details"))));
        QVERIFY(openDialog("playerDetailsDialog"));
        check(openDialog("playerDetailsDialog"), QStringLiteral("player-details"));
        closeDialogs();

        // Each problem is logged on a line of its own before the single check that fails the test.
        for (const QString& problem : std::as_const(problems))
            qInfo("%s", qPrintable(problem));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // A long waiting list gets a scroll bar, and the names beside a row's buttons lose room:
    // they shorten to the first name and initial rather than being cut.
    void aLongWaitingListKeepsNamesReadable()
    {
        // No game is set, so all 32 players wait, more than the list can show at once.
        auto state = night(8, 32);
        // Position 3 is p04, near the top of the list.
        state.players[3].firstName = "Liam";
        state.players[3].lastName = "O'Connor-Fitzgerald";
        Board board(state);
        board.screen.resize(
            1280 - qv::ui::theme::kNavigationDrawerWidth - 2 * qv::ui::theme::kBoardContentPadding,
            900 - qv::ui::theme::kHeaderHeight - 2 * qv::ui::theme::kBoardContentPadding);
        settle();
        uit::grab(&board.screen, QStringLiteral("long-waiting-list"));
        // No name is cut: at worst the first name and an initial.
        for (auto* name : board.screen.findChildren<qv::ui::board::PlayerNameButton*>())
            QVERIFY2(!name->text().contains(QChar(0x2026)), qPrintable(name->text()));
        const QStringList problems = uit::unreadableTexts(&board.screen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QWidget* row = board.row(4);
        QVERIFY(row);
        auto* name =
            uit::find<QPushButton>(row, QStringLiteral("View Liam O'Connor-Fitzgerald details"));
        // The text may begin with something else, so just its end is compared: first name and
        // initial.
        QVERIFY2(name->text().endsWith(QStringLiteral(" Liam O.")), qPrintable(name->text()));
        // The full name stays within reach in the tooltip. The sign in front matches p04, whom
        // night() makes MALE, as 4 is even and not a multiple of three.
        QCOMPARE(name->toolTip(), QStringLiteral("\u2642 Liam O'Connor-Fitzgerald"));
    }

    void screenshotsOfAFullNight()
    {
        // Six courts hold p01 to p24, court 7 has p25 to p28 next, court 8 is off, and p29 and p30
        // wait, so the pictures show each kind of card.
        auto state = night(8, 30);
        for (int court = 0; court < 6; ++court)
            playGame(state,
                     court,
                     {playerId(court * 4 + 1),
                      playerId(court * 4 + 2),
                      playerId(court * 4 + 3),
                      playerId(court * 4 + 4)},
                     kStart + 3'000'000);
        propose(state, {{6, {playerId(25), playerId(26), playerId(27), playerId(28)}}});
        roundPlaying(state, 4, kStart + 3'600'000 + 407'000);
        state.payments[3].status = domain::PaymentStatus::PAID;
        state.payments[3].confirmedAt = kStart;
        state.eventCourts[7].enabled = false;
        Board board(state);
        board.screen.resize(1280, 844);
        QApplication::processEvents();
        uit::grab(&board.screen, QStringLiteral("club-board-1280x900"));

        // The same screen is switched over rather than built anew, so this also covers the change
        // from desk to TV layout.
        board.screen.setPresentation(true);
        board.screen.resize(1920, 1080);
        QApplication::processEvents();
        // The cards of the desk layout are replaced, not moved.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // 407'000 ms are left, which is 6 minutes and 47 seconds. The clock has not moved, so the
        // new layout must show the same time as the old one.
        QCOMPARE(board.countdown(), QStringLiteral("06:47"));
        // Every court fits on the TV without scrolling.
        for (auto* card : board.screen.findChildren<ui::board::CourtCard*>())
            QVERIFY(card->geometry().bottom() <= card->parentWidget()->parentWidget()->height());
        uit::grab(&board.screen, QStringLiteral("club-board-1920x1080-presentation"));
    }
};

// Supplies main() with a QApplication and runs the slots. The class is declared in this .cpp file,
// so the generated moc code has to be included after it, or its meta-object would be undefined at
// link time.
QTEST_MAIN(ClubBoardScreenTest)
#include "ClubBoardScreenTest.moc"
