#pragma once

#include "platform/Clock.h"
#include "platform/DataLocation.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace qv::shell {
class StartupLog;
}

namespace qv::app {

class DesktopHost;
class MainWindow;
class WindowController;

// Owns the process-wide pieces of the desktop program: the start-up log, the main window, its
// host and its window controller.
class QuorvelApplication final
{
public:
    explicit QuorvelApplication(const QStringList& arguments);
    ~QuorvelApplication();

    void start();

    [[nodiscard]] MainWindow& window() { return *m_window; }
    [[nodiscard]] DesktopHost& host() { return *m_host; }
    [[nodiscard]] WindowController& controller() { return *m_controller; }

    // The start address from "--route=<path?query>": kept only when it begins with "/" but not
    // "//"; otherwise "/".
    static QString startAddress(const QStringList& arguments);

private:
    platform::SystemClock m_clock;
    platform::DataLocation m_location;
    std::unique_ptr<shell::StartupLog> m_startupLog;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DesktopHost> m_host;
    std::unique_ptr<WindowController> m_controller;
};

} // namespace qv::app
