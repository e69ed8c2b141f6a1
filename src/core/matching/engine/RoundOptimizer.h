#pragma once

#include "matching/engine/CandidateSet.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/SearchMemory.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv::matching {

// One valid candidate on a court's list: its score for that court is its base score (every
// component but court variety, see CandidateSet) with this court variety.
struct CourtEntry
{
    std::uint32_t candidate = 0;
    double courtVariety = 0;
};

// The candidates of one court in one pass, best first, with each candidate's players as bits
// (side by side, so the search can skip taken players quickly). Courts without a list stay
// empty.
struct CourtCandidates
{
    std::string_view courtId;
    SearchVector<CourtEntry> entries{searchMemory()};
    SearchVector<std::uint64_t> members{searchMemory()};
    // Each group's place in the list, -1 for groups without a valid candidate.
    SearchVector<std::int32_t> positionOfGroup{searchMemory()};
};

// A match of the winning round: the court (its position in the list given) and its entry.
struct PlacedMatch
{
    std::uint32_t court = 0;
    std::uint32_t entry = 0;
};

// Beam search across courts for one pass. Courts are taken in the order given (by id); each
// surviving partial round is extended by leaving the court empty or by each of the court's best
// candidates that uses nobody already placed, up to `candidatesPerCourt` of them; then only
// the `beamWidth` best partial rounds survive. Returns the matches of the best round found, in
// court order; empty when no round has a match. Every listed candidate must have its base
// score worked out.
std::vector<PlacedMatch> searchRound(std::span<const CourtCandidates> courts,
                                     const CandidateSet& candidates,
                                     int candidatesPerCourt,
                                     int beamWidth);

} // namespace qv::matching
