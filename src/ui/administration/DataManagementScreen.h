#pragma once

#include "administration/DataManagementTab.h"

#include <QWidget>

#include <vector>

class QProgressBar;
class QScrollArea;
class QTabWidget;

namespace qv::ui {

class DataManagementFacade;
class FormErrorArea;
class PlainLabel;

// Data Management (Admins only): the Backup, Restore and Integrity tabs. One operation runs at
// a time: while it runs every action button is disabled and the status line names it, with a
// progress bar of the rows done. Switching tabs clears the messages.
class DataManagementScreen final : public QWidget, private DataOperations
{
    Q_OBJECT

public:
    explicit DataManagementScreen(DataManagementFacade& facade,
                                  FilePrompts prompts = FilePrompts::dialogs(),
                                  QWidget* parent = nullptr);

    [[nodiscard]] QString statusText() const;

private:
    bool begin(const QString& status, const QString& detail) override;
    void progress(std::int64_t done, std::int64_t total) override;
    void end() override;
    [[nodiscard]] bool busy() const override { return m_busy; }
    void showFailure(const Error& error) override;
    void showError(const QString& message) override;
    void showSuccess(const QString& message) override;
    void clearMessages() override;
    void updateActions();
    // The status line and the messages are at the top of the page.
    void scrollToTop();

    QWidget* m_status;
    PlainLabel* m_statusText;
    QProgressBar* m_progress;
    PlainLabel* m_progressText;
    FormErrorArea* m_error;
    PlainLabel* m_success;
    QTabWidget* m_tabs;
    QScrollArea* m_scroll;
    std::vector<DataTab*> m_tabPages;
    bool m_busy = false;
};

} // namespace qv::ui
