#pragma once

#include "matching/engine/CandidateSet.h"
#include "matching/engine/EngineResults.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv::matching {

// One valid candidate on a court's list, with its score for that court.
struct CourtEntry
{
    std::uint32_t candidate = 0;
    CandidateScore score;
};

// The candidates of one court in one pass, best first. Courts without a list stay empty.
struct CourtCandidates
{
    std::string_view courtId;
    std::vector<CourtEntry> entries;
};

// A match of the winning round: the court (its position in the list given) and its entry.
struct PlacedMatch
{
    std::size_t court = 0;
    std::size_t entry = 0;
};

// Beam search across courts for one pass. Courts are taken in the order given (by id); each
// surviving partial round is extended by leaving the court empty or by each of the court's best
// candidates that uses nobody already placed, up to `candidatesPerCourt` of them; then only
// the `beamWidth` best partial rounds survive. Returns the matches of the best round found, in
// court order; empty when no round has a match.
std::vector<PlacedMatch> searchRound(std::span<const CourtCandidates> courts,
                                     CandidateSet& candidates,
                                     int candidatesPerCourt,
                                     int beamWidth);

} // namespace qv::matching
