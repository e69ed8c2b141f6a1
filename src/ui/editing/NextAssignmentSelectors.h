#pragma once

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QComboBox;

namespace qv::ui {
class ActionButton;
}

namespace qv::ui::editing {

class BoardProposalEditing;

// Under an empty court while the next round is being edited: one chooser per player slot and
// "Fill next assignment", which proposes a game on the court with the chosen players (the
// first half of the slots as team 1). The choices live in the editing state, so they survive
// the board being redrawn.
class NextAssignmentSelectors final : public QWidget
{
    Q_OBJECT

public:
    // `players`: who may be chosen, as (player id, name).
    NextAssignmentSelectors(BoardProposalEditing& editing,
                            std::string courtId,
                            const QString& courtName,
                            std::vector<std::pair<std::string, QString>> players,
                            QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<QComboBox*>& choosers() const { return m_slots; }
    [[nodiscard]] ActionButton* fillButton() const { return m_fill; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void update();
    void placeSlots(bool twoColumns);

    BoardProposalEditing& m_editing;
    std::string m_courtId;
    std::vector<std::pair<std::string, QString>> m_players;
    std::vector<QComboBox*> m_slots;
    ActionButton* m_fill;
    bool m_twoColumns = true;
};

} // namespace qv::ui::editing
