#pragma once

#include "administration/DataManagementFacade.h"

#include <QObject>

#include <filesystem>
#include <vector>

namespace qv::app {

class WindowController;

// The Data Management screen's calls. The checks (who may, which file) run on the window's
// service thread; the long reading (writing a backup, inspecting a file, the integrity check)
// then runs on a thread of its own with its own read-only view of the database, so the service
// thread stays free for a running night's timer. A restore runs on the service thread, which
// it must own: the timer is stopped, the data replaced and the window restarted. It lives as
// long as the screen; answers that arrive after the screen closed are dropped, except that a
// successful restore is always announced over the window.
class DataManagementFacadeImpl final : public QObject, public ui::DataManagementFacade
{
    Q_OBJECT

public:
    explicit DataManagementFacadeImpl(WindowController& controller, QObject* parent = nullptr);
    ~DataManagementFacadeImpl() override;

    void createBackup(Progress progress, Done<ui::CreatedBackup> done) override;
    void saveBackup(const ui::CreatedBackup& backup,
                    const std::filesystem::path& destination,
                    Done<std::filesystem::path> done) override;
    void inspectBackup(const std::filesystem::path& file,
                       Progress progress,
                       Done<ui::BackupCheck> done) override;
    void restoreBackup(const std::filesystem::path& file,
                       Progress progress,
                       Done<ui::RestoreOutcome> done) override;
    void checkIntegrity(Done<ui::IntegrityOutcome> done) override;
    [[nodiscard]] std::filesystem::path backupFolder() const override;
    void showInFolder(const std::filesystem::path& file) override;

private:
    WindowController& m_controller;
    // Backups this screen created and has not handed over; removed when it closes.
    std::vector<std::filesystem::path> m_created;
};

} // namespace qv::app
