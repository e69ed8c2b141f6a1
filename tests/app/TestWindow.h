#pragma once

#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "platform/DataLocation.h"
#include "shell/ApplicationShell.h"
#include "shell/StartupLog.h"
#include "window/WindowController.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::test {

// The console log lines a window wrote, kept for a test to read. Written on the service thread,
// read on the GUI thread.
class ConsoleLines
{
public:
    void add(std::string_view line)
    {
        const std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    }
    // The lines that contain every one of `parts`.
    [[nodiscard]] std::vector<std::string>
    matching(std::initializer_list<std::string_view> parts) const
    {
        const std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        for (const auto& line : m_lines) {
            bool all = true;
            for (auto part : parts)
                all = all && line.find(part) != std::string::npos;
            if (all)
                found.push_back(line);
        }
        return found;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// One program window on a data root, as the desktop program builds it: the main window, its
// host, the start-up log and the window controller. Saved files go to `exports` (the data
// root's "exports" folder unless given).
struct TestWindow
{
    explicit TestWindow(const std::filesystem::path& dataRoot,
                        const QString& startAddress = QStringLiteral("/"),
                        const std::optional<std::filesystem::path>& exports = std::nullopt,
                        std::function<std::unique_ptr<shell::SoundCue>()> makeSound = {},
                        bool readConsole = false)
        : console(readConsole ? std::make_shared<ConsoleLines>() : nullptr)
        , host(window,
               exports.value_or(dataRoot / "exports"),
               exports.value_or(dataRoot / "exports") / "Downloads")
        , log({"report-1", "1.5.0+test", "desktop-sahpool"}, clock, [](const std::string&, bool) {})
        , controller(
              window, host, log, settings(dataRoot, startAddress, std::move(makeSound), console))
    {
        window.show();
    }

    static app::WindowController::Settings
    settings(const std::filesystem::path& dataRoot,
             const QString& startAddress,
             std::function<std::unique_ptr<shell::SoundCue>()> makeSound = {},
             std::shared_ptr<ConsoleLines> console = nullptr)
    {
        app::WindowController::Settings settings;
        if (console) {
            // Every record at INFO and above, to the test instead of the terminal.
            settings.consoleOutput = [console](diagnostics::LogLevel, std::string_view line) {
                console->add(line);
            };
            settings.diagnosticsConfig =
                R"({"level":"INFO","categories":null,"consoleEnabled":true,"recordingEnabled":true})";
        }
        settings.makeSound = std::move(makeSound);
        settings.location = platform::resolveDataLocation({dataRoot.string(), std::nullopt, {}});
        settings.startAddress = startAddress;
        settings.buildId = "1.5.0+test";
        settings.appVersion = "1.5.0";
        return settings;
    }

    [[nodiscard]] qv::ui::ApplicationShell* shell() const
    {
        return qobject_cast<qv::ui::ApplicationShell*>(window.screen());
    }
    // The routed screen inside the shell, or the window's own screen before the shell exists.
    [[nodiscard]] QWidget* screen() const { return shell() ? shell()->screen() : window.screen(); }
    [[nodiscard]] QString screenName() const
    {
        return screen() ? screen()->objectName() : QString();
    }
    QString address() { return controller.navigator().currentAddress(); }
    void go(const QString& address) { controller.navigator().navigate(address); }

    // The window's console log lines, when the test asked to read them.
    std::shared_ptr<ConsoleLines> console;
    platform::SystemClock clock;
    app::MainWindow window;
    app::DesktopHost host;
    shell::StartupLog log;
    app::WindowController controller;
};

} // namespace qv::test
