#include "QuorvelApplication.h"

#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "platform/DataLocation.h"

#include <QCoreApplication>
#include <QLabel>

namespace qv::app {

QuorvelApplication::QuorvelApplication(const QStringList& arguments)
{
    Q_UNUSED(arguments);
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvel.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));

    m_window = std::make_unique<MainWindow>();
    const auto programDirectory = platform::executableDirectory().value_or(std::filesystem::current_path());
    m_host = std::make_unique<DesktopHost>(*m_window, platform::exportsFolderFor(programDirectory), defaultDownloadFolder());
}

QuorvelApplication::~QuorvelApplication() = default;

void QuorvelApplication::start()
{
    auto* loading = new QLabel(QObject::tr("Loading Quorvel"));
    loading->setAlignment(Qt::AlignCenter);
    m_window->setScreen(loading);
    m_window->show();
}

} // namespace qv::app
