/*
 * Opens the local storage away from the GUI thread and shows the result in the window. start()
 * puts up the loading screen and sends openStorage() to the service loop; its Outcome comes back
 * by value to showOutcome(), which shows either the opened data or the error screen, whose retry
 * button leads back to start(). shutdown() closes the storage on the same loop.
 */
#include "startup/DesktopStartup.h"

#include "app/FatalErrorScreen.h"
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "persistence/StartupFailure.h"
#include "platform/QtConversions.h"
#include "platform/ServiceCall.h"
#include "widgets/Heading.h"

#include <QVBoxLayout>

namespace qv::app {

DesktopStartup::DesktopStartup(MainWindow& window,
                               DesktopHost& host,
                               platform::DataLocation location,
                               shell::StartupLog& startupLog,
                               platform::ServiceLoop& serviceLoop)
    : m_window(window)
    , m_host(host)
    , m_location(std::move(location))
    , m_startupLog(startupLog)
    , m_serviceLoop(serviceLoop)
{}

DesktopStartup::~DesktopStartup()
{
    // Has to come before the members are destroyed, so that the storage is closed on its own
    // thread and not by the destructor of m_storage here.
    shutdown();
}

void DesktopStartup::start()
{
    if (m_running)
        return;
    // Set until the outcome is back, so a second start() or retry() in the meantime does nothing.
    m_running = true;
    m_window.setScreen(ui::createLoadingScreen());
    callService<Outcome>(
        m_serviceLoop, this, [this] { return openStorage(); }, [this](Outcome outcome) {
            m_running = false;
            showOutcome(outcome);
        });
}

void DesktopStartup::retry()
{
    if (m_running)
        return; // one retry at a time
    start();
}

DesktopStartup::Outcome DesktopStartup::openStorage()
{
    // On a retry the storage of the failed attempt is still held. It is closed and released before
    // a new one is made for the same profile directory; the result of that close is ignored.
    if (m_storage) {
        [[maybe_unused]] auto closed = m_storage->close();
        m_storage.reset();
    }
    application::LocalStorage::Options options;
    options.profileDirectory = m_location.profileDirectory;
    options.startupEvents = [this](const std::vector<persistence::StartupEvent>& events) {
        Json list = Json::array();
        for (const auto& event : events)
            list.push_back(event.toJson());
        m_startupLog.recordEvents(list);
    };
    m_storage = std::make_unique<application::LocalStorage>(std::move(options));
    auto opened = m_storage->open();
    if (opened) {
        m_startupLog.record(shell::StartupStep::of("startup.ready", "startup"));
        return {true, {}, std::nullopt};
    }
    // A recognised failure brings its own stage, code and user message. Its technical cause goes
    // to the log only, while the screen gets the message and code.
    if (auto failure = persistence::startupFailureFromError(opened.error())) {
        auto step = shell::StartupStep::of("startup.failed", failure->stage, "ERROR");
        step.errorCode = std::string(errorCodeName(failure->code));
        step.errorName = failure->technicalCause;
        m_startupLog.record(step);
        return {false, toQString(failure->userMessage), toQString(errorCodeName(failure->code))};
    }
    // Any other error ends here, with a general message and no code on the screen; STARTUP_FAILED
    // appears only in the log.
    auto step = shell::StartupStep::of("startup.failed", "startup", "ERROR");
    step.errorCode = "STARTUP_FAILED";
    m_startupLog.record(step);
    return {false, tr("Application startup failed."), std::nullopt};
}

void DesktopStartup::showOutcome(const Outcome& outcome)
{
    if (outcome.opened) {
        auto* screen = new QWidget;
        screen->setObjectName(QStringLiteral("storageOpenScreen"));
        auto* layout = new QVBoxLayout(screen);
        layout->addStretch();
        layout->addWidget(new ui::Heading(tr("Quorvel"), 1), 0, Qt::AlignHCenter);
        layout->addStretch(2);
        m_window.setScreen(screen);
        return;
    }
    auto* screen = new ui::FatalErrorScreen(outcome.message, outcome.code);
    connect(screen, &ui::FatalErrorScreen::retryRequested, this, [this, screen] {
        screen->setRetrying(true);
        retry();
    });
    connect(screen, &ui::FatalErrorScreen::downloadReportRequested, this, [this] {
        m_host.save(m_startupLog.reportFileName(), m_startupLog.reportText());
    });
    m_window.setScreen(screen);
}

void DesktopStartup::shutdown()
{
    // A call from the loop's own thread leaves the storage as it is.
    if (m_serviceLoop.isLoopThread())
        return;
    try {
        m_serviceLoop.invoke([this] {
            // After an earlier call, or before any start, there is no storage and nothing is
            // closed.
            if (m_storage)
                [[maybe_unused]] auto closed = m_storage->close();
            m_storage.reset();
            return 0;
        });
    } catch (const std::exception&) {
        // The loop has already stopped; its thread released everything it held.
    }
}

} // namespace qv::app
