/*
 * Builds the desktop program's window and everything behind it, and turns the command line into
 * settings. The constructor works from the ground up: theme, data location, startup log, window,
 * host, then the controller, which is given the window, host and log and so needs them to exist
 * first. Nothing is shown until start() records the first step, shows the window and hands over to
 * the controller. Keyboard actions on the window call the controller for reload and its navigator
 * for back and forward. The destructor shuts the controller down while the other parts still
 * exist.
 */
#include "QuorvelApplication.h"

#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "platform/Crypto.h"
#include "platform/QtConversions.h"
#include "shell/Location.h"
#include "shell/StartupLog.h"
#include "widgets/Theme.h"
#include "window/WindowController.h"

#include <QAction>
#include <QApplication>

namespace qv::app {
namespace {

// Falls back on the clock when no random id can be made, so a start still gets an id: at
// 1700000000000 ms it is startup-1700000000000.
std::string newReportId(const platform::Clock& clock)
{
    platform::OpenSslCrypto crypto;
    auto uuid = crypto.randomUuid();
    return uuid ? *uuid : "startup-" + std::to_string(clock.nowMs());
}

} // namespace

// The first --route= argument decides, even when it is refused: an address that
// isInternalAddress() does not accept gives the root, and later arguments are not tried.
QString QuorvelApplication::startAddress(const QStringList& arguments)
{
    const QString prefix = QStringLiteral("--route=");
    for (const auto& argument : arguments) {
        if (argument.startsWith(prefix)) {
            const QString address = argument.mid(prefix.size());
            return shell::isInternalAddress(toStdString(address)) ? address : QStringLiteral("/");
        }
    }
    return QStringLiteral("/");
}

QuorvelApplication::QuorvelApplication(const QStringList& arguments)
{
    // Qt builds its standard paths and settings names from these values, so they are set before
    // the data location is worked out.
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvel.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    // The theme needs a QApplication. With a plain QCoreApplication, or none, the cast gives null
    // and the step is left out.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ui::theme::apply(*application);

    m_location = platform::resolveDataLocation(platform::currentDataLocationInputs());
    m_startupLog = std::make_unique<shell::StartupLog>(
        shell::StartupLog::Settings{newReportId(m_clock), QUORVEL_BUILD_ID, "desktop-sahpool"},
        m_clock);

    m_window = std::make_unique<MainWindow>();
    const auto programDirectory =
        platform::executableDirectory().value_or(std::filesystem::current_path());
    m_host = std::make_unique<DesktopHost>(
        *m_window, platform::exportsFolderFor(programDirectory), defaultDownloadFolder());
    WindowController::Settings settings;
    settings.location = m_location;
    settings.startAddress = startAddress(arguments);
    settings.buildId = QUORVEL_BUILD_ID;
    settings.appVersion = QUORVEL_VERSION;
    // Unlike --route=, a repeated --diagnostics-config= overwrites the earlier one, so the last
    // counts. Arguments not known here are passed over.
    for (const auto& argument : arguments) {
        if (argument.startsWith(QStringLiteral("--diagnostics-config=")))
            settings.diagnosticsConfig =
                toStdString(argument.mid(QStringLiteral("--diagnostics-config=").size()));
        else if (argument == QStringLiteral("--diagnostics-reset"))
            settings.diagnosticsReset = true;
    }
    m_controller =
        std::make_unique<WindowController>(*m_window, *m_host, *m_startupLog, std::move(settings));

    // Reload: everything is closed and started again on the current address; the sign-in
    // session of this window survives it.
    auto* reload = new QAction(QObject::tr("Reload"), m_window.get());
    reload->setObjectName(QStringLiteral("reload"));
    reload->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    reload->setShortcutContext(Qt::WindowShortcut);
    // The controller is the context object, so Qt drops the connection when it is destroyed. The
    // action belongs to the window and could otherwise still call into a controller that is gone.
    QObject::connect(
        reload, &QAction::triggered, m_controller.get(), [this] { m_controller->reload(); });
    // The action is in no menu here; adding it to the window is what makes its shortcuts work.
    m_window->addAction(reload);

    // Back and forward through the window's history, as Alt+Left / Alt+Right.
    auto* back = new QAction(QObject::tr("Back"), m_window.get());
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    // The navigator is asked for at each press and not kept in the lambda.
    QObject::connect(back, &QAction::triggered, m_controller.get(), [this] {
        m_controller->navigator().back();
    });
    m_window->addAction(back);
    auto* forward = new QAction(QObject::tr("Forward"), m_window.get());
    forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    QObject::connect(forward, &QAction::triggered, m_controller.get(), [this] {
        m_controller->navigator().forward();
    });
    m_window->addAction(forward);
}

QuorvelApplication::~QuorvelApplication()
{
    // Members are destroyed after this body, so the window, host and log are still there while the
    // controller shuts down.
    m_controller->shutdown();
}

void QuorvelApplication::start()
{
    // Recorded before the window is shown and the controller starts, so the log has this step even
    // when one of those fails.
    auto started = shell::StartupStep::of("startup.started", "startup");
    started.origin = shell::kStartupOrigin;
    m_startupLog->record(started);
    m_window->show();
    m_controller->start();
}

} // namespace qv::app
