#pragma once

#include "club-board/BoardText.h"
#include "widgets/Theme.h"

#include <QFrame>
#include <QPointer>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv::ui {
class PlainLabel;
class StatusChip;
} // namespace qv::ui

namespace qv::ui::board {

// One court of the night: a plan view of the court with its name, its state in words, and the
// players of the proposed next game (or else of the game playing) on their halves; under it
// what is playing now when the next game is already proposed. Read from across a hall: large
// names, and every state written out, never shown by colour alone.
class CourtCard final : public QFrame
{
    Q_OBJECT

public:
    struct Controls
    {
        // The court may be taken out of (or brought back into) the night from the board.
        bool canDisable = false;
        bool canEnable = false;
    };

    explicit CourtCard(QWidget* parent = nullptr);

    void show(const CourtView& court,
              const Controls& controls,
              const BoardTypography& type,
              int drawingHeight);

    [[nodiscard]] const CourtView& court() const { return m_court; }
    // The labels of the proposed players (with their ids), which editing makes into items.
    [[nodiscard]] std::vector<std::pair<QWidget*, std::string>> proposedLabels() const;
    // What the operator fills an empty court with (the next-assignment selectors), under the
    // drawing; null removes it.
    void setCourtEditor(QWidget* editor);

signals:
    void enableRequested(const QString& courtId, bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOverlay();
    void placeStatus();

    CourtView m_court;
    QWidget* m_surface;
    PlainLabel* m_name;
    StatusChip* m_status;
    // On a card too narrow for the status beside the name, "Up next" gets a row of its own: the
    // state chip alone would say PLAYING over the next game's names.
    StatusChip* m_upNext;
    QPushButton* m_stateChip;
    QWidget* m_teams[2];
    QWidget* m_disabledLayer;
    QPushButton* m_padlock;
    PlainLabel* m_playingNow;
    std::vector<std::pair<QPointer<QWidget>, std::string>> m_proposedLabels;
    QPointer<QWidget> m_editor;
};

} // namespace qv::ui::board
