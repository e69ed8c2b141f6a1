#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "platform/ServiceLoop.h"
#include "shell/StartupLog.h"
#include "startup/DesktopStartup.h"
#include "support/TempDirectory.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <filesystem>

using namespace qv;
using namespace qv::app;

namespace {

// One window of the program on a given data root: its own service thread and start-up.
struct Window
{
    explicit Window(const std::filesystem::path& dataRoot, const std::filesystem::path& exports)
        : host(window, exports, exports / "Downloads")
        , log({"report-1", "1.5.0+test", "desktop-sahpool"}, clock, [](const std::string&, bool) {})
        , loop("quorvel-service", clock)
        , startup(window, host, platform::resolveDataLocation({dataRoot.string(), std::nullopt, {}}), log, loop)
    {
        window.show();
    }
    ~Window() { startup.shutdown(); loop.stop(); }

    QString screenName() const { return window.screen() ? window.screen()->objectName() : QString(); }

    platform::SystemClock clock;
    MainWindow window;
    DesktopHost host;
    shell::StartupLog log;
    platform::ServiceLoop loop;
    DesktopStartup startup;
};

} // namespace

class StartupTest final : public QObject
{
    Q_OBJECT

private slots:
    void opensTheDatabaseAndRefusesASecondWindowUntilTheFirstCloses()
    {
        test::TempDirectory directory;
        auto first = std::make_unique<Window>(directory / "data", directory / "exports");
        first->startup.start();
        QTRY_COMPARE(first->screenName(), QStringLiteral("storageOpenScreen"));
        QVERIFY(std::filesystem::exists(directory / "data" / "webview" / "quorvel-sahpool" / "quorvel.sqlite3"));

        Window second(directory / "data", directory / "exports");
        second.startup.start();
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
        QTRY_COMPARE(second.screenName(), QStringLiteral("storageOpenScreen"));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
