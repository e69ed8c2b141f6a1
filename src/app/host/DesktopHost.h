#pragma once

#include "platform/FileSaver.h"
#include "platform/HostCommands.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace qv::app {

class MainWindow;

// The host commands and file saving of the desktop program, bound to the main window.
// save() may be called from any thread; the confirmation is shown on the GUI thread.
class DesktopHost final : public platform::HostCommands
{
public:
    DesktopHost(MainWindow& window,
                std::filesystem::path exportsFolder,
                std::filesystem::path fallbackFolder);

    std::optional<std::string> toggleWindowChrome() override;
    std::optional<std::string> openExportsFolder() override;

    // Saves into the exports folder and shows the save confirmation.
    platform::SaveOutcome save(std::string_view suggestedName, std::string_view content);

    [[nodiscard]] platform::FileSaver& fileSaver() { return m_saver; }

private:
    QPointer<MainWindow> m_window;
    platform::FileSaver m_saver;
};

// The user's download folder, or the home folder when there is none.
std::filesystem::path defaultDownloadFolder();

} // namespace qv::app
