#pragma once

#include "domain/GameResult.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How report figures read on screen and on paper. Plain text: the screens show it as such.
namespace qv::reports {

// Unicode lower case (root locale), for the event search.
std::string lowerCase(std::string_view text);
// "TIMER_BASED" -> "Timer Based", "TEAM_1_WIN" -> "Team 1 Win".
std::string titleCase(std::string_view code);
// Whole minutes: "45 min", "1 hr 30 min".
std::string formatDuration(std::int64_t ms);
// "Unavailable" when absent.
std::string formatDuration(const std::optional<std::int64_t>& ms,
                           std::string_view absent = "Unavailable");
// round(rate x 100) and "%".
std::string formatWinRate(double winRate);
// "No result", "21–17", or the title case of the outcome.
std::string formatResult(const std::optional<domain::GameResult>& result);
// "$1,234.50"; integer arithmetic only.
std::string formatMoney(std::int64_t amountMinor);

} // namespace qv::reports
