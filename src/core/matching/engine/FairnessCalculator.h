#pragma once

#include "matching/engine/EngineSnapshot.h"

#include <vector>

namespace qv::matching {

// Fairness debt: how much court time a player is owed. Everyone present shares the night's
// playing time in proportion to the time they were available; the debt is that share minus
// what the player actually played. Away time is not available time, so a break builds no debt,
// and late arrivals are judged on the time they were present.

// Seconds the player was available up to `now`, from their availability events.
double availableSeconds(const EnginePlayer& player, Instant now);

// The debt in seconds of every player of the snapshot, in snapshot order. The snapshot's
// players are the whole population, whatever their present status.
std::vector<double> fairnessDebts(const EngineSnapshot& snapshot);

// 50 × (tanh(debt ÷ 600) + 1): owed players approach 100, an even player has 50.
double fairnessUtility(double debtSeconds);

} // namespace qv::matching
