#pragma once

#include "domain/BoardPlayerState.h"
#include "domain/RuntimeCheckpoint.h"
#include "runtime/views/BoardView.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv::ui::board {

// The board draws the night's one view; these are its words.
using runtime::BoardView;
using runtime::CourtPlayerView;
using runtime::CourtView;
using runtime::PlayerList;
using runtime::PlayerView;

QString stateLabel(domain::BoardPlayerStatus state);
QString listLabel(PlayerList list, int count);
// "Waiting list", "Next Up list", ...
QString listName(PlayerList list);
QString phaseLabel(domain::RuntimePhase phase);
QString roundStatusText(const BoardView& view);
QString summaryText(const runtime::BoardCounts& counts);
QString moneyText(std::int64_t amountMinor);
QString bandLetter(int skillLevel);
// A player's name on a court; "Unknown player" for a player the club lacks.
QString courtPlayerName(const CourtPlayerView& player);
// The countdown's text ("75:00", "--:--").
QString countdownText(std::optional<std::int64_t> deadline, std::int64_t nowMs);

} // namespace qv::ui::board
