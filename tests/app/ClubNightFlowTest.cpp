/*
 * Plays a new club's first night through the real window, from first setup to reopening the same
 * data directory, and separately checks how a start address is read from the command line. The
 * long test is one chain: setup creates the Admin, seedClub adds courts, a template, players and
 * an operator through the services, and the page steps then build on that data. The event id read
 * from the address after the start dialog ties the later pages together. signIn fills in the login
 * screen for both users, and a second window at the end checks what was stored.
 */
#include "QuorvelApplication.h"
#include "TestWindow.h"
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "support/TempDirectory.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"
#include "window/WindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace qv;
using namespace qv::app;
namespace uit = qv::test::ui;

namespace {

// An upper limit in milliseconds, not a delay: the waits end as soon as their condition holds.
// Waits that don't pass it use Qt Test's own shorter default.
constexpr int kSlowMs = 15000;

using Window = test::TestWindow;

// Returns a bool because the QVERIFY family by default leaves the enclosing function without a
// value, which only suits void functions. True means the Log in button was clicked, not that the
// login was accepted, so callers go on to wait for the address they expect.
bool signIn(Window& window, const QString& user, const QString& pin)
{
    if (!QTest::qWaitFor([&] { return window.screenName() == QStringLiteral("loginScreen"); },
                         kSlowMs))
        return false;
    QWidget* login = window.screen();
    if (!QTest::qWaitFor(
            [&] { return uit::isShown(uit::find(login, QStringLiteral("4-digit PIN"))); }, kSlowMs))
        return false;
    // The user list may still be empty when the screen appears, so wait for an entry before
    // choosing one.
    auto* users = uit::find<QComboBox>(login, QStringLiteral("User"));
    if (!users || !QTest::qWaitFor([&] { return users->count() > 0; }, kSlowMs))
        return false;
    // The short circuit keeps the order: the PIN is typed only once the user is chosen, and
    // nothing is submitted if either step failed.
    return uit::choose(users, user)
           && uit::typeText(uit::find(login, QStringLiteral("4-digit PIN")), pin)
           && uit::click(uit::find<QPushButton>(login, QStringLiteral("Log in")));
}

// The club a new user would find after the demo: four courts, a default template over them,
// twelve players and an operator with a PIN.
Result<int> seedClub(ServiceSession& session)
{
    // Every write below is made as the session's acting user. The first failure returns its error
    // and skips the rest, so the caller can print the cause.
    const auto& environment = session.services.environment();
    const services::CourtAdministration courts(environment);
    // The template refers to courts by id, so the courts are created first and their ids gathered
    // here.
    std::vector<std::string> courtIds;
    for (const char* name : {"Court 1", "Court 2", "Court 3", "Court 4"}) {
        auto court = courts.createCourt(session.actorUserId, {name});
        if (!court)
            return court.error();
        courtIds.push_back(court->id);
    }
    auto id = environment.newId();
    if (!id)
        return id.error();
    auto profile = services::newClubEventProfileDraft(*id, session.ownerOrganisationId, true);
    profile.name = "Thursday Social";
    profile.defaultCourtIds = courtIds;
    // Minor units: 800 is what the home page later shows as $8.00.
    profile.defaultFeeMinor = 800;
    if (auto stored = services::ClubEventProfileAdministration(environment)
                          .create(session.actorUserId, profile);
        !stored)
        return stored.error();
    const services::PlayerAdministration players(environment);
    const char* names[][2] = {{"Ana", "Lee"},
                              {"Ben", "Ode"},
                              {"Cai", "Moa"},
                              {"Dee", "Rua"},
                              {"Eli", "Tan"},
                              {"Fay", "Ngo"},
                              {"Gus", "Ali"},
                              {"Hana", "Ito"},
                              {"Ivy", "Poa"},
                              {"Jo", "Kemp"},
                              {"Kiri", "Wu"},
                              {"Lou", "Vai"}};
    // The post-increment and the modulo keep skill within 1 to 10. Ana gets 1 + 3 % 10 = 4, Gus
    // reaches 10, Hana wraps round to 1 and Lou ends on 5.
    int skill = 3;
    for (const auto& [first, last] : names) {
        if (auto player = players.createPlayer(
                session.actorUserId,
                {first, last, 1 + (skill++ % 10), domain::Gender::UNSPECIFIED});
            !player)
            return player.error();
    }
    // No role is set here, so the user keeps whatever CreateUserInput starts with. The test later
    // relies on this user being kept out of administration.
    services::CreateUserInput operatorInput;
    operatorInput.organisationId = session.ownerOrganisationId;
    operatorInput.firstName = "Manu";
    operatorInput.lastName = "Tai";
    auto& users = session.services.userManagement();
    auto user = users.createUser(session.actorUserId, operatorInput);
    if (!user)
        return user.error();
    // The name and PIN must match those given to signIn in the flow test.
    if (auto pin = users.setPin(session.actorUserId, user->id, "1357"); !pin)
        return pin.error();
    // The number carries nothing; only success or error matters to the caller.
    return 0;
}

} // namespace

// A new club's first night, tried as an operator would in the real window.
class ClubNightFlowTest final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the windows and the grabbed images carry
    // the theme.
    void initTestCase() { qv::ui::theme::apply(*qApp); }

    // Each step depends on the state left by the ones before it, so the order matters. A failed
    // check returns from the function and ends the whole chain there.
    void aNightStartsFromHomeAndItsPagesAndRoutesWork()
    {
        // The directory and the event id are declared outside the inner block because both windows
        // need them. The first window is destroyed at the end of that block, before the second
        // opens the same directory.
        test::TempDirectory directory;
        QString eventId;
        {
            Window window(directory.path());
            window.controller.start();
            // The directory is still empty, so the program begins with setup.
            QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("setupScreen"), kSlowMs);
            QWidget* setup = window.screen();
            QTRY_VERIFY(uit::isShown(uit::find(setup, QStringLiteral("Organisation name"))));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Organisation name")),
                                   QStringLiteral("Riverside Badminton")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Default Event fee")),
                                   QStringLiteral("8")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Admin first name")),
                                   QStringLiteral("Aroha")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Admin last name")),
                                   QStringLiteral("Ngata")));
            // This PIN, with the Admin's first and last name, is used again to sign in after the
            // restart.
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("4-digit PIN")),
                                   QStringLiteral("2468")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Confirm PIN")),
                                   QStringLiteral("2468")));
            QV_CHECK(uit::click(uit::find<QPushButton>(setup, QStringLiteral("Complete setup"))));
            QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("homeScreen"), kSlowMs);
            // Nothing to start yet: the Admin is sent to the templates.
            QTRY_VERIFY(
                uit::find(window.screen(), QStringLiteral("Club Event setup is required.")));
            QVERIFY(uit::find(window.screen(), QStringLiteral("Set Up Club Event")));

            // The optional stays empty until the callback runs, which tells "not answered yet"
            // apart from a failed Result.
            std::optional<Result<int>> seeded;
            window.controller.withSession<int>(
                &window.window,
                QStringLiteral("Seeding is unavailable."),
                seedClub,
                [&](Result<int> result) { seeded = std::move(result); });
            QTRY_VERIFY_WITH_TIMEOUT(seeded.has_value(), kSlowMs);
            // The message follows the same condition, so error() is read only when the Result
            // holds one.
            QVERIFY2(*seeded, *seeded ? "" : seeded->error().message.c_str());

            // The template was stored through the services rather than on this page, so home is
            // opened again, with a query that sets the address apart from plain /home.
            window.go(QStringLiteral("/home?again=1"));
            QTRY_VERIFY_WITH_TIMEOUT(uit::find(window.screen(), QStringLiteral("Thursday Social")),
                                     kSlowMs);
            // The courts and the fee come from seedClub. The 12 minutes are not set there, so a
            // changed default for new templates would show up here.
            QCOMPARE(uit::textOf(uit::find(window.screen(), QStringLiteral("templateSummary"))),
                     QStringLiteral("12 min · 4 courts · $8.00"));
            QVERIFY(uit::find(window.screen(), QStringLiteral("Default")));
            // Searched from the central widget, since this button belongs to the shell around the
            // page. It is expected only once an event is running.
            QVERIFY(!uit::find<QPushButton>(window.window.centralWidget(),
                                            QStringLiteral("Club Board")));
            uit::grab(&window.window, QStringLiteral("flow-home"));

            QV_CHECK(uit::click(
                uit::find<QPushButton>(window.screen(), QStringLiteral("Start Club Event"))));
            QWidget* dialog = nullptr;
            // The dialog is looked up without the page as root. The macro repeats the whole
            // expression, so the assignment leaves the pointer from the last, successful try.
            QTRY_VERIFY2((dialog = uit::find(nullptr, QStringLiteral("startClubEventDialog")))
                             != nullptr,
                         uit::lastFailure());
            QTRY_VERIFY(uit::isShown(dialog));
            uit::grab(dialog, QStringLiteral("flow-start-dialog"));
            QV_CHECK(uit::click(uit::find<QPushButton>(dialog, QStringLiteral("Start Event"))));
            QTRY_VERIFY_WITH_TIMEOUT(window.address().startsWith(QStringLiteral("/club-board/")),
                                     kSlowMs);
            // What follows the prefix is the id: "/club-board/abc" would give "abc".
            eventId = window.address().mid(QStringLiteral("/club-board/").size());
            // The new night is open here and controlled by this window.
            QTRY_COMPARE_WITH_TIMEOUT(window.controller.state().controllerMode,
                                      application::ControllerMode::CONTROLLER,
                                      kSlowMs);
            QTRY_VERIFY(uit::find<QPushButton>(window.shell(), QStringLiteral("Club Board")));
            QVERIFY(uit::textOf(uit::find(window.shell(), QStringLiteral("shellTitle")))
                        .endsWith(QStringLiteral(" · Thursday Social")));

            window.go(QStringLiteral("/home"));
            QTRY_VERIFY_WITH_TIMEOUT(
                uit::find(window.screen(), QStringLiteral("Resume Club Board")), kSlowMs);
            // The twelve seeded players belong to the club; none is checked in to this event yet,
            // hence Players 0.
            QCOMPARE(uit::textOf(uit::find(window.screen(), QStringLiteral("runningEventFigures"))),
                     QStringLiteral("Round 0 · Players 0 · Courts 4"));
            uit::grab(&window.window, QStringLiteral("flow-home-running"));
            QV_CHECK(uit::click(
                uit::find<QPushButton>(window.screen(), QStringLiteral("Resume Club Board"))));
            // The same id shows that resuming opens the running event and does not start another.
            QTRY_COMPARE(window.address(), QStringLiteral("/club-board/") + eventId);

            // Players are checked in on the Players tab; the other tabs follow.
            window.go(QStringLiteral("/event/%1").arg(eventId));
            // The bare event address is expected to lead on to its overview tab.
            QTRY_COMPARE(window.address(), QStringLiteral("/event/%1/overview").arg(eventId));
            QTRY_VERIFY_WITH_TIMEOUT(
                uit::isShown(uit::find(window.screen(), QStringLiteral("Event Overview"))),
                kSlowMs);
            uit::grab(&window.window, QStringLiteral("flow-event-overview"));
            window.go(QStringLiteral("/event/%1/players").arg(eventId));
            QTableWidget* table = nullptr;
            // The null test comes first, so isShown is asked only about a table that was found.
            QTRY_VERIFY_WITH_TIMEOUT(
                (table = uit::find<QTableWidget>(window.screen(), QStringLiteral("Event Players")))
                        != nullptr
                    && uit::isShown(table),
                kSlowMs);
            for (const QString& name : {QStringLiteral("Ana Lee"),
                                        QStringLiteral("Ben Ode"),
                                        QStringLiteral("Cai Moa"),
                                        QStringLiteral("Dee Rua"),
                                        QStringLiteral("Eli Tan")}) {
                // Waiting for exactly one more row lets each check-in finish before the next
                // begins. The table pointer is kept across passes, so the page must keep the same
                // table widget while rows are added.
                const int before = table->rowCount();
                QV_CHECK(uit::choose(
                    uit::find<QComboBox>(window.screen(), QStringLiteral("Player to check in")),
                    name));
                QV_CHECK(uit::click(
                    uit::find<QPushButton>(window.screen(), QStringLiteral("Check in Player"))));
                QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), before + 1, kSlowMs);
            }
            QV_CHECK(uit::click(
                uit::find<QPushButton>(window.screen(), QStringLiteral("Confirm paid Ana Lee"))));
            // The button going away is the sign that the payment was recorded.
            QTRY_VERIFY_WITH_TIMEOUT(
                !uit::find(window.screen(), QStringLiteral("Confirm paid Ana Lee")), kSlowMs);
            QV_CHECK(uit::click(
                uit::find<QPushButton>(window.screen(), QStringLiteral("Pause Eli Tan"))));
            QTRY_VERIFY_WITH_TIMEOUT(uit::find(window.screen(), QStringLiteral("Resume Eli Tan")),
                                     kSlowMs);
            uit::grab(&window.window, QStringLiteral("flow-event-players"));

            window.go(QStringLiteral("/event/%1/board").arg(eventId));
            QTRY_VERIFY_WITH_TIMEOUT(uit::find(window.screen(), QStringLiteral("liveCounts")),
                                     kSlowMs);
            // Five players were checked in and Eli is paused, which leaves 4 waiting. Only Ana has
            // paid, and no court is disabled until the next step.
            QCOMPARE(uit::textOf(uit::find(window.screen(), QStringLiteral("liveCounts"))),
                     QStringLiteral("Courts: 4 · Waiting: 4 · Paid: 1"));
            QCOMPARE(uit::textOf(uit::find(window.screen(), QStringLiteral("liveTimer"))),
                     QStringLiteral("Ready · waiting to start"));
            uit::grab(&window.window, QStringLiteral("flow-event-live-board"));

            window.go(QStringLiteral("/event/%1/courts").arg(eventId));
            QTRY_VERIFY_WITH_TIMEOUT(
                uit::isShown(uit::find(window.screen(), QStringLiteral("Disable Court 2"))),
                kSlowMs);
            // This change is looked for again after the restart, so Court 2 must stay disabled for
            // the rest of the test.
            QV_CHECK(uit::click(
                uit::find<QPushButton>(window.screen(), QStringLiteral("Disable Court 2"))));
            QTRY_VERIFY_WITH_TIMEOUT(uit::find(window.screen(), QStringLiteral("Enable Court 2")),
                                     kSlowMs);
            uit::grab(&window.window, QStringLiteral("flow-event-courts"));

            // Back and forward walk the history.
            window.controller.navigator().back();
            // The board was the page visited just before the courts, so one step back lands there
            // and one step forward returns.
            QTRY_COMPARE(window.address(), QStringLiteral("/event/%1/board").arg(eventId));
            window.controller.navigator().forward();
            QTRY_COMPARE(window.address(), QStringLiteral("/event/%1/courts").arg(eventId));

            // An unknown page says so inside the shell.
            window.go(QStringLiteral("/nowhere"));
            QTRY_COMPARE(window.screenName(), QStringLiteral("notFoundScreen"));
            QVERIFY(uit::find(window.screen(), QStringLiteral("Page not found")));
            QVERIFY(window.shell());

            // Signed out, a page asks for sign-in and comes back after it; an operator is kept
            // out of administration.
            QV_CHECK(uit::click(uit::find<QPushButton>(window.shell(), QStringLiteral("Log out"))));
            QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("loginScreen"), kSlowMs);
            window.go(QStringLiteral("/reports"));
            // The wanted page travels in the redirect query with its slash encoded as %2F.
            QTRY_COMPARE(window.address(), QStringLiteral("/login?redirect=%2Freports"));
            QVERIFY(signIn(window, QStringLiteral("Manu Tai"), QStringLiteral("1357")));
            QTRY_COMPARE_WITH_TIMEOUT(window.address(), QStringLiteral("/reports"), kSlowMs);
            window.go(QStringLiteral("/admin/users"));
            // The operator is signed in, so the refusal leads to home and not to the login page.
            QTRY_COMPARE(window.address(), QStringLiteral("/home"));
            QVERIFY(!uit::find(window.shell(), QStringLiteral("Administration")));
        }

        // A start address is honoured after sign-in, and opens its event.
        Window window(directory.path(), QStringLiteral("/event/%1/courts").arg(eventId));
        window.controller.start();
        // arg() replaces the lowest-numbered marker, here %1, and so leaves the %2 in each %2F
        // alone. A second arg() call on this string would overwrite those.
        QTRY_COMPARE_WITH_TIMEOUT(
            window.address(),
            QStringLiteral("/login?redirect=%2Fevent%2F%1%2Fcourts").arg(eventId),
            kSlowMs);
        QVERIFY(signIn(window, QStringLiteral("Aroha Ngata"), QStringLiteral("2468")));
        QTRY_COMPARE_WITH_TIMEOUT(
            window.address(), QStringLiteral("/event/%1/courts").arg(eventId), kSlowMs);
        // Finding Enable rather than Disable shows that the court's state was stored and read back
        // by the new window.
        QTRY_VERIFY_WITH_TIMEOUT(uit::find(window.screen(), QStringLiteral("Enable Court 2")),
                                 kSlowMs);
    }

    // Qt Test pairs this with the test of the same name without _data and runs that test once per
    // row.
    void aStartAddressMustStayInsideTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // With just the program name and no route, the start address falls back to "/".
        QTest::newRow("none") << QStringList{QStringLiteral("quorvel")} << QStringLiteral("/");
        QTest::newRow("kept with its query")
            << QStringList{QStringLiteral("--route=/reports?search=ana")}
            << QStringLiteral("/reports?search=ana");
        // Two leading slashes introduce a host in URL syntax, so a value that begins like a page
        // path must still give "/".
        QTest::newRow("another host")
            << QStringList{QStringLiteral("--route=//evil.example/x")} << QStringLiteral("/");
        QTest::newRow("not an address")
            << QStringList{QStringLiteral("--route=https://evil.example")} << QStringLiteral("/");
    }
    void aStartAddressMustStayInsideTheProgram()
    {
        // The names and types must match the columns added in the data function.
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(QuorvelApplication::startAddress(arguments), expected);
    }
};

// Supplies main() with the application object and runs the private slots. The .moc include after
// it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ClubNightFlowTest)
#include "ClubNightFlowTest.moc"
