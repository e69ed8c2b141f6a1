#pragma once

#include "club-board/BoardContext.h"
#include "club-board/BoardText.h"
#include "widgets/SideDrawer.h"

namespace qv::ui {
class ActionButton;
class PlainLabel;
} // namespace qv::ui

namespace qv::ui::board {

// "Live Matching": whether the next round is ready or locked, which round pairing changes
// reach, the active pairs (with Remove Pairing), and the ways into pairing and editing the next
// round. It follows the board while open.
class LiveMatchingDrawer final : public SideDrawer
{
    Q_OBJECT

public:
    LiveMatchingDrawer(BoardContext context, QWidget* host);

    // The night as the board shows it; `canAdjust` while editing is possible and no editing
    // call runs.
    void setState(const runtime::EventState& state, const BoardView& view, bool canAdjust);

signals:
    void pairRequested(const std::string& playerId);
    void adjustRequested();

private:
    BoardContext m_context;
    PlainLabel* m_status;
    PlainLabel* m_pairingRound;
    ActionButton* m_pair;
    ActionButton* m_adjust;
    QWidget* m_pairs;
    std::string m_firstPlayerId;
};

} // namespace qv::ui::board
