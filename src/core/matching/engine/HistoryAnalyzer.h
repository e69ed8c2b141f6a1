#pragma once

#include "matching/engine/EngineSnapshot.h"

#include <span>
#include <string_view>
#include <vector>

namespace qv::matching {

// Repeats of partners, opponents and whole groups weigh by age: a game's weight halves every
// half-life, so last round's partner counts fully and an evening-old one hardly at all.

// 0.5 ^ (age ÷ half-life), age in seconds; 1 for a game played now or in the future.
double historyWeight(Instant playedAt, Instant now, double halfLifeSeconds);

// Sum of the weights of the distinct instants, added in ascending order.
double weightedHistory(std::vector<Instant> playedAt, Instant now, double halfLifeSeconds);

enum class PairKind
{
    Partners,
    Opponents
};

// The weighted games two players played together (as partners or as opponents), taken from
// both players' tallies of each other. Either session may be missing (an unknown player).
double pairPenalty(PairKind kind,
                   std::string_view firstId,
                   const PlayerSession* first,
                   std::string_view secondId,
                   const PlayerSession* second,
                   Instant now,
                   double halfLifeSeconds);

// The weighted games the exact group played, taken from the group tallies of its players.
double groupPenalty(std::string_view groupKey,
                    std::span<const PlayerSession* const> sessions,
                    Instant now,
                    double halfLifeSeconds);

} // namespace qv::matching
