#pragma once

#include "matching/engine/CandidateSet.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/SearchMemory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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
// empty. `size` is the number of entries the list has once filled: the entries themselves are
// only filled when the search reaches the court (see searchRound).
struct CourtCandidates
{
    std::string_view courtId;
    std::size_t size = 0;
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
//
// A court's list is only read once some partial round has room for a match on it; `fill` is
// called with the court's position just before that (at most once per court). Once every
// partial round is full, the remaining courts are never filled: on a large night one pool fills
// a few of many courts, and building lists for the others would cost more than the search.
std::vector<PlacedMatch> searchRound(std::span<CourtCandidates> courts,
                                     const CandidateSet& candidates,
                                     int candidatesPerCourt,
                                     int beamWidth,
                                     const std::function<void(std::size_t court)>& fill);

} // namespace qv::matching
