#pragma once

#include "administration/DataManagementFacade.h"
#include "administration/DataManagementTab.h"

#include <optional>

namespace qv::ui {

class ActionButton;
class Card;
class PlainLabel;
namespace data {
class SummaryTable;
}

// "Create Backup", then the "Backup ready" panel with its summary and "Download Backup", which
// saves the file where the user chooses (the exports folder is offered first).
class DataManagementBackupTab final : public DataTab
{
    Q_OBJECT

public:
    DataManagementBackupTab(DataManagementFacade& facade,
                            DataOperations& operations,
                            FilePrompts prompts,
                            QWidget* parent = nullptr);

    void updateActions(bool busy) override;

private:
    void create();
    void download();

    DataManagementFacade& m_facade;
    DataOperations& m_operations;
    FilePrompts m_prompts;
    ActionButton* m_create;
    Card* m_ready;
    data::SummaryTable* m_summary;
    PlainLabel* m_fileText;
    ActionButton* m_download;
    QWidget* m_saved;
    PlainLabel* m_savedText;
    ActionButton* m_openFolder;
    std::optional<CreatedBackup> m_backup;
    std::optional<std::filesystem::path> m_savedFile;
    bool m_creating = false;
};

} // namespace qv::ui
