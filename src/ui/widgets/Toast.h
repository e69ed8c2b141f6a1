#pragma once

#include "platform/Scheduler.h"

#include <QFrame>

class QTimer;
class QToolButton;

namespace qv::platform {
class Clock;
}

namespace qv::ui {

class PlainLabel;

// A notification pop-up: a severity icon labelled with its title, the message as written (line
// breaks kept) and a close button named "<action>: <message>". Warnings and errors are
// announced as alerts, others as status. It may hide by itself after a given time.
class Toast final : public QFrame
{
    Q_OBJECT

public:
    enum class Severity
    {
        Info,
        Success,
        Warning,
        Error
    };
    Q_ENUM(Severity)

    Toast(Severity severity, const QString& message, QWidget* parent = nullptr);
    ~Toast() override;

    [[nodiscard]] Severity severity() const { return m_severity; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] static QString severityTitle(Severity severity);

    // The close button's action word; "Dismiss notification" unless changed (a pop-up that only
    // leaves the screen while its record stays in a history is "Close popup").
    void setCloseActionName(const QString& actionName);
    [[nodiscard]] QToolButton* closeButton() const { return m_closeButton; }

    // Shows the toast; with a positive duration it hides itself that many milliseconds later.
    // Showing again restarts the time.
    void showFor(int durationMs);
    // Times the hiding with this scheduler and clock instead of a Qt timer (both must outlive
    // the toast); tests pass a ManualScheduler.
    void setTimeSource(platform::Scheduler& scheduler, const platform::Clock& clock);

signals:
    void dismissed(); // the user closed it
    void expired();   // its time ran out

private:
    void stopTimer();
    void expire();

    Severity m_severity;
    PlainLabel* m_icon;
    PlainLabel* m_message;
    QToolButton* m_closeButton;
    QTimer* m_timer = nullptr;
    platform::Scheduler* m_scheduler = nullptr;
    const platform::Clock* m_clock = nullptr;
    platform::CancelHandle m_scheduled;
};

} // namespace qv::ui
