#pragma once

#include "platform/Clock.h"
#include "recovery/ActionConfirmDialog.h"
#include "runtime/EventState.h"
#include "runtime/control/EventController.h"
#include "widgets/Toast.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv::ui {
class ActionButton;
}

namespace qv::ui::recovery {

class LifecycleFacade;

// "Finish Round Now": ends the playing round before its time, after a confirmation, and hands
// the next round to the operator to review; it starts when the operator approves it. Shown only
// in the controlling window while a round is playing before its end of play (or while its
// confirmation is open).
class FinishRoundNowControl final : public QWidget
{
    Q_OBJECT

public:
    using Publish = std::function<void(Toast::Severity, const QString&)>;

    FinishRoundNowControl(LifecycleFacade* facade,
                          const platform::Clock& clock,
                          Publish publish,
                          QWidget* parent = nullptr);

    void setEvent(const std::optional<runtime::EventState>& state,
                  std::optional<runtime::ControlMode> mode);
    // Editing calls or adjustments in flight on the board.
    void setBoardBusy(bool busy);

    [[nodiscard]] ActionButton* button() const { return m_button; }
    [[nodiscard]] ActionConfirmDialog* confirmation() const { return m_dialog; }

signals:
    // The round finished: the board shows its courts.
    void finished();

private:
    [[nodiscard]] bool available() const;
    void update();
    void open();
    void run();

    LifecycleFacade* m_facade;
    const platform::Clock& m_clock;
    Publish m_publish;
    std::optional<runtime::EventState> m_state;
    std::optional<runtime::ControlMode> m_mode;
    bool m_boardBusy = false;
    ActionButton* m_button;
    QPointer<ActionConfirmDialog> m_dialog;
};

} // namespace qv::ui::recovery
