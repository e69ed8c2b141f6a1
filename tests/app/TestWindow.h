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
#include <optional>

namespace qv::test {

// One program window on a data root, as the desktop program builds it: the main window, its
// host, the start-up log and the window controller. Saved files go to `exports` (the data
// root's "exports" folder unless given).
struct TestWindow
{
    explicit TestWindow(const std::filesystem::path& dataRoot,
                        const QString& startAddress = QStringLiteral("/"),
                        const std::optional<std::filesystem::path>& exports = std::nullopt,
                        std::function<std::unique_ptr<shell::SoundCue>()> makeSound = {})
        : host(window, exports.value_or(dataRoot / "exports"), exports.value_or(dataRoot / "exports") / "Downloads")
        , log({"report-1", "1.5.0+test", "desktop-sahpool"}, clock, [](const std::string&, bool) {})
        , controller(window, host, log, settings(dataRoot, startAddress, std::move(makeSound)))
    {
        window.show();
    }

    static app::WindowController::Settings settings(const std::filesystem::path& dataRoot,
                                                    const QString& startAddress,
                                                    std::function<std::unique_ptr<shell::SoundCue>()> makeSound = {})
    {
        app::WindowController::Settings settings;
        settings.makeSound = std::move(makeSound);
        settings.location = platform::resolveDataLocation({dataRoot.string(), std::nullopt, {}});
        settings.startAddress = startAddress;
        settings.buildId = "1.5.0+test";
        settings.appVersion = "1.5.0";
        return settings;
    }

    [[nodiscard]] qv::ui::ApplicationShell* shell() const { return qobject_cast<qv::ui::ApplicationShell*>(window.screen()); }
    // The routed screen inside the shell, or the window's own screen before the shell exists.
    [[nodiscard]] QWidget* screen() const { return shell() ? shell()->screen() : window.screen(); }
    [[nodiscard]] QString screenName() const { return screen() ? screen()->objectName() : QString(); }
    QString address() { return controller.navigator().currentAddress(); }
    void go(const QString& address) { controller.navigator().navigate(address); }

    platform::SystemClock clock;
    app::MainWindow window;
    app::DesktopHost host;
    shell::StartupLog log;
    app::WindowController controller;
};

} // namespace qv::test
