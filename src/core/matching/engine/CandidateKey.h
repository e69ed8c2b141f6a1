#pragma once

#include "matching/engine/EngineResults.h"

#include <span>
#include <string>
#include <string_view>

namespace qv::matching {

// The identity of a candidate and its last tie-break: "SINGLES" or "DOUBLES", U+0000, the
// sorted player ids joined with U+0000; doubles add U+0002 and both team keys (each team's
// sorted ids joined with U+0000), sorted and concatenated. The same four players in different
// teams therefore have different keys. Keys hold U+0000, so they are only ever handled as
// length-aware strings.
std::string candidateKey(MatchFormat format,
                         std::span<const std::string_view> players,
                         std::span<const std::string_view> team1,
                         std::span<const std::string_view> team2);
std::string candidateKey(const Candidate& candidate);

// The ids sorted by code units and joined with ":"; the key of the group history.
std::string groupKey(std::span<const std::string_view> ids);

// True when the ids are ASCII without U+0000..U+0002 (which keys use as separators) and all of
// the same length. Keys built from such ids field by field have their fields in the same places,
// so they order like the tuples of the ids' ranks, without building the strings.
bool uniformIds(std::span<const std::string_view> ids);

// Ids sorted by UTF-16 code units.
void sortIds(std::span<std::string_view> ids);

} // namespace qv::matching
