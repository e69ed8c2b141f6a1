/*
 * Checks what a window does at launch: which screen it opens on, how it reacts to data already in
 * use, whether its round sound obeys the stored preference, and what the embedded build
 * information says. The window tests each use their own temporary directory and poll for the
 * screen, since start-up finishes in the event loop. The sound test replaces the real sound with a
 * counter and feeds hand-made event states straight to the window's sound object, so no night has
 * to be seeded.
 */
#include "TestWindow.h"
#include "foundation/Json.h"
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "sound/RoundSound.h"
#include "support/TempDirectory.h"
#include "window/WindowController.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::app;

namespace {

using Window = test::TestWindow;

// Counts what the window's round sound asks to play.
struct CountingSound final : shell::SoundCue
{
    // The window owns the sound object, so the count lives in the test and is reached by
    // reference. It has to outlive the window.
    explicit CountingSound(int& counter)
        : plays(counter)
    {}
    void preload() override {}
    void playFromStart() override { ++plays; }
    int& plays;
};

// The open event as the window sees it: a controlled timed night with round `round` playing.
runtime::EventSessionState roundPlaying(std::int64_t round)
{
    runtime::EventSessionState open;
    open.status = runtime::SessionStatus::READY;
    open.mode = runtime::ControlMode::CONTROLLER;
    runtime::EventState event;
    event.event.id = "night-1";
    domain::RuntimeCheckpoint checkpoint;
    checkpoint.phase = domain::RuntimePhase::ROUND_PLAYING;
    checkpoint.roundNumber = round;
    // Gives each round its own start: round 1 gets 1,700,000,900,000 and round 2 a value 900,000
    // ms, or fifteen minutes, later. Two states for different rounds therefore never look like the
    // same round.
    checkpoint.roundStartedAt = 1'700'000'000'000 + round * 900'000;
    event.runtime = checkpoint;
    open.openEvent = event;
    return open;
}

} // namespace

class StartupTest final : public QObject
{
    Q_OBJECT

private slots:
    void aFreshDataRootOpensOnSetupAndASecondWindowIsRefusedUntilTheFirstCloses()
    {
        test::TempDirectory directory;
        // Held by pointer so that the test can close this window partway through, while the second
        // one stays open.
        auto first = std::make_unique<Window>(
            directory / "data", QStringLiteral("/"), directory / "exports");
        first->controller.start();
        QTRY_COMPARE(first->screenName(), QStringLiteral("setupScreen"));
        QCOMPARE(first->controller.navigator().currentAddress(), QStringLiteral("/setup"));
        QVERIFY(std::filesystem::exists(directory / "data" / "webview" / "quorvel-sahpool"
                                        / "quorvel.sqlite3"));

        // Same data root as the first window, which is still open, so start-up must end on the
        // fatal-error screen.
        Window second(directory / "data", QStringLiteral("/"), directory / "exports");
        second.controller.start();
        QTRY_COMPARE(second.screenName(), QStringLiteral("fatalErrorScreen"));
        auto* message =
            second.window.screen()->findChild<QLabel*>(QStringLiteral("fatalErrorMessage"));
        QCOMPARE(message->text(),
                 QStringLiteral("Local storage is already open in another application window."));
        auto* code = second.window.screen()->findChild<QLabel*>(QStringLiteral("fatalErrorCode"));
        QCOMPARE(code->text(), QStringLiteral("Code: STORAGE_ALREADY_IN_USE"));

        // The start-up report can be saved from the fatal-error screen.
        second.window.screen()
            ->findChild<QAbstractButton*>(QStringLiteral("downloadStartupReportButton"))
            ->click();
        QVERIFY(std::filesystem::exists(directory / "exports" / "quorvel-startup-report-1.json"));

        // Destroying the first window releases the data. Retry then has to succeed in the same
        // second window, without a new one being built.
        first.reset();
        second.window.screen()
            ->findChild<QAbstractButton*>(QStringLiteral("retryStartupButton"))
            ->click();
        QTRY_COMPARE(second.screenName(), QStringLiteral("setupScreen"));
    }

    // The round sound is the window's from launch (no board needs to have been opened) and
    // follows the stored sound preference.
    void theRoundSoundExistsFromLaunchAndFollowsTheStoredPreference_data()
    {
        // The stored soundEnabled: -1 for no preferences record at all.
        QTest::addColumn<int>("storedSoundEnabled");
        QTest::addColumn<int>("expectedPlays");
        QTest::newRow("nothing stored: sound on") << -1 << 1;
        QTest::newRow("sound switched off") << 0 << 0;
        QTest::newRow("sound switched on") << 1 << 1;
    }
    void theRoundSoundExistsFromLaunchAndFollowsTheStoredPreference()
    {
        QFETCH(int, storedSoundEnabled);
        QFETCH(int, expectedPlays);
        test::TempDirectory directory;
        // A negative value writes no file at all, which tests the default. The file must be in
        // place before the window is built.
        if (storedSoundEnabled >= 0) {
            // The record is stored as JSON text inside another JSON object, hence the two dumps.
            // The temporary stream closes at the end of its statement, so the file is complete
            // when the window reads it.
            const Json record{{"state", {{"soundEnabled", storedSoundEnabled == 1}}},
                              {"version", 0}};
            std::filesystem::create_directories(directory / "data" / "webview");
            std::ofstream(directory / "data" / "webview" / "preferences.json")
                << Json{{"mossbank.ui-preferences", record.dump()}}.dump();
        }
        // Declared before the window, whose sound object keeps a reference to it.
        int plays = 0;
        Window window(directory / "data", QStringLiteral("/"), std::nullopt, [&plays] {
            return std::make_unique<CountingSound>(plays);
        });
        window.controller.start();
        QTRY_COMPARE(window.screenName(), QStringLiteral("setupScreen"));
        RoundSound* sound = window.controller.roundSound();
        QVERIFY(sound != nullptr);
        sound->update(roundPlaying(1)); // the night as it stood when opened: silent
        // The change from round 1 to round 2 is what should sound, so the count is 1 with sound on
        // and 0 with it off.
        sound->update(roundPlaying(2));
        QCOMPARE(plays, expectedPlays);
    }

    // The build information file lies next to the program and is embedded in it, alike.
    void theBuildInformationFileIsShippedAndEmbedded()
    {
        QFile embedded(QStringLiteral(":/quorvel-build.json"));
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        const QByteArray text = embedded.readAll();
        const QJsonObject info = QJsonDocument::fromJson(text).object();
        QCOMPARE(info.value(QStringLiteral("buildId")).toString(),
                 QStringLiteral(QUORVEL_EXPECTED_BUILD_ID));
        QCOMPARE(info.value(QStringLiteral("storageMode")).toString(),
                 QStringLiteral("desktop-sahpool"));
        // Compares the recorded version with the SQLite library this test really runs with.
        QCOMPARE(info.value(QStringLiteral("sqliteVersion")).toString(),
                 QString::fromLatin1(sqlite3_libversion()));
        QCOMPARE(info.value(QStringLiteral("diagnosticSchemaVersion")).toInt(), 1);
        // The four keys checked above must be the only ones; a new key needs its own check and a
        // higher count.
        QCOMPARE(info.size(), 4);

        QFile besideTheProgram(QStringLiteral(QUORVEL_BUILD_INFO_FILE));
        QVERIFY(besideTheProgram.open(QIODevice::ReadOnly));
        // Compared byte for byte, so even a difference in white space fails.
        QCOMPARE(besideTheProgram.readAll(), text);
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
