// Whole simulated nights through matching, compared with the proposals matching has always made
// for them. Speed work on the search must change no proposal: any difference shows here first.
// The digests are FNV-1a over the JSON of every round decision of the night, in order.
#include "runtime/matching/MatchingDecision.h"
#include "simulation/NightSimulation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace qv;

namespace {

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

struct Night
{
    const char* name;
    simulation::SimulationOptions options;
    std::uint64_t digest;
};

// Each round decision as JSON, one after the other.
std::string playedDecisions(const simulation::SimulationOptions& options)
{
    const runtime::MatchingAdapter adapter;
    simulation::SimulatedNight night(options);
    std::string text;
    for (int round = 0; round < options.rounds; ++round) {
        auto decision = adapter.generateRound(night.snapshot(), night.nextSelection());
        EXPECT_TRUE(decision) << decision.error();
        if (!decision)
            break;
        text += runtime::toJson(*decision).dump();
        text += '\n';
        night.play(decision->round ? decision->round->assignments
                                   : std::vector<domain::ProposedGame>{});
    }
    return text;
}

} // namespace

TEST(MatchingRegression, simulated_nights_get_the_proposals_they_always_got)
{
    using matching::MatchFormat;
    const Night nights[] = {
        {"16 players, 4 courts, late and leaving",
         {16, 4, 8, MatchFormat::DOUBLES, 3, 2, 2},
         0x17a6c80102ef603bULL},
        {"40 players, 8 courts", {40, 8, 6, MatchFormat::DOUBLES, 5, 4, 3}, 0xc33a7246b84e3855ULL},
        {"80 players, 12 courts",
         {80, 12, 4, MatchFormat::DOUBLES, 11, 6, 4},
         0x79e2134cc979a589ULL},
        {"24 players, 12 singles courts",
         {24, 12, 6, MatchFormat::SINGLES, 13, 0, 0},
         0x5873dec541c4601aULL},
        {"30 players, 8 singles courts",
         {30, 8, 5, MatchFormat::SINGLES, 17, 2, 2},
         0xc26903f64b2c6931ULL},
    };
    for (const auto& night : nights) {
        const auto text = playedDecisions(night.options);
        EXPECT_EQ(fnv1a(text), night.digest) << night.name << ": 0x" << std::hex << fnv1a(text);
    }
}

// The largest nights the club runs: several pools a round, and (in doubles) the beam across
// twenty courts with a long history behind every choice.
TEST(MatchingRegression, large_nights_get_the_proposals_they_always_got)
{
    using matching::MatchFormat;
    const Night nights[] = {
        {"120 players, 20 courts",
         {120, 20, 14, MatchFormat::DOUBLES, 7, 10, 8},
         0x021089df13970a01ULL},
        {"120 players, 20 singles courts",
         {120, 20, 10, MatchFormat::SINGLES, 9, 6, 4},
         0x7360b6d1a4576579ULL},
    };
    for (const auto& night : nights) {
        const auto text = playedDecisions(night.options);
        EXPECT_EQ(fnv1a(text), night.digest) << night.name << ": 0x" << std::hex << fnv1a(text);
    }
}
