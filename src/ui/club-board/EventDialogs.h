#pragma once

#include "club-board/BoardContext.h"
#include "club-board/BoardText.h"
#include "widgets/ModalDialog.h"

#include <QDialog>

namespace qv::ui {
class ActionButton;
class FormErrorArea;
} // namespace qv::ui

namespace qv::ui::board {

// Asks before the night ends: its name and figures, and that the board becomes read-only.
class EndEventDialog final : public ModalDialog
{
    Q_OBJECT

public:
    EndEventDialog(BoardContext context,
                   const QString& eventName,
                   const runtime::NightTotals& totals,
                   QWidget* parent = nullptr);
};

// Before the first round of a night without a proposal: generate one and start at once, or
// generate it only, to review it before starting.
class GenerateAndStartDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit GenerateAndStartDialog(BoardContext context, QWidget* parent = nullptr);

    [[nodiscard]] bool busy() const { return m_busy; }

public slots:
    void done(int result) override;

private:
    void run(bool start);
    void finish(const QString& failure);
    void setBusy(bool busy);

    BoardContext m_context;
    bool m_busy = false;
    FormErrorArea* m_error;
    ActionButton* m_cancel;
    ActionButton* m_generateOnly;
    ActionButton* m_generateAndStart;
};

} // namespace qv::ui::board
