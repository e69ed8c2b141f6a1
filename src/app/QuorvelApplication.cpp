#include "QuorvelApplication.h"

#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "platform/Crypto.h"
#include "platform/ServiceLoop.h"
#include "shell/CapabilityCheck.h"
#include "shell/StartupLog.h"
#include "startup/DesktopStartup.h"
#include "widgets/Theme.h"

#include <QApplication>

namespace qv::app {
namespace {

std::string newReportId(const platform::Clock& clock)
{
    platform::OpenSslCrypto crypto;
    auto uuid = crypto.randomUuid();
    return uuid ? *uuid : "startup-" + std::to_string(clock.nowMs());
}

} // namespace

QuorvelApplication::QuorvelApplication(const QStringList& arguments)
{
    Q_UNUSED(arguments);
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvel.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ui::theme::apply(*application);

    m_location = platform::resolveDataLocation(platform::currentDataLocationInputs());
    m_startupLog = std::make_unique<shell::StartupLog>(
        shell::StartupLog::Settings{newReportId(m_clock), QUORVEL_BUILD_ID, "desktop-sahpool"}, m_clock);

    m_window = std::make_unique<MainWindow>();
    const auto programDirectory = platform::executableDirectory().value_or(std::filesystem::current_path());
    m_host = std::make_unique<DesktopHost>(*m_window, platform::exportsFolderFor(programDirectory), defaultDownloadFolder());
    m_serviceLoop = std::make_unique<platform::ServiceLoop>("quorvel-service", m_clock);
    m_startup = std::make_unique<DesktopStartup>(*m_window, *m_host, m_location, *m_startupLog, *m_serviceLoop);
}

QuorvelApplication::~QuorvelApplication()
{
    m_startup->shutdown();
    m_serviceLoop->stop();
}

void QuorvelApplication::start()
{
    auto started = shell::StartupStep::of("startup.started", "startup");
    started.origin = shell::kStartupOrigin;
    m_startupLog->record(started);

    const auto capabilities = shell::checkCapabilities(shell::nativeCapabilityProbes(m_location.profileDirectory));
    auto checked = shell::StartupStep::of("capabilities.checked", "capabilities", capabilities.supported ? "INFO" : "ERROR");
    checked.workerAvailable = capabilities.workerAvailable;
    checked.opfsAvailable = capabilities.opfsAvailable;
    checked.webLocksAvailable = capabilities.webLocksAvailable;
    checked.sharedArrayBufferAvailable = capabilities.sharedArrayBufferAvailable;
    m_startupLog->record(checked);

    m_window->show();
    m_startup->start();
}

} // namespace qv::app
