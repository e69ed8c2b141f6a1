#pragma once

#include <QStringList>

#include <memory>

namespace qv::app {

class MainWindow;
class DesktopHost;

// Owns the process-wide pieces of the desktop program: the main window and its host.
class QuorvelApplication final
{
public:
    explicit QuorvelApplication(const QStringList& arguments);
    ~QuorvelApplication();

    void start();

    [[nodiscard]] MainWindow& window() { return *m_window; }
    [[nodiscard]] DesktopHost& host() { return *m_host; }

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DesktopHost> m_host;
};

} // namespace qv::app
