#pragma once

#include "club-board/ClubBoardFacade.h"
#include "widgets/Toast.h"

#include <QString>

#include <functional>

namespace qv::ui::board {

// What the board's dialogs and drawers work with: the facade, the event as the board shows it
// now, whether this window may change the event, and where outcomes are reported.
struct BoardContext
{
    ClubBoardFacade& facade;
    std::function<EventRef()> event;
    std::function<void(Toast::Severity, const QString&)> notify;
    bool enabled = false;

    // Reports a committed command's warnings (what did not follow it), one notice each.
    void reportWarnings(const CommandReport& report) const;
};

} // namespace qv::ui::board
