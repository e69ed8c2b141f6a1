// Times what an operator waits for at the start of a night: the program window from start to
// the sign-in screen, and a typed PIN to Home. Runs offscreen on a temporary club; prints the
// median and p95 of each over several runs.
// Usage: quorvel-bench-startup [runs]

#include "application/ApplicationServices.h"
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "platform/ServiceLoop.h"
#include "services/auth/FirstRunSetup.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "widgets/Theme.h"
#include "window/WindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qv;

namespace {

// Looks through the frame: when the window shows an ApplicationShell, the screen inside it is
// returned, otherwise the window's own screen. Before any screen is up the result can be null, so
// the conditions in main() test it first.
QWidget* routedScreen(app::MainWindow& window)
{
    QWidget* screen = window.screen();
    if (auto* shell = qobject_cast<ui::ApplicationShell*>(screen))
        screen = shell->screen();
    return screen;
}

// Start-up and sign-in move on through events of this thread, so waiting has to keep handling
// them; a plain sleep would hold up what it waits for. The condition is tested before the time
// limit, so one that already holds returns true at once.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Creates the club through the program's own first-run setup. The services live only in this
// function, so they are gone before the first timed run opens the same profile.
void setUpClub(const std::filesystem::path& profile)
{
    // The options below hold pointers to these five objects. They are declared before the
    // services, so they are destroyed after them.
    platform::SystemClock clock;
    platform::SteadyClock monotonic;
    platform::OpenSslCrypto crypto;
    platform::InMemoryKeyValueStore preferences;
    platform::InMemoryKeyValueStore session;
    application::ApplicationServices::Options options;
    options.profileDirectory = profile;
    options.preferences = &preferences;
    options.sessionStore = &session;
    options.clock = &clock;
    options.monotonic = &monotonic;
    options.crypto = &crypto;
    // Callbacks handed to the dispatcher are dropped: no event loop runs during the setup, and the
    // calls used here return their results directly.
    options.dispatcher = [](std::function<void()>) {};
    options.consoleOutput = [](diagnostics::LogLevel, std::string_view) {};
    auto services = application::ApplicationServices::create(options);
    // Without a club there is no sign-in to time, so a failure here ends the program.
    if (!services || !(*services)->storage().open())
        std::abort();
    services::SetupInput input;
    input.name = "Riverside Badminton";
    input.admin.firstName = "Aroha";
    input.admin.lastName = "Ngata";
    // Has to be the PIN that main() types at the sign-in screen.
    input.admin.pin = "2468";
    if (!(*services)->firstRunSetup().setup(input))
        std::abort();
}

// Rounds to the nearest position in the sorted list. With 7 runs the median is at 0.5 * 6 + 0.5 =
// 3.5, so index 3, the fourth value; the p95 is at 0.95 * 6 + 0.5 = 6.2, so index 6, the slowest
// run. The list must not be empty, as size() - 1 would wrap around.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt picks its platform when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::theme::apply(application);
    // Text that is not a number reads as 0 and becomes one run, so the lists passed to
    // percentile() have at least one value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QTemporaryDir directory;
    const std::filesystem::path root = directory.path().toStdString();
    setUpClub(root / "webview");

    std::vector<double> toSignIn;
    std::vector<double> toHome;
    // Each run builds its own window, host, log and controller on the one shared club. Loading the
    // program and creating the QApplication happen once, before the loop, and are in none of the
    // times.
    for (int run = 0; run < runs; ++run) {
        platform::SystemClock clock;
        shell::StartupLog log(
            {"bench", "bench", "desktop-sahpool"}, clock, [](const std::string&, bool) {});
        app::MainWindow window;
        app::DesktopHost host(window, root / "exports", root / "Downloads");
        app::WindowController::Settings settings;
        settings.location = platform::resolveDataLocation({root.string(), std::nullopt, {}});
        settings.buildId = "bench";
        settings.appVersion = "1.5.0";
        app::WindowController controller(window, host, log, settings);

        QElapsedTimer timer;
        timer.start();
        window.show();
        controller.start();
        QComboBox* user = nullptr;
        // The screen alone is not enough: an operator can sign in only when the user list has been
        // filled, so the wait goes on until it has an entry. On a timeout the program ends with 1
        // and prints no figures.
        if (!waitFor([&] {
                QWidget* screen = routedScreen(window);
                user = screen && screen->objectName() == QStringLiteral("loginScreen")
                           ? screen->findChild<QComboBox*>(QStringLiteral("userField"))
                           : nullptr;
                return user && user->count() > 0;
            }))
            return 1;
        toSignIn.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        QWidget* login = routedScreen(window);
        login->findChild<QLineEdit*>(QStringLiteral("pinField"))->setText(QStringLiteral("2468"));
        // Started again after the PIN is in the field, so the time runs from the click to Home.
        timer.restart();
        login->findChild<QPushButton*>(QStringLiteral("loginButton"))->click();
        if (!waitFor([&] {
                QWidget* screen = routedScreen(window);
                return screen && screen->objectName() == QStringLiteral("homeScreen");
            }))
            return 1;
        toHome.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Comes after both times are taken, and before the next run opens the same profile.
        controller.shutdown();
    }
    std::printf("{\"runs\": %d, \"startToSignInMs\": {\"median\": %.1f, \"p95\": %.1f}, "
                "\"pinToHomeMs\": {\"median\": %.1f, \"p95\": %.1f}}\n",
                runs,
                percentile(toSignIn, 0.5),
                percentile(toSignIn, 0.95),
                percentile(toHome, 0.5),
                percentile(toHome, 0.95));
    return 0;
}
