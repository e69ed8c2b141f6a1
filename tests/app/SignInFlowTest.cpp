/*
 * Follows an administrator from first launch to a second sign-in, using the real window and its
 * form fields. The first window refuses a mismatched PIN confirmation, then completes setup and
 * lands on home already signed in. A second window on the same directory asks for the PIN, refuses
 * a wrong one and accepts the right one. The second window also collects its console lines, from
 * which the test reads what home offered.
 */
#include "TestWindow.h"
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "support/TempDirectory.h"
#include "support/UiTest.h"
#include "widgets/Theme.h"
#include "window/WindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qv;
using namespace qv::app;
namespace uit = qv::test::ui;

namespace {

using Window = test::TestWindow;

} // namespace

// A person installs the program, sets up the club, signs out and in again.
class SignInFlowTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qv::ui::theme::apply(*qApp); }

    void setupSignsTheAdminInAndSignInRequiresThePin()
    {
        // Shared by both windows and declared first, so it outlasts them. The inner block closes
        // the first window before the second opens the same data.
        test::TempDirectory directory;
        {
            Window window(directory.path());
            window.controller.start();
            QTRY_COMPARE(window.screenName(), QStringLiteral("setupScreen"));
            QWidget* setup = window.screen();
            QTRY_VERIFY(uit::isShown(uit::find(setup, QStringLiteral("Organisation name"))));
            uit::grab(&window.window, QStringLiteral("setup"));

            // The tags are typed on purpose: a label that treated the name as rich text would show
            // bold type instead of the characters compared further down.
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Organisation name")),
                                   QStringLiteral("Riverside <b>Badminton</b>")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Default Event fee")),
                                   QStringLiteral("7.5")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Admin first name")),
                                   QStringLiteral("Aroha")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Admin last name")),
                                   QStringLiteral("Ngata")));
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("4-digit PIN")),
                                   QStringLiteral("2468")));
            // Differs from the PIN in its last digit only, so every other field is valid and the
            // confirmation is the one thing that can be refused.
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Confirm PIN")),
                                   QStringLiteral("2467")));
            QV_CHECK(uit::click(uit::find<QPushButton>(setup, QStringLiteral("Complete setup"))));
            QCOMPARE(uit::textOf(setup->findChild<QLabel*>(QStringLiteral("formErrorMessage"))),
                     QStringLiteral("PIN confirmation must match the 4-digit PIN."));

            // Only the confirmation is typed again. Setup can then succeed only if the refused
            // attempt left the other fields filled in.
            QV_CHECK(uit::typeText(uit::find(setup, QStringLiteral("Confirm PIN")),
                                   QStringLiteral("2468")));
            QV_CHECK(uit::click(uit::find<QPushButton>(setup, QStringLiteral("Complete setup"))));
            QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("homeScreen"), 15000);
            QCOMPARE(window.controller.navigator().currentAddress(), QStringLiteral("/home"));
            // Names are data: shown literally, never as markup.
            QCOMPARE(uit::textOf(
                         window.window.screen()->findChild<QLabel*>(QStringLiteral("shellTitle"))),
                     QStringLiteral("Riverside <b>Badminton</b>"));
            uit::grab(&window.window, QStringLiteral("home"));
        }

        // Starting again: the session belonged to the closed window, so sign-in is required.
        Window window(directory.path(), QStringLiteral("/"), std::nullopt, {}, true);
        window.controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("loginScreen"), 10000);
        QWidget* login = window.screen();
        QTRY_VERIFY(uit::isShown(uit::find(login, QStringLiteral("4-digit PIN"))));
        auto* user = uit::find<QComboBox>(login, QStringLiteral("User"));
        // Setup created a single user, so the list holds one entry and the test never has to
        // choose. The wait is there because the list may fill after the screen appears.
        QTRY_COMPARE(user->count(), 1);
        QCOMPARE(user->currentText(), QStringLiteral("Aroha Ngata"));
        uit::grab(&window.window, QStringLiteral("login"));

        QV_CHECK(
            uit::typeText(uit::find(login, QStringLiteral("4-digit PIN")), QStringLiteral("1111")));
        QV_CHECK(uit::click(uit::find<QPushButton>(login, QStringLiteral("Log in"))));
        auto* error = login->findChild<QLabel*>(QStringLiteral("formErrorMessage"));
        // The refusal arrives some time after the click, so the label's text is polled.
        QTRY_COMPARE_WITH_TIMEOUT(
            uit::textOf(error), QStringLiteral("The supplied PIN is invalid."), 10000);
        // A refused PIN is removed from the field, so the next attempt starts from an empty one.
        QCOMPARE(uit::textOf(uit::find(login, QStringLiteral("4-digit PIN"))), QString());

        QV_CHECK(
            uit::typeText(uit::find(login, QStringLiteral("4-digit PIN")), QStringLiteral("2468")));
        QV_CHECK(uit::click(uit::find<QPushButton>(login, QStringLiteral("Log in"))));
        QTRY_COMPARE_WITH_TIMEOUT(window.screenName(), QStringLiteral("homeScreen"), 10000);
        // Home says in the log what it offered and why: no night is running, so a start.
        QTRY_VERIFY(!window.console->matching({"club_event.home_resolved"}).empty());
        // These are copies taken under the collector's lock, so lines logged later do not disturb
        // the checks below. The wait above guarantees that there is a first entry.
        const auto resolved = window.console->matching({"club_event.home_resolved"});
        QVERIFY2(resolved.front().find("durationMs") != std::string::npos,
                 resolved.front().c_str());
        QVERIFY2(resolved.front().find("RESUME") == std::string::npos, resolved.front().c_str());
    }
};

QTEST_MAIN(SignInFlowTest)
#include "SignInFlowTest.moc"
