#pragma once

#include <QWidget>

#include <optional>

namespace qv::ui {

class ActionButton;

// Shown when start-up failed: what went wrong in the operator's words, the failure code for
// support, and the two ways forward: save the start-up report, or try again.
class FatalErrorScreen final : public QWidget
{
    Q_OBJECT

public:
    // `message` is the failure's user message when it has a code; without a code the screen
    // says the local application data could not be initialised.
    FatalErrorScreen(const QString& message,
                     const std::optional<QString>& code,
                     QWidget* parent = nullptr);

    // Disables "Retry startup" while a retry runs, so a second press does nothing.
    void setRetrying(bool retrying);

signals:
    void downloadReportRequested();
    void retryRequested();

private:
    ActionButton* m_retryButton;
};

// The heading "Loading Quorvel", shown while start-up runs.
QWidget* createLoadingScreen(QWidget* parent = nullptr);

} // namespace qv::ui
