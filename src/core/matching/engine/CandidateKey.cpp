/*
 * Builds the strings that identify a candidate or a group of players, sorting ids and teams so
 * that the order in which they were given does not matter.
 */
#include "CandidateKey.h"

#include "foundation/Utf16Compare.h"

#include <algorithm>
#include <vector>

namespace qv::matching {
namespace {

constexpr char kSeparator = '\0';
constexpr char kTeamMarker = '\x02';

// Sorts a copy of the views, so the caller's order is untouched. No ids give an empty string, and
// a single id gets no separator.
std::string joinSorted(std::span<const std::string_view> ids, char separator)
{
    std::vector<std::string_view> sorted(ids.begin(), ids.end());
    sortIds(sorted);
    std::string joined;
    for (std::size_t index = 0; index < sorted.size(); ++index) {
        if (index > 0)
            joined.push_back(separator);
        joined.append(sorted[index]);
    }
    return joined;
}

} // namespace

bool uniformIds(std::span<const std::string_view> ids)
{
    if (ids.empty())
        return true;
    const std::size_t length = ids.front().size();
    return std::all_of(ids.begin(), ids.end(), [length](std::string_view id) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned, the second test refuses them.
        return id.size() == length && std::all_of(id.begin(), id.end(), [](char c) {
                   return c > '\x02' && static_cast<unsigned char>(c) < 0x80;
               });
    });
}

void sortIds(std::span<std::string_view> ids)
{
    std::sort(ids.begin(), ids.end(), Utf16Less{});
}

std::string candidateKey(MatchFormat format,
                         std::span<const std::string_view> players,
                         std::span<const std::string_view> team1,
                         std::span<const std::string_view> team2)
{
    std::string key(enumName(format));
    key.push_back(kSeparator);
    key.append(joinSorted(players, kSeparator));
    // Writing | for U+0000 and ^ for U+0002, the teams d, a and c, b give DOUBLES|a|b|c|d^a|db|c.
    if (format == MatchFormat::DOUBLES) {
        std::string first = joinSorted(team1, kSeparator);
        std::string second = joinSorted(team2, kSeparator);
        // Putting the smaller team key first gives a+b against c+d the same key as c+d against
        // a+b.
        if (compareUtf16(second, first) < 0)
            std::swap(first, second);
        key.push_back(kTeamMarker);
        key.append(first);
        key.append(second);
    }
    return key;
}

std::string candidateKey(const Candidate& candidate)
{
    // The views point into the candidate's own strings, which outlive the call below.
    const auto views = [](const std::vector<std::string>& ids) {
        return std::vector<std::string_view>(ids.begin(), ids.end());
    };
    const auto players = views(candidate.players);
    std::vector<std::string_view> team1;
    std::vector<std::string_view> team2;
    if (candidate.teams) {
        team1 = views(candidate.teams->team1);
        team2 = views(candidate.teams->team2);
    }
    return candidateKey(candidate.format, players, team1, team2);
}

std::string groupKey(std::span<const std::string_view> ids)
{
    return joinSorted(ids, ':');
}

} // namespace qv::matching
