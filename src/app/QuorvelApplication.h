#pragma once

#include "platform/Clock.h"
#include "platform/DataLocation.h"

#include <QStringList>

#include <memory>

namespace qv::platform {
class ServiceLoop;
}
namespace qv::shell {
class StartupLog;
}

namespace qv::app {

class DesktopHost;
class DesktopStartup;
class MainWindow;

// Owns the process-wide pieces of the desktop program: the start-up log, the main window and
// its host, the window's service thread and its start-up.
class QuorvelApplication final
{
public:
    explicit QuorvelApplication(const QStringList& arguments);
    ~QuorvelApplication();

    void start();

    [[nodiscard]] MainWindow& window() { return *m_window; }
    [[nodiscard]] DesktopHost& host() { return *m_host; }

private:
    platform::SystemClock m_clock;
    platform::DataLocation m_location;
    std::unique_ptr<shell::StartupLog> m_startupLog;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DesktopHost> m_host;
    std::unique_ptr<platform::ServiceLoop> m_serviceLoop;
    std::unique_ptr<DesktopStartup> m_startup;
};

} // namespace qv::app
