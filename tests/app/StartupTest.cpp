#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "support/TempDirectory.h"
#include "window/WindowController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <filesystem>

using namespace qv;
using namespace qv::app;

namespace {

// One window of the program on a given data root.
struct Window
{
    Window(const std::filesystem::path& dataRoot, const std::filesystem::path& exports)
        : host(window, exports, exports / "Downloads")
        , log({"report-1", "1.5.0+test", "desktop-sahpool"}, clock, [](const std::string&, bool) {})
        , controller(window, host, log, settings(dataRoot))
    {
        window.show();
    }

    static WindowController::Settings settings(const std::filesystem::path& dataRoot)
    {
        WindowController::Settings settings;
        settings.location = platform::resolveDataLocation({dataRoot.string(), std::nullopt, {}});
        settings.buildId = "1.5.0+test";
        settings.appVersion = "1.5.0";
        return settings;
    }

    // The routed screen inside the shell, or the window's own screen before the shell exists.
    QString screenName() const
    {
        QWidget* screen = window.screen();
        if (auto* shell = qobject_cast<ui::ApplicationShell*>(screen))
            screen = shell->screen();
        return screen ? screen->objectName() : QString();
    }

    platform::SystemClock clock;
    MainWindow window;
    DesktopHost host;
    shell::StartupLog log;
    WindowController controller;
};

} // namespace

class StartupTest final : public QObject
{
    Q_OBJECT

private slots:
    void aFreshDataRootOpensOnSetupAndASecondWindowIsRefusedUntilTheFirstCloses()
    {
        test::TempDirectory directory;
        auto first = std::make_unique<Window>(directory / "data", directory / "exports");
        first->controller.start();
        QTRY_COMPARE(first->screenName(), QStringLiteral("setupScreen"));
        QCOMPARE(first->controller.navigator().currentAddress(), QStringLiteral("/setup"));
        QVERIFY(std::filesystem::exists(directory / "data" / "webview" / "quorvel-sahpool" / "quorvel.sqlite3"));

        Window second(directory / "data", directory / "exports");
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
