/*
 * Tests the home screen and its start dialog against a fake facade that stores callbacks and never
 * answers by itself. A test calls a stored callback with data or an Error and so decides when, and
 * in which order, answers arrive. Building a HomeScreen already asks for a load, so loads.back()
 * can be answered straight after construction, even before the screen is shown. Clicking through
 * the dialog adds a request to starts, and startDone then ends that call with success or failure.
 * The facade is declared before the screen or dialog that uses it, so it outlives them.
 */
#include "home/HomeScreen.h"

#include "home/StartClubEventDialog.h"
#include "support/TextFit.h"
#include "support/UiTest.h"
#include "widgets/FormErrorArea.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace qv;
using namespace qv::ui;
namespace uit = qv::test::ui;

namespace {

// Answers Home's calls when the test says so, and keeps what was asked.
class FakeHomeFacade final : public HomeFacade
{
public:
    void load(std::function<void(Result<HomeData>)> done) override
    {
        // Only stored, so the screen stays in its loading state until a test invokes the callback.
        loads.push_back(std::move(done));
    }
    void start(const ClubEventStart& request,
               std::function<void(Result<StartedClubNight>)> done) override
    {
        // The request is copied, so a test can inspect it after the dialog has changed or closed.
        // Requests accumulate, while the callback of an earlier start is overwritten by the next.
        starts.push_back(request);
        startDone = std::move(done);
    }

    // Oldest first, and nothing is removed: back() is the latest request, and front() lets a test
    // send a late answer to the first one.
    std::vector<std::function<void(Result<HomeData>)>> loads;
    std::vector<ClubEventStart> starts;
    // Empty until the first start; calling it before then would throw std::bad_function_call.
    std::function<void(Result<StartedClubNight>)> startDone;
};

// Builds a template with fixed figures that the tests expect to see converted: 720 seconds as 12
// minutes, 90 as 1.5 and a fee of 800 as 8.00. The courts are listed as c2, c1, out of sorted
// order, so a test can tell whether the template's own order is kept.
domain::ClubEventProfile clubTemplate(std::string id, std::string name, bool isDefault = false)
{
    domain::ClubEventProfile profile;
    profile.id = std::move(id);
    profile.organisationId = "org";
    profile.name = std::move(name);
    profile.isDefault = isDefault;
    profile.timing.playingDurationSeconds = 720;
    profile.timing.changeoverDurationSeconds = 90;
    profile.timing.nextRoundPreparationLeadSeconds = 120;
    profile.timing.upcomingRoundLockLeadSeconds = 30;
    profile.defaultCourtIds = {"c2", "c1"};
    profile.defaultFeeMinor = 800;
    return profile;
}

domain::Court court(std::string id, std::string name)
{
    domain::Court result;
    result.id = std::move(id);
    result.name = std::move(name);
    return result;
}

// The selected template comes second in the list, so a screen that merely kept the given order
// would fail the card test. The selected id has to match one of the templates. "Court <3>" looks
// like markup, to show that names are displayed as plain data.
HomeData twoTemplates()
{
    HomeData data;
    data.resolution = TemplateResolution::SELECTED;
    data.selectedTemplateId = "t-z";
    data.activeTemplates = {clubTemplate("t-a", "Autumn Ladder"),
                            clubTemplate("t-z", "Thursday Social", true)};
    data.activeCourts = {court("c1", "Court 1"), court("c2", "Court 2"), court("c3", "Court <3>")};
    return data;
}

// Returns the template names in the order findChildren meets the labels, without asking whether
// they are visible. An empty list therefore means that no template card exists.
QStringList templateNames(QWidget* screen)
{
    QStringList names;
    for (auto* label : screen->findChildren<QLabel*>(QStringLiteral("templateName")))
        names << uit::textOf(label);
    return names;
}

// The home screen creates the dialog itself, so tests look for it among the application's
// top-level windows. A closed dialog that has not been deleted yet is passed over by the
// visibility check. Returns null when none is open, which lets callers poll it.
StartClubEventDialog* openDialog()
{
    for (auto* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<StartClubEventDialog*>(widget);
            dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

class HomeScreenTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    void cardsPutTheSelectedDefaultFirstAndDescribeTheTemplate()
    {
        FakeHomeFacade facade;
        HomeScreen screen(facade, false);
        screen.resize(1280, 820);
        screen.show();
        // No answer has been given yet, so this is the state between the request and its result.
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("homeLoading"))),
                 QStringLiteral("Loading Club Event…"));
        facade.loads.back()(twoTemplates());
        // The data lists "Autumn Ladder" first; the selected "t-z" has to move ahead of it.
        QCOMPARE(templateNames(&screen),
                 (QStringList{QStringLiteral("Thursday Social"), QStringLiteral("Autumn Ladder")}));
        // With several cards each start button names its template.
        QV_FIND(start, QPushButton, &screen, QStringLiteral("Start Thursday Social"));
        // The button was found by its accessible name, which includes the template, while its
        // visible caption stays the same on each card.
        QCOMPARE(uit::textOf(start), QStringLiteral("Start Club Event"));
        QVERIFY(uit::find(&screen, QStringLiteral("Default")));
        // QTRY_VERIFY runs the event loop between attempts, which gives newly built widgets time
        // to be laid out and shown.
        QTRY_VERIFY(uit::isShown(uit::find(&screen, QStringLiteral("Event diagnostics"))));
        uit::grab(&screen, QStringLiteral("home-templates"));
    }

    void templateSummaryShowsMinutesCourtsAndFee_data()
    {
        QTest::addColumn<int>("playingSeconds");
        QTest::addColumn<int>("courts");
        QTest::addColumn<int>("feeMinor");
        QTest::addColumn<QString>("expected");
        // 750 / 60 gives 12.5, one court takes the singular, and 800 minor units read as $8.00.
        QTest::newRow("half minutes")
            << 750 << 1 << 800 << QStringLiteral("12.5 min · 1 court · $8.00");
        QTest::newRow("whole minutes")
            << 720 << 4 << 1250 << QStringLiteral("12 min · 4 courts · $12.50");
        // 700 / 60 is 11.666…, rounded to two decimals as 11.67. Zero courts takes the plural, and
        // a zero fee is still written out as an amount.
        QTest::newRow("free, no courts")
            << 700 << 0 << 0 << QStringLiteral("11.67 min · 0 courts · $0.00");
    }
    void templateSummaryShowsMinutesCourtsAndFee()
    {
        QFETCH(int, playingSeconds);
        QFETCH(int, courts);
        QFETCH(int, feeMinor);
        QFETCH(QString, expected);
        auto profile = clubTemplate("t", "T");
        profile.timing.playingDurationSeconds = playingSeconds;
        // Fills the list with the same id repeated, since the summary counts the entries and does
        // not look at which courts they are.
        profile.defaultCourtIds.assign(static_cast<std::size_t>(courts), "c");
        profile.defaultFeeMinor = feeMinor;
        QCOMPARE(HomeScreen::templateSummary(profile), expected);
    }

    void aRunningNightIsResumedFromItsCard()
    {
        FakeHomeFacade facade;
        HomeScreen screen(facade, true);
        // Attached before the click, because a spy records just the signals sent after it was
        // created.
        QSignalSpy resume(&screen, &HomeScreen::resumeRequested);
        HomeData data = twoTemplates();
        // The three numbers reappear below as round 3, 14 players and 4 courts. The tags in the
        // name must show as written.
        data.running = RunningClubNight{"night-1", "Thursday <b>Social</b>", 3, 14, 4};
        facade.loads.back()(data);
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("runningEventName"))),
                 QStringLiteral("Thursday <b>Social</b>"));
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("runningEventFigures"))),
                 QStringLiteral("Round 3 · Players 14 · Courts 4"));
        QVERIFY(uit::find(&screen, QStringLiteral("Running event")));
        // The data still carries two templates and a selection, yet the running night takes their
        // place.
        QVERIFY(templateNames(&screen).isEmpty());
        screen.resize(1280, 820);
        screen.show();
        QTRY_VERIFY(
            uit::isShown(uit::find<QPushButton>(&screen, QStringLiteral("Resume Club Board"))));
        QV_CHECK(uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Resume Club Board"))));
        QCOMPARE(resume.count(), 1);
        // The signal's first argument is the id of the night, not its displayed name.
        QCOMPARE(resume.at(0).at(0).toString(), QStringLiteral("night-1"));
        uit::grab(&screen, QStringLiteral("home-running"));
    }

    void withoutASelectedTemplateHomeAsksForSetUp_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("forward");
        // The enum travels as an int and is cast back in the test, so the column type needs no
        // registration with Qt's meta-type system.
        QTest::newRow("ambiguous, admin")
            << int(TemplateResolution::AMBIGUOUS) << true
            << QStringLiteral("Choose a default event template before starting.")
            << QStringLiteral("Set Up Club Event");
        QTest::newRow("none, operator")
            << int(TemplateResolution::NONE) << false
            << QStringLiteral("Club Event setup is required.")
            << QStringLiteral("Ask an administrator to set up an event template.");
    }
    void withoutASelectedTemplateHomeAsksForSetUp()
    {
        QFETCH(int, resolution);
        QFETCH(bool, admin);
        QFETCH(QString, message);
        QFETCH(QString, forward);
        FakeHomeFacade facade;
        HomeScreen screen(facade, admin);
        QSignalSpy setUp(&screen, &HomeScreen::setUpRequested);
        HomeData data = twoTemplates();
        // Only the resolution changes; two templates and a selected id remain in the data. The
        // screen must therefore go by the resolution and show no cards.
        data.resolution = static_cast<TemplateResolution>(resolution);
        facade.loads.back()(data);
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("setUpMessage"))), message);
        // Looked up as a plain QWidget because the row decides what it is: a button for an admin,
        // a line of text for an operator.
        QV_FIND(next, QWidget, &screen, forward);
        QVERIFY(templateNames(&screen).isEmpty());
        // Must hold in both directions: an admin gets the button, and an operator must not have
        // one at all.
        QCOMPARE(uit::find<QPushButton>(&screen, QStringLiteral("Set Up Club Event")) != nullptr,
                 admin);
        if (admin) {
            screen.show();
            QV_CHECK(uit::click(next));
            QCOMPARE(setUp.count(), 1);
        }
    }

    void aFailedLoadOffersRetry()
    {
        FakeHomeFacade facade;
        HomeScreen screen(facade, false);
        screen.show();
        facade.loads.back()(Error::of(ErrorCode::QUERY_FAILED, "disk"));
        // The error's own detail, "disk", does not appear; the user reads a fixed sentence
        // instead.
        QCOMPARE(uit::textOf(uit::find(&screen, QStringLiteral("homeLoadFailure"))),
                 QStringLiteral("Club Event configuration could not be loaded."));
        // This widget is expected after a successful load, so its absence sets the failed state
        // apart.
        QVERIFY(!uit::find(&screen, QStringLiteral("Event diagnostics")));
        QTRY_VERIFY(uit::isShown(uit::find<QPushButton>(&screen, QStringLiteral("Retry"))));
        QV_CHECK(uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Retry"))));
        // Retry has to ask the facade again, which adds a second callback; back() now refers to
        // the new request.
        QCOMPARE(facade.loads.size(), std::size_t(2));
        facade.loads.back()(twoTemplates());
        QCOMPARE(templateNames(&screen).size(), 2);
        // An answer to the abandoned first load changes nothing.
        facade.loads.front()(Error::of(ErrorCode::QUERY_FAILED, "late"));
        // The fake keeps the first callback, so it can still be called after the second load has
        // been answered. The two cards must survive that late error.
        QCOMPARE(templateNames(&screen).size(), 2);
    }

    void theDialogSendsTonightsValuesAndOpensTheNight()
    {
        FakeHomeFacade facade;
        HomeScreen screen(facade, false);
        QSignalSpy started(&screen, &HomeScreen::clubEventStarted);
        screen.resize(1280, 820);
        screen.show();
        HomeData data = twoTemplates();
        // Removes "Thursday Social", the selected template, so the selection has to be pointed at
        // the one that is left.
        data.activeTemplates.pop_back();
        data.selectedTemplateId = "t-a";
        facade.loads.back()(data);
        // A single card keeps its plain button name.
        QTRY_VERIFY(
            uit::isShown(uit::find<QPushButton>(&screen, QStringLiteral("Start Club Event"))));
        QV_CHECK(uit::click(uit::find<QPushButton>(&screen, QStringLiteral("Start Club Event"))));
        // Polled, because the dialog may appear some events after the click.
        QTRY_VERIFY(openDialog());
        auto* dialog = openDialog();
        // The fields convert what the template stores: 720 seconds show as 12 minutes, 90 seconds
        // as 1.5 and 800 minor units as 8.00.
        QCOMPARE(uit::textOf(uit::find(dialog, QStringLiteral("Playing time (minutes)"))),
                 QStringLiteral("12"));
        QCOMPARE(uit::textOf(uit::find(dialog, QStringLiteral("Changeover (minutes)"))),
                 QStringLiteral("1.5"));
        QCOMPARE(uit::textOf(uit::find(dialog, QStringLiteral("Default fee (NZD)"))),
                 QStringLiteral("8.00"));
        QVERIFY(uit::find(dialog, QStringLiteral("Matching: Balanced Club Play")));
        // Court names are data: "&" and "<" show as written.
        QV_FIND(court3, QCheckBox, dialog, QStringLiteral("Court <3>"));
        // "c3" is not among the template's default courts, so its box starts unchecked.
        QVERIFY(!court3->isChecked());
        uit::grab(dialog, QStringLiteral("start-club-event-dialog"));

        // Unchecking and checking appends: c2 stays first, c1 moves to the end, c3 follows.
        QV_CHECK(uit::click(uit::find(dialog, QStringLiteral("Court 1"))));
        QV_CHECK(uit::click(court3));
        QV_CHECK(uit::click(uit::find(dialog, QStringLiteral("Court 1"))));
        QV_CHECK(uit::typeText(uit::find(dialog, QStringLiteral("Playing time (minutes)")),
                               QStringLiteral("1.25")));
        QV_CHECK(uit::typeText(uit::find(dialog, QStringLiteral("Default fee (NZD)")),
                               QStringLiteral("10.5")));
        QV_CHECK(uit::click(uit::find<QPushButton>(dialog, QStringLiteral("Start Event"))));
        QCOMPARE(facade.starts.size(), std::size_t(1));
        const auto& sent = facade.starts.back();
        // The request carries the template the dialog was opened for, next to the values changed
        // for tonight.
        QCOMPARE(sent.openedTemplate.id, std::string("t-a"));
        // The typed 1.25 minutes times 60 gives 75 seconds.
        QCOMPARE(sent.playingDurationSeconds, 75);
        // Left alone in the dialog, so the displayed 1.5 minutes must turn back into exactly 90
        // seconds. The two lead times below were not edited either and keep the template's values.
        QCOMPARE(sent.changeoverDurationSeconds, 90);
        QCOMPARE(sent.nextRoundPreparationLeadSeconds, 120);
        QCOMPARE(sent.upcomingRoundLockLeadSeconds, 30);
        // The order follows the clicks: [c2, c1] becomes [c2] when Court 1 is unchecked, then [c2,
        // c3], then [c2, c3, c1] when it is checked again.
        QCOMPARE(sent.enabledCourtIds, (std::vector<std::string>{"c2", "c3", "c1"}));
        // The typed "10.5" counts as 10.50, which is 1050 minor units; the missing second decimal
        // must not turn it into 105.
        QCOMPARE(sent.defaultFeeMinor, 1050);
        // A second click while the call runs sends nothing more.
        QVERIFY(!uit::click(uit::find<QPushButton>(dialog, QStringLiteral("Starting…"))));
        QCOMPARE(facade.starts.size(), std::size_t(1));

        // Ends the pending call with success. The dialog then closes, and the home screen passes
        // the new night's id on in its own signal.
        facade.startDone(StartedClubNight{"night-9"});
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("night-9"));
    }

    void theDialogRefusesABadFeeAndShowsFailuresKeepingItsValues()
    {
        FakeHomeFacade facade;
        auto profile = clubTemplate("t-a", "Thursday Social");
        // Built directly, without a home screen, so its reaction to bad input and to failed calls
        // is tested alone.
        StartClubEventDialog dialog(
            profile, {court("c1", "Court 1"), court("c2", "Court 2")}, facade);
        dialog.show();
        // "08.5" is refused although the other test gets "10.5" accepted, so it is the leading
        // zero that makes it invalid.
        QV_CHECK(uit::typeText(uit::find(&dialog, QStringLiteral("Default fee (NZD)")),
                               QStringLiteral("08.5")));
        QV_CHECK(uit::click(uit::find<QPushButton>(&dialog, QStringLiteral("Start Event"))));
        // The fee is checked in the dialog itself, before any request goes out.
        QVERIFY(facade.starts.empty());
        QVERIFY(uit::find(
            &dialog, QStringLiteral("Enter a non-negative NZD amount with at most two decimals.")));

        // Every court unchecked still goes to the service, which decides.
        QV_CHECK(uit::typeText(uit::find(&dialog, QStringLiteral("Default fee (NZD)")),
                               QStringLiteral("0")));
        // Both courts are defaults of the template and start checked, so one click on each leaves
        // none selected.
        QV_CHECK(uit::click(uit::find(&dialog, QStringLiteral("Court 1"))));
        QV_CHECK(uit::click(uit::find(&dialog, QStringLiteral("Court 2"))));
        QV_CHECK(uit::click(uit::find<QPushButton>(&dialog, QStringLiteral("Start Event"))));
        QCOMPARE(facade.starts.size(), std::size_t(1));
        QVERIFY(facade.starts.back().enabledCourtIds.empty());
        facade.startDone(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                   "club event profile must have at least one court"));
        // For this error code the text that came with the error is shown unchanged.
        QCOMPARE(dialog.errorArea()->message(),
                 QStringLiteral("club event profile must have at least one court"));
        QVERIFY(dialog.isVisible());
        // The dialog stays open with the typed "0" still in place, so the user can correct the
        // courts and try again.
        QCOMPARE(uit::textOf(uit::find(&dialog, QStringLiteral("Default fee (NZD)"))),
                 QStringLiteral("0"));

        // Finding and clicking "Start Event" again shows that the button has left its "Starting…"
        // state after the failure.
        QV_CHECK(uit::click(uit::find<QPushButton>(&dialog, QStringLiteral("Start Event"))));
        facade.startDone(Error::of(ErrorCode::UNEXPECTED_FAILURE, "std::bad_alloc"));
        // An unexpected failure gets a general sentence, and the internal text "std::bad_alloc"
        // stays hidden.
        QCOMPARE(dialog.errorArea()->message(),
                 QStringLiteral("Club Event could not be started. Please try again."));
    }

    // Home and the start dialog at the room they get in a 1280x900 window with the navigation
    // open: every heading, label, button and field label reads whole.
    void homeAndTheStartDialogReadWholeAt1280x900()
    {
        // Takes the navigation drawer and the header off the window, and the content padding twice
        // from each dimension, once per side.
        const QSize contentArea(1280 - theme::kNavigationDrawerWidth - 2 * theme::kContentPadding,
                                900 - theme::kHeaderHeight - 2 * theme::kContentPadding);
        FakeHomeFacade facade;
        HomeScreen screen(facade, true);
        screen.resize(contentArea);
        screen.show();
        HomeData data = twoTemplates();
        // Replaces the selected template's name with a long one holding a dash and an ampersand,
        // which strains the room on the card. The start button's accessible name follows it.
        data.activeTemplates.back().name = "Thursday Social Night — Intermediate & Advanced";
        facade.loads.back()(data);
        // Lets the pending layout work finish, so the texts are measured at their final sizes.
        QApplication::processEvents();
        // Findings from the screen and the dialog are gathered here and checked once at the end,
        // so a single run reports them all. The prefixes tell which of the two a finding came
        // from.
        QStringList problems;
        for (const QString& problem : uit::unreadableTexts(&screen))
            problems << QStringLiteral("home: ") + problem;
        uit::grab(&screen, QStringLiteral("home-1280x900"));

        QV_CHECK(uit::click(uit::find<QPushButton>(
            &screen, QStringLiteral("Start Thursday Social Night — Intermediate & Advanced"))));
        QTRY_VERIFY(openDialog());
        auto* dialog = openDialog();
        // Unfolds the extra timing fields, so the height taken from the size hint afterwards
        // includes them.
        QV_CHECK(uit::click(uit::find(dialog, QStringLiteral("Advanced timing"))));
        // The test screen is 600 pixels high; a 1280x900 screen gives the dialog its full height.
        dialog->resize(dialog->width(), std::min(dialog->sizeHint().height(), 860));
        QApplication::processEvents();
        uit::grab(dialog, QStringLiteral("start-club-event-dialog-advanced"));
        for (const QString& problem : uit::unreadableTexts(dialog))
            problems << QStringLiteral("start dialog: ") + problem;
        // Closed before the final check, because QVERIFY2 returns from the test on failure and
        // would leave the dialog open.
        dialog->reject();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(HomeScreenTest)
#include "HomeScreenTest.moc"
