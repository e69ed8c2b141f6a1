#pragma once

#include "club-board/ClubBoardFacade.h"
#include "runtime/views/BoardView.h"
#include "widgets/Theme.h"

#include <QString>

namespace qv::ui::board {

// How a player action looks on the board: its icon glyph on a list row, its words and its tone.
struct PlayerActionLook
{
    QString glyph;
    QString label;
    Tone tone = Tone::Neutral;
};

PlayerActionLook lookOf(runtime::PlayerAction action);

// Sends a player action to the facade. PAIR opens a dialog instead and is not sent from here.
void sendPlayerAction(ClubBoardFacade& facade,
                      const EventRef& event,
                      const runtime::PlayerView& player,
                      runtime::PlayerAction action,
                      ClubBoardFacade::Done<CommandReport> done);

} // namespace qv::ui::board
