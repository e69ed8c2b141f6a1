#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "support/TempDirectory.h"
#include "window/WindowController.h"

#include "TestWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <filesystem>

using namespace qv;
using namespace qv::app;

namespace {

using Window = test::TestWindow;

} // namespace

class StartupTest final : public QObject
{
    Q_OBJECT

private slots:
    void aFreshDataRootOpensOnSetupAndASecondWindowIsRefusedUntilTheFirstCloses()
    {
        test::TempDirectory directory;
        auto first = std::make_unique<Window>(directory / "data", QStringLiteral("/"), directory / "exports");
        first->controller.start();
        QTRY_COMPARE(first->screenName(), QStringLiteral("setupScreen"));
        QCOMPARE(first->controller.navigator().currentAddress(), QStringLiteral("/setup"));
        QVERIFY(std::filesystem::exists(directory / "data" / "webview" / "quorvel-sahpool" / "quorvel.sqlite3"));

        Window second(directory / "data", QStringLiteral("/"), directory / "exports");
        second.controller.start();
        QTRY_COMPARE(second.screenName(), QStringLiteral("fatalErrorScreen"));
        auto* message = second.window.screen()->findChild<QLabel*>(QStringLiteral("fatalErrorMessage"));
        QCOMPARE(message->text(), QStringLiteral("Local storage is already open in another application window."));
        auto* code = second.window.screen()->findChild<QLabel*>(QStringLiteral("fatalErrorCode"));
        QCOMPARE(code->text(), QStringLiteral("Code: STORAGE_ALREADY_IN_USE"));

        // The start-up report can be saved from the fatal-error screen.
        second.window.screen()->findChild<QAbstractButton*>(QStringLiteral("downloadStartupReportButton"))->click();
        QVERIFY(std::filesystem::exists(directory / "exports" / "quorvel-startup-report-1.json"));

        first.reset();
        second.window.screen()->findChild<QAbstractButton*>(QStringLiteral("retryStartupButton"))->click();
        QTRY_COMPARE(second.screenName(), QStringLiteral("setupScreen"));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
