/*
 * Drives the Event pages with a fake facade and checks what they display and which operations they
 * request. Most tests build a night's state, give it to the facade, construct a page alone or
 * inside an EventShell, and then look widgets up by their visible text or name. Clicks reach the
 * facade as recorded calls whose callbacks the test keeps, so it can inspect a page while a
 * request is pending and then answer with success or an error. All times are offsets from one
 * fixed clock value, which makes countdowns and waiting times exact. A state must be in the facade
 * before a page is built, or be delivered through show(), which also emits the change signal.
 */
#include "events/EventCourtsPage.h"
#include "events/EventOverviewPage.h"
#include "events/EventPlayersPage.h"
#include "events/EventShell.h"
#include "events/LiveBoardPage.h"
#include "support/TextFit.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <functional>

using namespace qv;
using namespace qv::ui;
using domain::AttendanceStatus;
using domain::GameStatus;
namespace uit = qv::test::ui;

namespace {

// Milliseconds since the epoch. The fixtures and the fake's now() share this value, so a test can
// expect an exact text such as "Waiting 7 min" whenever it runs.
constexpr domain::Instant kNow = 1'700'000'000'000;

// What the pages asked for, and an answer the test gives when it wants to.
struct Call
{
    // A label chosen by the fake, such as "pause" or "enable", not a name taken from the facade
    // interface.
    std::string operation;
    std::string id;
    // Empty for operations that carry no organisation, and also for a check-in where the page
    // passed none. The second case is how a test tells the default from an explicit choice.
    std::optional<std::string> organisation;
    // Held until the test calls it. Until then the page has had no answer, which is what lets
    // tests look at disabled buttons and progress texts.
    EventFacade::Done done;
};

// Records the requested operations instead of carrying them out. Nothing here changes the state in
// response to a call: a successful answer leaves the night as it was, and a test that needs a
// different night has to set it.
class FakeEventFacade final : public EventFacade
{
public:
    [[nodiscard]] const std::string& eventId() const override { return m_eventId; }
    // The board view follows the open event, as the window's event session builds it.
    [[nodiscard]] runtime::EventSessionState session() const override
    {
        // The board view is computed on a copy at each call. The stored state stays as the test
        // wrote it, and edits made to it later show up in the next session() without any extra
        // step.
        auto shown = state;
        runtime::describeBoard(shown);
        return shown;
    }
    [[nodiscard]] domain::Instant now() const override { return kNow; }
    // Counts and does nothing else, so the status the test chose, for example LOADING, stays in
    // place after a page has opened the Event.
    void open() override { ++opens; }
    void loadRepresentationChoices(std::function<void(Result<RepresentationChoices>)> done) override
    {
        // Answers before returning, unlike the recorded operations, so the organisation choices
        // need no callback from the test. The angle brackets in the second name would be lost if a
        // widget treated the name as rich text.
        RepresentationChoices choices;
        choices.owner = organisation("own", "Riverside Club");
        choices.others = {organisation("vis", "Hill <Smashers>")};
        done(choices);
    }
    void checkInPlayer(const std::string& playerId,
                       const std::optional<std::string>& organisationId,
                       Done done) override
    {
        // Does not go through record(), because the organisation must be kept exactly as passed,
        // including when it is absent.
        calls.push_back({"checkIn", playerId, organisationId, std::move(done)});
    }
    void pausePlayer(EventSurface, const std::string& playerId, Done done) override
    {
        record("pause", playerId, done);
    }
    void resumePlayer(EventSurface, const std::string& playerId, Done done) override
    {
        record("resume", playerId, done);
    }
    void leavePlayer(EventSurface, const std::string& playerId, Done done) override
    {
        record("leave", playerId, done);
    }
    void confirmPayment(EventSurface, const std::string& playerId, Done done) override
    {
        record("pay", playerId, done);
    }
    void setRepresentation(const std::string& playerId,
                           const std::string& organisationId,
                           Done done) override
    {
        calls.push_back({"represent", playerId, organisationId, std::move(done)});
    }
    void finishGame(const std::string& gameId,
                    const std::optional<domain::GameResult>&,
                    Done done) override
    {
        // The game result is dropped here, so tests can check which game was finished but not the
        // winner or scores that were sent.
        record("finish", gameId, done);
    }
    void assignCourt(const std::string& courtId, Done done) override
    {
        record("assign", courtId, done);
    }
    void setCourtEnabled(const std::string& courtId, bool enabled, Done done) override
    {
        // The flag is folded into the operation label, so a test compares one string to learn both
        // the action and its direction.
        record(enabled ? "enable" : "disable", courtId, done);
    }

    void show(runtime::EventSessionState next)
    {
        // The state must be replaced before the signal is emitted, because listeners that read
        // session() in response would otherwise see the old one. Assigning the state member
        // directly emits nothing, so tests do that before the page exists.
        state = std::move(next);
        emit sessionChanged();
    }

    static domain::Organisation organisation(std::string id, std::string name)
    {
        domain::Organisation result;
        result.id = std::move(id);
        result.name = std::move(name);
        return result;
    }

    runtime::EventSessionState state;
    std::vector<Call> calls;
    int opens = 0;

private:
    // Takes the callback by reference and moves it out, which leaves the caller's own by-value
    // parameter empty. An overriding method must not use its callback after calling this.
    void record(const char* operation, const std::string& id, Done& done)
    {
        calls.push_back({operation, id, std::nullopt, std::move(done)});
    }
    // The space is deliberate input for the navigation checks: paths built from this id have to
    // contain it percent-encoded. The fixtures repeat the same id in their eventId fields and must
    // be changed together with it.
    std::string m_eventId = "night 1";
};

domain::Player
player(const std::string& id, const std::string& first, const std::string& last, int skill)
{
    domain::Player p;
    p.id = id;
    p.firstName = first;
    p.lastName = last;
    p.skillLevel = skill;
    return p;
}

// The since argument counts for AVAILABLE alone; for a paused or departed player it is ignored,
// and the callers pass 0. Everyone is checked in one hour before kNow, the moment at which night()
// starts the Event.
domain::Attendance
attendance(const std::string& playerId, AttendanceStatus status, domain::Instant since)
{
    domain::Attendance a;
    a.eventId = "night 1";
    a.playerId = playerId;
    a.status = status;
    a.checkedInAt = kNow - 3'600'000;
    if (status == AttendanceStatus::AVAILABLE)
        a.currentAvailableSince = since;
    return a;
}

// Builds a doubles game that started ten minutes before kNow, the same moment night() uses for the
// start of the round. Finish time and result are left for the caller to add.
domain::Game game(const std::string& id,
                  const std::string& court,
                  GameStatus status,
                  std::vector<std::string> t1,
                  std::vector<std::string> t2)
{
    domain::Game g;
    g.id = id;
    g.eventId = "night 1";
    g.courtId = court;
    g.format = domain::EventFormat::DOUBLES;
    g.teams = {domain::Team{std::move(t1)}, domain::Team{std::move(t2)}};
    g.status = status;
    g.startedAt = kNow - 600'000;
    return g;
}

domain::EventPayment payment(const std::string& playerId, domain::PaymentStatus status)
{
    domain::EventPayment p;
    p.eventId = "night 1";
    p.playerId = playerId;
    // In minor currency units, so 800 is what the players table shows as $8.00.
    p.amountMinor = 800;
    p.status = status;
    if (status == domain::PaymentStatus::PAID)
        p.confirmedAt = kNow - 60'000;
    return p;
}

// A club night in round 2: four players on Court 1, two waiting, one paused, one gone home;
// Court 3 is switched off and Court 4 is not used tonight.
runtime::EventSessionState night(runtime::ControlMode mode = runtime::ControlMode::CONTROLLER)
{
    // Many expectations below are derived from these records: table rows follow the order of the
    // players and courts, and counts follow the number of entries. Adding or reordering a record
    // here changes tests that never mention it.
    runtime::EventState state;
    state.event.id = "night 1";
    state.event.name = "Thursday Social";
    state.event.status = domain::EventStatus::RUNNING;
    state.event.startedAt = kNow - 3'600'000;
    // The boolean says whether the court is active at all. Court 4 is false, which the courts
    // table shows as "Inactive" and which keeps its Assign button disabled.
    state.courts = {{"c1", "Court 1", true, 1, 1},
                    {"c2", "Court 2", true, 2, 2},
                    {"c3", "Court 3", true, 3, 3},
                    {"c4", "Court 4", false, 4, 4}};
    // These rows say which courts belong to this night and whether they are enabled. Court 3 has a
    // row that is off, while Court 4 has none, so the courts table shows "Disabled" for the first
    // and a dash for the second.
    state.eventCourts = {
        {"night 1", "c1", true}, {"night 1", "c2", true}, {"night 1", "c3", false}};
    // The order fixes the row numbers used later: Ana is row 0, Eli row 4 and Fay row 5. The
    // ampersand in Hana's name is a harder case, since Qt reads a single ampersand in button text
    // as a shortcut marker.
    state.players = {player("p1", "Ana", "Lee", 7),
                     player("p2", "Ben", "Ode", 4),
                     player("p3", "Cai", "Moa", 9),
                     player("p4", "Dee", "Rua", 2),
                     player("p5", "Eli", "Tan", 5),
                     player("p6", "Fay", "Ngo", 6),
                     player("p7", "Gus", "Ali", 3),
                     player("p8", "Hana", "Ito & Co", 8)};
    // The first four are AVAILABLE yet also in the game being played, so they must not count as
    // waiting. Eli has waited 420,000 ms, which is 7 minutes, and Fay 120,000 ms, which is 2
    // minutes.
    state.attendance = {attendance("p1", AttendanceStatus::AVAILABLE, 0),
                        attendance("p2", AttendanceStatus::AVAILABLE, 0),
                        attendance("p3", AttendanceStatus::AVAILABLE, 0),
                        attendance("p4", AttendanceStatus::AVAILABLE, 0),
                        attendance("p5", AttendanceStatus::AVAILABLE, kNow - 420'000),
                        attendance("p6", AttendanceStatus::AVAILABLE, kNow - 120'000),
                        attendance("p7", AttendanceStatus::PAUSED, 0),
                        attendance("p8", AttendanceStatus::LEFT, 0)};
    // Eli has an entry without an organisation and Fay one that names "vis", which covers both the
    // default and a stored choice. The other players have no entry.
    state.eventPlayerEntries = {{"night 1", "p5", std::nullopt},
                                {"night 1", "p6", std::string("vis")}};
    state.games = {game("g1", "c1", GameStatus::PLAYING, {"p1", "p2"}, {"p3", "p4"})};
    auto finished = game("g0", "c2", GameStatus::FINISHED, {"p5", "p6"}, {"p7", "p8"});
    finished.finishedAt = kNow - 900'000;
    finished.result = domain::GameResult{domain::GameOutcome::TEAM_2_WIN, 15, 21};
    state.games.push_back(finished);
    // Two records for eight players, so the payment summary must come to one paid, one unpaid and
    // six without a record.
    state.payments = {payment("p5", domain::PaymentStatus::UNPAID),
                      payment("p6", domain::PaymentStatus::PAID)};
    domain::RuntimeCheckpoint runtime;
    runtime.eventId = "night 1";
    runtime.phase = domain::RuntimePhase::ROUND_PLAYING;
    runtime.roundNumber = 2;
    runtime.roundStartedAt = kNow - 600'000;
    // Half a second past a whole one, to pin the rounding. 432,500 ms is 432.5 s, which the timer
    // must round up to 433 s and show as 07:13; cutting it off would give 07:12.
    runtime.playingEndsAt = kNow + 432'500;
    state.runtime = runtime;
    state.revision = 7;

    // The local variable named runtime does not get in the way here, because a name before :: is
    // looked up among namespaces and types and skips variables.
    runtime::EventSessionState session;
    session.status = runtime::SessionStatus::READY;
    session.openEvent = state;
    session.mode = mode;
    return session;
}

// Collects the buttons that can be seen right now. Qt reports a widget as visible only when its
// window has been shown too, so the page must be shown first or the list is empty and a loop over
// it checks nothing.
QList<QPushButton*> actionButtons(QWidget* page)
{
    QList<QPushButton*> buttons;
    for (auto* button : page->findChildren<QPushButton*>())
        if (button->isVisible())
            buttons << button;
    return buttons;
}

// Reads a table cell however it was built: the item's text if there is an item, otherwise the
// texts of the labels inside the cell widget, joined by spaces. The cell must hold one or the
// other.
QString cell(QTableWidget* table, int row, int column)
{
    if (auto* item = table->item(row, column))
        return item->text();
    QStringList texts;
    for (auto* label : table->cellWidget(row, column)->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(QLatin1Char(' '));
}

} // namespace

// QtTest runs each private slot as a test of its own, except that initTestCase runs once before
// the others and a slot ending in _data supplies rows for the test of the same name. Each test
// creates its own facade, so no calls or state carry over from one test to the next.
class EventPagesTest final : public QObject
{
    Q_OBJECT

private slots:
    // The theme has to be in place before any page is created, so that the grabbed images and the
    // text-fit check use its fonts and sizes.
    void initTestCase() { theme::apply(*qApp); }

    void theShellShowsLoadingFailureAndTheOpenEvent()
    {
        // The facade is declared before the shell, here and in the other tests, because locals are
        // destroyed in reverse order and the shell holds on to the facade while it lives.
        FakeEventFacade facade;
        facade.state.status = runtime::SessionStatus::LOADING;
        EventShell shell(facade, EventTab::Overview, createEventOverviewPage());
        shell.resize(1232, 790);
        shell.show();
        // Exactly one open request is expected. The fake's open() does not load anything, so the
        // shell still shows the loading texts checked next.
        QCOMPARE(facade.opens, 1);
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventStatusHeading"))),
                 QStringLiteral("Opening Event"));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventStatusText"))),
                 QStringLiteral("Loading durable Event data…"));

        runtime::EventSessionState failed;
        failed.status = runtime::SessionStatus::NOT_FOUND;
        failed.message = "The Event was not found.";
        facade.show(failed);
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventStatusHeading"))),
                 QStringLiteral("Event not found"));
        failed.status = runtime::SessionStatus::ERROR;
        // Without a message the shell has to fall back on its own wording, so this covers the case
        // the NOT_FOUND state above does not.
        failed.message.reset();
        facade.show(failed);
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventStatusText"))),
                 QStringLiteral("The Event projection is unavailable."));

        // The same shell is moved from failure to an open Event, which shows that it follows
        // sessionChanged and is not fixed at construction. Taking the observer's view first lets
        // the next step check that the notice goes away.
        facade.show(night(runtime::ControlMode::OBSERVER));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventName"))),
                 QStringLiteral("Thursday Social"));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventModeChip"))),
                 QStringLiteral("Timer-based"));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventFormatChip"))),
                 QStringLiteral("Doubles"));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventStatusChip"))),
                 QStringLiteral("Running"));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("eventControlChip"))),
                 QStringLiteral("Observer"));
        QVERIFY(uit::isShown(uit::find(
            &shell,
            QStringLiteral("Viewing only — this Event is being controlled in another tab."))));

        facade.show(night());
        QVERIFY(!uit::isShown(uit::find(&shell, QStringLiteral("observerNotice"))));
        // A spy records only what is emitted after it is created, so it must exist before the tab
        // is chosen.
        QSignalSpy navigate(&shell, &EventShell::navigateRequested);
        auto* tabs = uit::find<QTabBar>(&shell, QStringLiteral("Event pages"));
        QCOMPARE(tabs->count(), 6);
        QV_CHECK(uit::chooseTab(tabs, QStringLiteral("Players")));
        QCOMPARE(navigate.count(), 1);
        // The text %201 is the encoded space, %20, followed by the 1 of the event id. It is not a
        // placeholder for QString::arg.
        QCOMPARE(navigate.at(0).at(0).toString(), QStringLiteral("/event/night%201/players"));
        uit::grab(&shell, QStringLiteral("event-overview"));
    }

    void theLiveBoardShowsTheNight()
    {
        FakeEventFacade facade;
        facade.state = night();
        EventShell shell(facade, EventTab::Board, new LiveBoardPage(facade));
        shell.resize(1232, 790);
        shell.show();
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("liveTimer"))),
                 QStringLiteral("Round 2 · 07:13"));
        // The court count includes disabled Court 3, because it belongs to the night, but not
        // Court 4. Waiting counts Eli and Fay and leaves out the four on court, the paused player
        // and the one who left.
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("liveCounts"))),
                 QStringLiteral("Courts: 3 · Waiting: 2 · Paid: 1"));
        QVERIFY(uit::find(&shell, QStringLiteral("Ana Lee / Ben Ode vs Cai Moa / Dee Rua")));
        QVERIFY(uit::find(&shell, QStringLiteral("Eli Tan · Skill 5")));
        // The time of the last game is computed here instead of written out, because HH:mm is in
        // local time and depends on the machine's time zone. The single game is the finished one,
        // g0.
        QVERIFY(uit::find(&shell,
                          QStringLiteral("Games 1 · Last game: %1 · Waiting 7 min · Payment unpaid")
                              .arg(QDateTime::fromMSecsSinceEpoch(kNow - 900'000)
                                       .toString(QStringLiteral("HH:mm")))));
        QVERIFY(uit::find(&shell, QStringLiteral("Paused 1")));
        QVERIFY(uit::find(
            &shell,
            QStringLiteral(
                "Eli Tan / Fay Ngo vs Gus Ali / Hana Ito & Co · Finished · Team 2 won 15–21")));
        QVERIFY(uit::find(&shell, QStringLiteral("No pending proposal")));
        // The three numbers add up to all eight players, including those paused or gone.
        QVERIFY(uit::find(&shell, QStringLiteral("Paid: 1 · Unpaid: 1 · No payment record: 6")));
        // Only unpaid players offer the payment; only a paused player can resume.
        QVERIFY(uit::find(&shell, QStringLiteral("Confirm paid for Eli Tan")));
        QVERIFY(!uit::find(&shell, QStringLiteral("Confirm paid for Fay Ngo")));
        QVERIFY(uit::find(&shell, QStringLiteral("Resume Gus Ali")));
        uit::grab(&shell, QStringLiteral("event-live-board"));
    }

    void liveBoardActionsRunOneAtATimeAndSayWhyTheyFailed()
    {
        FakeEventFacade facade;
        facade.state = night();
        // The page is used without a shell, so the error text and the disabled buttons checked
        // here must come from the page itself.
        LiveBoardPage page(facade);
        page.resize(1200, 900);
        page.show();
        QV_CHECK(uit::click(uit::find<QPushButton>(&page, QStringLiteral("Pause Eli Tan"))));
        // The count is checked as well as the content, so one click may not lead to two requests.
        QCOMPARE(facade.calls.size(), std::size_t(1));
        QCOMPARE(facade.calls.back().operation, std::string("pause"));
        QCOMPARE(facade.calls.back().id, std::string("p5"));
        // While it runs nothing else can be started.
        for (auto* button : actionButtons(&page))
            QVERIFY2(!button->isEnabled() || uit::textOf(button) == QStringLiteral("View / Adjust"),
                     qPrintable(button->accessibleName()));
        // For a stale revision the page must replace the facade's message with an explanation of
        // what happened to the data and what to do next. Other tests here expect some error
        // messages to be shown word for word.
        facade.calls.back().done(
            Error::of(ErrorCode::STALE_REVISION, "The Event revision has changed."));
        QCOMPARE(uit::textOf(uit::find(&page, QStringLiteral("actionError"))),
                 QStringLiteral("The Event changed. The latest durable state has been loaded; "
                                "review it before trying again."));
        // Polled, because the page may bring its buttons back only after the event loop has run.
        // The player is unchanged in the fake, so the same action has to be available again.
        QTRY_VERIFY(uit::isShown(uit::find(&page, QStringLiteral("Pause Eli Tan"))));
        QVERIFY(uit::find<QPushButton>(&page, QStringLiteral("Pause Eli Tan"))->isEnabled());

        // Leaving asks first.
        QTRY_VERIFY(uit::isShown(uit::find(&page, QStringLiteral("Leave Fay Ngo"))));
        QV_CHECK(uit::click(uit::find<QPushButton>(&page, QStringLiteral("Leave Fay Ngo"))));
        // The confirmation is looked up from a null root instead of the page, as are the other
        // dialogs in these tests.
        QTRY_VERIFY(uit::find(nullptr, QStringLiteral("Mark Fay Ngo as left?")));
        QVERIFY(uit::find(
            nullptr, QStringLiteral("This removes Fay Ngo from the waiting list for this Event.")));
        QV_CHECK(uit::click(uit::find<QPushButton>(nullptr, QStringLiteral("Mark as left"))));
        QCOMPARE(facade.calls.back().operation, std::string("leave"));
        QCOMPARE(facade.calls.back().id, std::string("p6"));
        facade.calls.back().done(success());
        // The message left by the failed pause must be gone once another action has succeeded.
        QTRY_VERIFY(!uit::find(&page, QStringLiteral("actionError")));
    }

    void liveBoardActionsAreReadOnlyForObserversAndOnHold_data()
    {
        // Both rows expect the same disabled buttons for different reasons: one views without
        // control, the other has control while the Event is on hold.
        QTest::addColumn<bool>("observer");
        QTest::newRow("observer") << true;
        QTest::newRow("hold") << false;
    }
    void liveBoardActionsAreReadOnlyForObserversAndOnHold()
    {
        QFETCH(bool, observer);
        FakeEventFacade facade;
        auto session =
            night(observer ? runtime::ControlMode::OBSERVER : runtime::ControlMode::CONTROLLER);
        if (!observer) {
            // A reference into the session, so the edits change it in place. They must come before
            // the session is copied into the facade, since later edits would not reach the page.
            auto& runtime = *session.openEvent->runtime;
            runtime.phase = domain::RuntimePhase::HOLD;
            runtime.holdReason = domain::HoldReason::MISSED_ROUND_END;
        }
        facade.state = session;
        LiveBoardPage page(facade);
        page.resize(1200, 900);
        page.show();
        // Compared with the row's flag instead of just verified, so the notice must be present for
        // the observer and absent for the controller on hold.
        QCOMPARE(
            uit::find(&page, QStringLiteral("Observer mode — Live Board actions are read-only."))
                != nullptr,
            observer);
        if (!observer) {
            QCOMPARE(uit::textOf(uit::find(&page, QStringLiteral("liveTimer"))),
                     QStringLiteral("Timer paused while Event is on HOLD."));
            // Reads the label's own text property, which still contains the markup, so the bold
            // tags are part of the expected string.
            QCOMPARE(uit::find<QLabel>(&page, QStringLiteral("holdMessage"))->text(),
                     QStringLiteral("<b>HOLD</b> — Missed round end"));
            QSignalSpy navigate(&page, &LiveBoardPage::navigateRequested);
            QV_CHECK(uit::click(uit::find<QPushButton>(&page, QStringLiteral("Open recovery"))));
            QCOMPARE(navigate.at(0).at(0).toString(), QStringLiteral("/event/night%201/recovery"));
        }
        for (const QString& name : {QStringLiteral("Pause Eli Tan"),
                                    QStringLiteral("Confirm paid for Eli Tan"),
                                    QStringLiteral("Leave Fay Ngo"),
                                    QStringLiteral("Resume Gus Ali")}) {
            QV_FIND(button, QPushButton, &page, name);
            QVERIFY2(!button->isEnabled(), qPrintable(name));
        }
        // The click helper is expected to report failure on a disabled button. The empty call list
        // then confirms that nothing reached the facade, and in the hold row also that opening
        // recovery was navigation alone.
        QV_CHECK(!uit::click(uit::find<QPushButton>(&page, QStringLiteral("Pause Eli Tan"))));
        QVERIFY(facade.calls.empty());
    }

    // A night ended mid-round (or while held) keeps its games stored as playing; its pages show it
    // as over: no countdown, no play on court, and only the actions that still work.
    void aFinishedNightIsShownAsOver_data()
    {
        // The phase travels as an int and is cast back in the test, so the domain enum does not
        // have to be known to Qt's meta-type system.
        QTest::addColumn<int>("phase");
        QTest::newRow("ended during a round") << int(domain::RuntimePhase::ROUND_PLAYING);
        QTest::newRow("ended while held") << int(domain::RuntimePhase::HOLD);
    }
    void aFinishedNightIsShownAsOver()
    {
        QFETCH(int, phase);
        FakeEventFacade facade;
        auto session = night();
        session.openEvent->event.status = domain::EventStatus::FINISHED;
        session.openEvent->runtime->phase = static_cast<domain::RuntimePhase>(phase);
        // Set for both rows, so a hold reason left behind in a round that was playing must not
        // bring up the hold message either.
        session.openEvent->runtime->holdReason = domain::HoldReason::MISSED_ROUND_END;
        facade.state = session;

        LiveBoardPage board(facade);
        board.resize(1200, 900);
        board.show();
        QCOMPARE(uit::textOf(uit::find(&board, QStringLiteral("notRunning"))),
                 QStringLiteral("This Event has ended."));
        // findChild also returns hidden widgets, so these two checks demand that the timer and
        // hold message do not exist, not merely that they are out of sight.
        QVERIFY(!board.findChild<QWidget*>(QStringLiteral("liveTimer")));
        QVERIFY(!board.findChild<QWidget*>(QStringLiteral("holdMessage")));
        QVERIFY(!uit::find(&board, QStringLiteral("Status: Playing")));
        QVERIFY(!uit::find(&board, QStringLiteral("Ana Lee / Ben Ode vs Cai Moa / Dee Rua")));
        // The two are Court 1, whose game is still stored as PLAYING, and Court 2, whose game
        // really finished. Court 3 accounts for the "Disabled" status below.
        QCOMPARE(uit::findAll(&board, QStringLiteral("Status: Finished")).size(), std::size_t(2));
        QVERIFY(uit::find(&board, QStringLiteral("Status: Disabled")));
        QVERIFY(uit::find(&board, QStringLiteral("No further round is scheduled.")));
        for (const QString& gone : {QStringLiteral("Pause Eli Tan"),
                                    QStringLiteral("Leave Fay Ngo"),
                                    QStringLiteral("Resume Gus Ali")})
            QVERIFY2(!uit::find(&board, gone), qPrintable(gone));
        // Money can still be taken after the night.
        QVERIFY(uit::find<QPushButton>(&board, QStringLiteral("Confirm paid for Eli Tan"))
                    ->isEnabled());

        EventPlayersPage players(facade);
        players.resize(1200, 900);
        players.show();
        QVERIFY(uit::isShown(uit::find(&players, QStringLiteral("notRunning"))));
        QVERIFY(!uit::isShown(uit::find(&players, QStringLiteral("Check in Player"))));
        auto* table = uit::find<QTableWidget>(&players, QStringLiteral("Event Players"));
        // Each row is checked because the first four players are still listed in a stored playing
        // game, and the Event's end has to override that.
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(cell(table, row, 3), QStringLiteral("Not playing"));
        for (const QString& gone : {QStringLiteral("Pause Ana Lee"),
                                    QStringLiteral("Leave Ana Lee"),
                                    QStringLiteral("Resume Gus Ali"),
                                    QStringLiteral("Re-enter Hana Ito & Co")})
            QVERIFY2(!uit::find(&players, gone), qPrintable(gone));
        QVERIFY(
            uit::find<QPushButton>(&players, QStringLiteral("Confirm paid Eli Tan"))->isEnabled());

        // Never shown, so the table must be filled by the constructor. Row 0 is Court 1, which
        // reads "Playing" during a running night and must read "Available" here despite its stored
        // game.
        EventCourtsPage courts(facade);
        QCOMPARE(cell(uit::find<QTableWidget>(&courts, QStringLiteral("Event Courts")), 0, 4),
                 QStringLiteral("Available"));
    }

    void timerTextFollowsThePhase_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("expected");
        QTest::newRow("playing") << int(domain::RuntimePhase::ROUND_PLAYING)
                                 << QStringLiteral("Round 4 · 01:05");
        QTest::newRow("changeover")
            << int(domain::RuntimePhase::CHANGEOVER) << QStringLiteral("Changeover · 00:30");
        // READY and HOLD expect fixed texts even though the test supplies both end times, so a
        // leftover time must not turn into a countdown.
        QTest::newRow("ready") << int(domain::RuntimePhase::READY)
                               << QStringLiteral("Ready · waiting to start");
        QTest::newRow("hold") << int(domain::RuntimePhase::HOLD)
                              << QStringLiteral("Timer paused while Event is on HOLD.");
    }
    void timerTextFollowsThePhase()
    {
        QFETCH(int, phase);
        QFETCH(QString, expected);
        domain::RuntimeCheckpoint runtime;
        runtime.phase = static_cast<domain::RuntimePhase>(phase);
        runtime.roundNumber = 4;
        // Both times are set for every row, which leaves the phase to decide which one counts.
        // 65,000 ms gives 01:05 exactly, while 29,001 ms must round up to 00:30, so a countdown
        // does not reach zero early.
        runtime.playingEndsAt = kNow + 65'000;
        runtime.nextRoundStartsAt = kNow + 29'001;
        QCOMPARE(LiveBoardPage::timerText(runtime, kNow), expected);
    }

    void aGameBasedEventFinishesGamesFromTheirCourt()
    {
        FakeEventFacade facade;
        auto session = night();
        session.openEvent->event.mode = domain::EventMode::GAME_BASED;
        // With no round checkpoint there is nothing to count down, so the page has to cope with an
        // empty runtime and leave out the timer.
        session.openEvent->runtime.reset();
        facade.state = session;
        LiveBoardPage page(facade);
        page.show();
        QVERIFY(!uit::find(&page, QStringLiteral("liveTimer")));
        QV_CHECK(
            uit::click(uit::find<QPushButton>(&page, QStringLiteral("Finish game on Court 1"))));
        QTRY_VERIFY2(uit::find(nullptr, QStringLiteral("Finish Game")), uit::lastFailure());
        QV_CHECK(uit::choose(uit::find<QComboBox>(nullptr, QStringLiteral("Winner")),
                             QStringLiteral("Team 1")));
        // Only one score is typed. The dialog is still expected to send the request, so the rule
        // that scores come in pairs is tested as an answer from the facade and not as a check in
        // the dialog.
        QV_CHECK(uit::typeText(uit::find(nullptr, QStringLiteral("Team 1 score")),
                               QStringLiteral("21")));
        QV_CHECK(uit::click(uit::find<QPushButton>(nullptr, QStringLiteral("Finish"))));
        QCOMPARE(facade.calls.back().operation, std::string("finish"));
        QCOMPARE(facade.calls.back().id, std::string("g1"));
        // The callback has not been called yet, so this is the dialog's pending state.
        QVERIFY(uit::find(nullptr, QStringLiteral("Finishing…")));
        facade.calls.back().done(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                           "scores must be given for both teams or neither"));
        QVERIFY(
            uit::find(nullptr, QStringLiteral("scores must be given for both teams or neither")));
        // After a rejection the dialog must stay open with the input kept, so the user can correct
        // it instead of typing it again.
        QCOMPARE(uit::textOf(uit::find(nullptr, QStringLiteral("Team 1 score"))),
                 QStringLiteral("21"));
    }

    void thePlayersTabChecksInAndActsPerPlayer()
    {
        FakeEventFacade facade;
        facade.state = night();
        EventShell shell(facade, EventTab::Players, new EventPlayersPage(facade));
        shell.resize(1232, 790);
        shell.show();
        auto* table = uit::find<QTableWidget>(&shell, QStringLiteral("Event Players"));
        // All eight players are listed, including the one who has left, who needs a row to be able
        // to re-enter.
        QCOMPARE(table->rowCount(), 8);
        QCOMPARE(cell(table, 4, 0), QStringLiteral("Eli Tan"));
        QCOMPARE(cell(table, 4, 3), QStringLiteral("Not playing"));
        QCOMPARE(cell(table, 0, 3), QStringLiteral("Playing"));
        QCOMPARE(cell(table, 4, 4), QStringLiteral("Unpaid · $8.00"));
        // Only the start is compared, which leaves the text after "Confirmed" open.
        QVERIFY(cell(table, 5, 4).startsWith(QStringLiteral("Paid · $8.00\nConfirmed\n")));
        QCOMPARE(cell(table, 0, 4), QStringLiteral("Not recorded"));
        QCOMPARE(cell(table, 0, 5), QStringLiteral("Not recorded"));
        QCOMPARE(uit::find<QComboBox>(&shell, QStringLiteral("Representation for Fay Ngo"))
                     ->currentText(),
                 QStringLiteral("Hill <Smashers>"));
        QVERIFY(uit::find(&shell, QStringLiteral("Re-enter Hana Ito & Co")));
        QVERIFY(!uit::find(&shell, QStringLiteral("Leave Hana Ito & Co")));
        uit::grab(&shell, QStringLiteral("event-players"));

        // Representation is saved only once it differs from the stored one.
        QV_FIND(save, QPushButton, &shell, QStringLiteral("Save Eli Tan"));
        // Eli's stored entry has no organisation, which matches the initial selection, so there is
        // nothing to save yet.
        QVERIFY(!save->isEnabled());
        QV_CHECK(
            uit::choose(uit::find<QComboBox>(&shell, QStringLiteral("Representation for Eli Tan")),
                        QStringLiteral("Hill <Smashers>")));
        // The button found earlier is used again, so changing the selection must update the row in
        // place. Rebuilding it would leave this pointer pointing at a deleted button.
        QVERIFY(save->isEnabled());
        QV_CHECK(uit::click(save));
        QCOMPARE(facade.calls.back().operation, std::string("represent"));
        QCOMPARE(facade.calls.back().organisation, std::optional<std::string>("vis"));
        facade.calls.back().done(Error::of(
            ErrorCode::INVALID_RUNTIME_STATE,
            "Representation cannot change after the Player has participated in a started Game."));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("playersError"))),
                 QStringLiteral("Representation cannot change after the Player has participated in "
                                "a started Game."));

        // The owner is the default and stores no choice; another organisation is sent by id.
        QV_CHECK(uit::choose(uit::find<QComboBox>(&shell, QStringLiteral("Player to check in")),
                             QStringLiteral("Gus Ali")));
        // Gus is paused, not new, so the check-in list has to offer players who already have an
        // attendance record.
        QV_CHECK(uit::click(uit::find<QPushButton>(&shell, QStringLiteral("Check in Player"))));
        QCOMPARE(facade.calls.back().operation, std::string("checkIn"));
        QCOMPARE(facade.calls.back().id, std::string("p7"));
        QCOMPARE(facade.calls.back().organisation, std::nullopt);
        // The text of an unexpected failure must not reach the user, so the page is expected to
        // show its own general sentence instead of "boom".
        facade.calls.back().done(Error::of(ErrorCode::UNEXPECTED_FAILURE, "boom"));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("playersError"))),
                 QStringLiteral("Attendance could not be updated."));
        QV_CHECK(
            uit::choose(uit::find<QComboBox>(&shell, QStringLiteral("Representing Organisation")),
                        QStringLiteral("Hill <Smashers>")));
        // Re-entering takes its organisation from the check-in selector above the table, which was
        // just set, and sends the id "vis" and not the displayed name.
        QV_CHECK(
            uit::click(uit::find<QPushButton>(&shell, QStringLiteral("Re-enter Hana Ito & Co"))));
        QCOMPARE(facade.calls.back().id, std::string("p8"));
        QCOMPARE(facade.calls.back().organisation, std::optional<std::string>("vis"));
    }

    void observersSeeThePlayersAndCourtsReadOnly()
    {
        FakeEventFacade facade;
        facade.state = night(runtime::ControlMode::OBSERVER);
        EventPlayersPage players(facade);
        EventCourtsPage courts(facade);
        QVERIFY(uit::find(&players, QStringLiteral("Observer mode is read-only.")));
        QVERIFY(uit::find(&courts, QStringLiteral("Observer mode is read-only.")));
        // Goes through all buttons directly instead of using actionButtons(), which would return
        // none because these pages are never shown.
        for (QWidget* page : {static_cast<QWidget*>(&players), static_cast<QWidget*>(&courts)})
            for (auto* button : page->findChildren<QPushButton*>())
                QVERIFY2(!button->isEnabled(), qPrintable(button->accessibleName()));
    }

    void theCourtsTabAssignsEnablesAndDisables()
    {
        FakeEventFacade facade;
        facade.state = night();
        auto session = facade.state;
        // An active court with no row for the night. The fixture has no such court, as its one
        // unassigned court is inactive, and the Assign button needs one that can be used.
        session.openEvent->courts.push_back({"c5", "Court 5", true, 5, 5});
        facade.state = session;
        EventShell shell(facade, EventTab::Courts, new EventCourtsPage(facade));
        shell.resize(1232, 790);
        shell.show();
        auto* table = uit::find<QTableWidget>(&shell, QStringLiteral("Event Courts"));
        QCOMPARE(table->rowCount(), 5);
        const QStringList court1{
            cell(table, 0, 1), cell(table, 0, 2), cell(table, 0, 3), cell(table, 0, 4)};
        QCOMPARE(court1, (QStringList{"Active", "Assigned", "Enabled", "Playing"}));
        QCOMPARE(cell(table, 2, 3), QStringLiteral("Disabled"));
        QCOMPARE(cell(table, 3, 1), QStringLiteral("Inactive"));
        QCOMPARE(cell(table, 3, 3), QStringLiteral("—"));
        QVERIFY(!uit::find<QPushButton>(&shell, QStringLiteral("Assign Court 4"))->isEnabled());
        uit::grab(&shell, QStringLiteral("event-courts"));

        QV_CHECK(uit::click(uit::find<QPushButton>(&shell, QStringLiteral("Enable Court 3"))));
        QCOMPARE(facade.calls.back().operation, std::string("enable"));
        // Only that court waits; the others stay usable.
        QVERIFY(!uit::find<QPushButton>(&shell, QStringLiteral("Enable Court 3"))->isEnabled());
        // Started while the request for Court 3 is still unanswered. Unlike the Live Board, which
        // blocks its other actions, this page tracks pending work court by court.
        QV_CHECK(uit::click(uit::find<QPushButton>(&shell, QStringLiteral("Assign Court 5"))));
        QCOMPARE(facade.calls.back().operation, std::string("assign"));
        QCOMPARE(facade.calls.back().id, std::string("c5"));
        // front() is the enable request for Court 3, since the assign request was added after it.
        // Its error must appear even though the later request is still open.
        facade.calls.front().done(
            Error::of(ErrorCode::NOT_FOUND, "The EventCourt assignment was not found."));
        QCOMPARE(uit::textOf(uit::find(&shell, QStringLiteral("courtsError"))),
                 QStringLiteral("The EventCourt assignment was not found."));
    }

    // Each page of a night at the room it gets in a 1280x900 window with the navigation open:
    // every heading, label, button and cell reads whole, and no table scrolls sideways.
    void everyPageReadsWholeAt1280x900()
    {
        FakeEventFacade facade;
        facade.state = night();
        // Names from a real club.
        auto& players = facade.state.openEvent->players;
        // Only the names change. The ids stay p5 and p6, so attendance, payments and the finished
        // game still refer to these two players, now with wider names and an umlaut to fit.
        players[4].firstName = "Isla";
        players[4].lastName = "MacDonald";
        players[5].firstName = "Hannah";
        players[5].lastName = "Müller";
        // Pages are stored as factories so that each one is created inside the loop for its own
        // shell, instead of all of them existing at once.
        const struct
        {
            const char* name;
            EventTab tab;
            std::function<QWidget*()> page;
        } pages[] = {
            {"event-page-overview", EventTab::Overview, [] { return createEventOverviewPage(); }},
            {"event-page-board", EventTab::Board, [&] { return new LiveBoardPage(facade); }},
            {"event-page-players", EventTab::Players, [&] { return new EventPlayersPage(facade); }},
            {"event-page-courts", EventTab::Courts, [&] { return new EventCourtsPage(facade); }},
        };
        // The room left for a page: the window width less the navigation drawer and the padding on
        // both sides, and the height less the header and the padding above and below. Built from
        // the theme's constants, it follows changes to them.
        const QSize contentArea(1280 - theme::kNavigationDrawerWidth - 2 * theme::kContentPadding,
                                900 - theme::kHeaderHeight - 2 * theme::kContentPadding);
        QStringList problems;
        for (const auto& entry : pages) {
            EventShell shell(facade, entry.tab, entry.page());
            shell.resize(contentArea);
            shell.show();
            // Text can be measured only once the layout has its final size, so the loop waits for
            // the window to be exposed and then handles the events still queued.
            QVERIFY(QTest::qWaitForWindowExposed(&shell));
            QApplication::processEvents();
            uit::grab(&shell, QString::fromLatin1(entry.name));
            // Problems are gathered over all pages and reported together at the end, each with its
            // page name, so one run shows everything that does not fit.
            for (const QString& problem : uit::unreadableTexts(&shell))
                problems << QString::fromLatin1(entry.name) + QStringLiteral(": ") + problem;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

// Supplies main() with the QApplication that initTestCase needs for the theme. The .moc include
// must follow the class because a class with Q_OBJECT defined in a .cpp file gets its meta-object
// code from there.
QTEST_MAIN(EventPagesTest)
#include "EventPagesTest.moc"
