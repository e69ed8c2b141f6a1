#pragma once

#include "administration/DataManagementFacade.h"
#include "administration/DataManagementTab.h"

#include <filesystem>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace qv::ui {

class ActionButton;
class Card;
class PlainLabel;
namespace data {
class SummaryTable;
}

// Choose a backup file, inspect it, and restore it after typing RESTORE. "Restore all data" is
// enabled only for a valid, compatible inspection and the exact word; choosing another file
// clears the inspection and the confirmation.
class DataManagementRestoreTab final : public DataTab
{
    Q_OBJECT

public:
    DataManagementRestoreTab(DataManagementFacade& facade,
                             DataOperations& operations,
                             FilePrompts prompts,
                             QWidget* parent = nullptr);

    void updateActions(bool busy) override;

private:
    void choose();
    void inspect();
    void restore();
    void showInspection(const BackupCheck& check);
    void clearInspection();
    [[nodiscard]] bool restorable() const;

    DataManagementFacade& m_facade;
    DataOperations& m_operations;
    FilePrompts m_prompts;
    ActionButton* m_choose;
    PlainLabel* m_fileText;
    ActionButton* m_inspect;
    Card* m_result;
    PlainLabel* m_versions;
    data::SummaryTable* m_summary;
    QVBoxLayout* m_notices;
    QWidget* m_confirmation;
    QLineEdit* m_confirm;
    ActionButton* m_restore;
    std::optional<std::filesystem::path> m_file;
    std::optional<BackupCheck> m_check;
    bool m_inspecting = false;
    bool m_restoring = false;
    bool m_busy = false;
};

} // namespace qv::ui
