/*
 * Carries out the window commands and file saving for the main window. save() writes through
 * m_saver on the calling thread and then queues the confirmation for the GUI thread; the
 * confirmation's folder action leads back to openExportsFolder(), which asks the same saver for
 * its last file. The window is held through a QPointer, so a destroyed window reads as null and
 * has to be checked before use.
 */
#include "host/DesktopHost.h"

#include "host/FileManager.h"
#include "host/MainWindow.h"
#include "platform/GuiDispatcher.h"
#include "platform/QtConversions.h"
#include "widgets/SaveConfirmation.h"

#include <QDir>
#include <QStandardPaths>

namespace qv::app {

DesktopHost::DesktopHost(MainWindow& window,
                         std::filesystem::path exportsFolder,
                         std::filesystem::path fallbackFolder)
    : m_window(&window)
    , m_saver(std::move(exportsFolder), std::move(fallbackFolder))
{
    window.saveConfirmation()->setOpenFolderAction([this] { openExportsFolder(); });
}

std::optional<std::string> DesktopHost::toggleWindowChrome()
{
    if (!m_window)
        return std::string("the window is closed");
    if (auto error = m_window->toggleWindowChrome())
        return toStdString(*error);
    return std::nullopt;
}

std::optional<std::string> DesktopHost::openExportsFolder()
{
    const auto last = m_saver.lastSavedFile();
    if (!last)
        return std::string("nothing has been saved yet");
    showInFileManager(*last);
    return std::nullopt;
}

platform::SaveOutcome DesktopHost::save(std::string_view suggestedName, std::string_view content)
{
    auto outcome = m_saver.save(suggestedName, content);
    // The queued function runs later, so it holds its own window pointer and a copy of the outcome
    // and does not touch this object.
    QPointer<MainWindow> window = m_window;
    postToGui([window, outcome] {
        if (!window)
            return;
        if (outcome.success)
            window->saveConfirmation()->showSaved(toQString(outcome.fileName),
                                                  toQString(outcome.folder));
        else
            window->saveConfirmation()->showFailed(toQString(outcome.fileName));
    });
    return outcome;
}

std::filesystem::path defaultDownloadFolder()
{
    // writableLocation() answers an empty string when the platform cannot name such a folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return toPath(folder);
}

} // namespace qv::app
