#pragma once

#include "editing/ProposalEditingFacade.h"

#include <QDialog>

namespace qv::ui {
class ActionButton;
class FormErrorArea;
class PlainLabel;
} // namespace qv::ui

namespace qv::ui::editing {

// "Start approved round": the operator approved the next round after its start time had passed
// and now says when it starts: now, or after a fresh changeover. "Decide later" only closes the
// dialog; every start stays suspended until a choice is saved. It cannot be closed while a
// choice is being saved.
class ProposalStartDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit ProposalStartDialog(QWidget* parent = nullptr);

    // Starting now needs the previous games finished and the event running.
    void setCanStartNow(bool canStartNow);
    // The last failure of an editing command, shown in the dialog.
    void setFailure(const QString& message);
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return m_busy; }

    [[nodiscard]] ActionButton* startNowButton() const { return m_startNow; }
    [[nodiscard]] ActionButton* afterChangeoverButton() const { return m_afterChangeover; }
    [[nodiscard]] ActionButton* decideLaterButton() const { return m_later; }

signals:
    void chosen(qv::ui::editing::StartChoice choice);

public slots:
    void done(int result) override;

private:
    void update();

    bool m_busy = false;
    bool m_canStartNow = true;
    FormErrorArea* m_error;
    PlainLabel* m_blocked;
    ActionButton* m_later;
    ActionButton* m_afterChangeover;
    ActionButton* m_startNow;
};

} // namespace qv::ui::editing
