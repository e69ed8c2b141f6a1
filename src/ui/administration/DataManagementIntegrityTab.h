/*
 * Declares the tab that checks the database: check() starts the run, showOutcome() displays the
 * answer, and updateActions() sets the button from the busy state and m_checking.
 */
#pragma once

#include "administration/DataManagementFacade.h"
#include "administration/DataManagementTab.h"

namespace qv::ui {

class ActionButton;
class PlainLabel;
namespace admin {
class DataTable;
}
namespace data {
class Notice;
}

// "Check Database Integrity": the verdict, the number of records checked and every issue found.
class DataManagementIntegrityTab final : public DataTab
{
    Q_OBJECT

public:
    DataManagementIntegrityTab(DataManagementFacade& facade,
                               DataOperations& operations,
                               QWidget* parent = nullptr);

    void updateActions(bool busy) override;

private:
    void check();
    void showOutcome(const IntegrityOutcome& outcome);

    DataManagementFacade& m_facade;
    DataOperations& m_operations;
    ActionButton* m_check;
    // Parent of the verdict, count and table, so they are hidden and shown together.
    QWidget* m_result;
    data::Notice* m_verdict;
    PlainLabel* m_records;
    admin::DataTable* m_issues;
    // True only while this tab's own check runs.
    bool m_checking = false;
};

} // namespace qv::ui
