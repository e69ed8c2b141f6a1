#pragma once

#include "domain/EnumText.h"
#include "foundation/Result.h"

#include <cstdint>
#include <optional>

namespace qv::domain {

enum class GameOutcome
{
    TEAM_1_WIN,
    TEAM_2_WIN
};

template <>
struct EnumNames<GameOutcome>
{
    static constexpr std::array values{
        std::pair{GameOutcome::TEAM_1_WIN, std::string_view{"TEAM_1_WIN"}},
        std::pair{GameOutcome::TEAM_2_WIN, std::string_view{"TEAM_2_WIN"}},
    };
};

// The result of a finished game: who won, and the score when one was recorded.
struct GameResult
{
    GameOutcome outcome = GameOutcome::TEAM_1_WIN;
    std::optional<std::int64_t> team1Score;
    std::optional<std::int64_t> team2Score;

    friend bool operator==(const GameResult&, const GameResult&) = default;
};

// Checks, in order: both scores or neither, scores that are safe non-negative integers,
// unequal scores, and an outcome that agrees with them. An outcome alone is valid.
Result<GameResult> validateGameResult(const GameResult& result);

} // namespace qv::domain
