#pragma once

#include "foundation/Error.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace qv::ui {

// What the tabs of the Data Management screen share through the screen: one operation at a
// time, named on the status line with its progress, and one message area.
class DataOperations
{
public:
    virtual ~DataOperations() = default;

    // Starts an operation named by its status ("Creating backup"); false while another runs.
    // `detail` says what happens until the first rows are counted.
    virtual bool begin(const QString& status, const QString& detail = QString()) = 0;
    // Rows done of a total; a total of 0 shows a busy bar until the total is known.
    virtual void progress(std::int64_t done, std::int64_t total) = 0;
    virtual void end() = 0;
    [[nodiscard]] virtual bool busy() const = 0;

    // A failed command: its message, or the fixed text for an unexpected fault. Keyboard focus
    // moves to the message area.
    virtual void showFailure(const Error& error) = 0;
    virtual void showError(const QString& message) = 0;
    virtual void showSuccess(const QString& message) = 0;
    virtual void clearMessages() = 0;
};

// How the screen asks the user for files. The defaults are the standard file dialogs; tests
// answer directly.
struct FilePrompts
{
    // A backup file to open (JSON files), starting in `folder`; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& folder)> openBackup;
    // Where to save a backup, suggesting `suggestedPath`; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& suggestedPath)> saveBackup;

    static FilePrompts dialogs();
};

// A tab of the screen: it enables its own buttons from its state and the screen's busy state.
class DataTab : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual void updateActions(bool busy) = 0;
};

} // namespace qv::ui
