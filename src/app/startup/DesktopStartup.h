#pragma once

#include "application/LocalStorage.h"
#include "platform/DataLocation.h"
#include "platform/ServiceLoop.h"
#include "shell/StartupLog.h"

#include <QObject>

#include <memory>
#include <optional>

namespace qv::app {

class DesktopHost;
class MainWindow;

// Brings the window from "Loading Quorvel" to open club data, or to the fatal-error screen
// with a retry. Storage is opened on the window's service thread; the GUI thread only shows
// the outcome.
class DesktopStartup final : public QObject
{
    Q_OBJECT

public:
    DesktopStartup(MainWindow& window,
                   DesktopHost& host,
                   platform::DataLocation location,
                   shell::StartupLog& startupLog,
                   platform::ServiceLoop& serviceLoop);
    ~DesktopStartup() override;

    void start();
    void retry();
    // Closes the database (within its time limit) on the service thread. Idempotent.
    void shutdown();

private:
    struct Outcome
    {
        bool opened = false;
        QString message;
        std::optional<QString> code;
    };

    void showOutcome(const Outcome& outcome);
    Outcome openStorage();

    MainWindow& m_window;
    DesktopHost& m_host;
    platform::DataLocation m_location;
    shell::StartupLog& m_startupLog;
    platform::ServiceLoop& m_serviceLoop;
    // Lives on the service thread: created, used and closed only there.
    std::unique_ptr<application::LocalStorage> m_storage;
    bool m_running = false;
};

} // namespace qv::app
