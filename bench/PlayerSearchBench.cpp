// The player search runs on every keystroke in the player list and the check-in dialog, over
// the whole club. These measure it over clubs of 200 (a five-year club) and 1000 players.
#include "services/administration/PlayerSearch.h"

#include <array>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Builds a made-up club and times searchPlayers over it. club() derives each player from the index
// alone, so runs with the same size search the same list. searchClub() takes the size from the
// registered Arg, the query and sort key from the captured values, and builds the club before the
// timed loop, so only the searches count.
std::vector<qv::domain::Player> club(int size)
{
    static constexpr std::array firstNames{"José",
                                           "Zoë",
                                           "Jonathan",
                                           "Ana",
                                           "Mara",
                                           "Christopher",
                                           "Siobhán",
                                           "Wiremu",
                                           "Aroha",
                                           "Björn",
                                           "Mei",
                                           "Tāne"};
    static constexpr std::array lastNames{"Ramírez",
                                          "Walsh",
                                          "Lee",
                                          "Martin",
                                          "Ngata",
                                          "O'Neil",
                                          "Müller",
                                          "Smith",
                                          "Te Rangi",
                                          "Nguyễn",
                                          "Kowalski"};
    std::vector<qv::domain::Player> players;
    for (int i = 0; i < size; ++i) {
        qv::domain::Player player;
        player.id = "player-" + std::to_string(i);
        player.firstName = firstNames[static_cast<std::size_t>(i) % firstNames.size()];
        // The last name changes every seven players while the first name changes with each one, so
        // player 5 is Christopher Ramírez and player 17 is Christopher Lee.
        player.lastName = std::string(lastNames[static_cast<std::size_t>(i / 7) % lastNames.size()])
                          + (i % 3 == 0 ? "-Brown" : "");
        player.skillLevel = 1 + i % 10;
        // Every ninth player is inactive: 0, 9, 18 and so on. These indexes also divide by three,
        // so inactive players carry the "-Brown" ending.
        player.active = i % 9 != 0;
        players.push_back(std::move(player));
    }
    return players;
}

void searchClub(benchmark::State& state, const char* query, qv::services::PlayerSortKey key)
{
    const auto players = club(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto found = qv::services::searchPlayers(players, query, key, "en-NZ");
        benchmark::DoNotOptimize(found.data());
    }
}

} // namespace

BENCHMARK_CAPTURE(searchClub, empty_by_name, "", qv::services::PlayerSortKey::NAME_ASC)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
// "jon" begins Jonathan, the first name of players 2, 14, 26 and so on: 17 of 200 and 84 of 1000.
BENCHMARK_CAPTURE(searchClub, prefix, "jon", qv::services::PlayerSortKey::ADDED_ASC)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
// Both words are misspelt: player 5, Christopher Ramírez, differs by a dropped "i", a final "x"
// for "z" and the accent.
BENCHMARK_CAPTURE(searchClub,
                  typo_two_words,
                  "chrstopher ramirex",
                  qv::services::PlayerSortKey::ADDED_ASC)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
