/*
 * Holds the candidate matches that can be drawn from a pool of players and answers questions about
 * each by its index. The constructor draws the candidates, summarises their rule violations and
 * prepares shortcuts: zero penalties for groups with no shared history, and packed numbers that
 * order like the text keys. Scores without the court part and text keys are worked out on first
 * use and then kept, with one group penalty shared by all splits of the same players. Court
 * variety is added separately from counts gathered once per court. A full proposal is scored
 * afresh with reasons.
 */
#include "CandidateSet.h"

#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateKey.h"
#include "matching/engine/CandidateScorer.h"
#include "matching/engine/ConstraintValidator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace qv::matching {

// The pool is moved into m_pool, so its size has to be read from the member when the candidates
// are built.
CandidateSet::CandidateSet(const EngineContext& context,
                           std::vector<std::size_t> pool,
                           MatchFormat format)
    : m_context(context)
    , m_format(format)
    , m_pool(std::move(pool))
    , m_candidates(buildCandidates(m_pool.size(), format))
    , m_required(searchMemory())
    , m_codes(searchMemory())
    , m_baseScores(searchMemory())
    , m_groupPenalties(searchMemory())
    , m_groupByRank(searchMemory())
    , m_scored(searchMemory())
    , m_packedKeys(searchMemory())
{
    const std::size_t count = m_candidates.size();
    m_required.resize(count);
    m_codes.resize(count);
    m_baseScores.resize(count);
    m_scored.assign(count, false);
    // The last candidate carries the highest group number, so one more than that is the number of
    // groups. NaN marks a penalty that has not been worked out yet.
    m_groupPenalties.assign(count == 0 ? 0 : m_candidates.back().group + 1,
                            std::numeric_limits<double>::quiet_NaN());
    m_groupByRank.resize(m_groupPenalties.size());
    // The splits of a group lie next to each other and share its players.
    for (std::size_t index = 0; index < count; ++index) {
        const auto& candidate = m_candidates[index];
        // Only the first split of a group needs to register it, since the other splits have the
        // same members and so the same rank.
        if (index == 0 || m_candidates[index - 1].group != candidate.group)
            m_groupByRank[memberRank(candidate.members)] = candidate.group;
    }
    // Runs after the penalties were filled with NaN, because it overwrites some of those markers
    // with 0.
    presetUnplayedGroups();

    packKeys();

    std::array<Place, 4> storage;
    // Pool players are eligible (known, available, each once) and candidates are drawn in the
    // event's format, so only the rules between players can be broken.
    ViolationSummarizer summarizer(context);
    for (std::size_t index = 0; index < count; ++index) {
        // The view points into `storage`, which the next round refills, so the summary has to be
        // taken before then.
        const auto summary = summarizer.summarizeWellFormed(view(index, storage));
        m_required[index] = summary.required;
        m_codes[index] = summary.codes;
    }
}

// Finds the violations again in full, without a court, because the constructor keeps only the
// summary.
std::vector<Violation> CandidateSet::violations(std::size_t index) const
{
    std::array<Place, 4> storage;
    return findViolations(m_context, view(index, storage), std::nullopt);
}

namespace {

// (n choose k) for the pool positions 0..63 and group places 1..4.
constexpr auto kChoose = [] {
    std::array<std::array<std::size_t, 5>, 64> table{};
    for (std::size_t n = 0; n < 64; ++n) {
        table[n][0] = 1;
        for (std::size_t k = 1; k < 5; ++k)
            table[n][k] = n == 0 ? 0 : table[n - 1][k - 1] + table[n - 1][k];
    }
    return table;
}();

} // namespace

std::size_t CandidateSet::rankShare(std::size_t position, std::size_t place)
{
    return kChoose[position][place];
}

// Numbers equally sized groups without gaps by summing, from the lowest member up, position choose
// place. Members 1 and 3 give (1 choose 1) + (3 choose 2) = 1 + 3 = 4. The six pairs of a pool of
// four get 0 to 5.
std::size_t CandidateSet::memberRank(std::uint64_t members)
{
    std::size_t rank = 0;
    std::size_t place = 0;
    // Clearing the lowest set bit each round visits the members in ascending position, as the
    // numbering requires.
    for (; members != 0; members &= members - 1)
        rank += kChoose[static_cast<std::size_t>(std::countr_zero(members))][++place];
    return rank;
}

// Reads the group keys in the pool players' histories and sets the penalty to 0 for groups that no
// key names, so baseScore need not work those out.
void CandidateSet::presetUnplayedGroups()
{
    std::unordered_map<std::string_view, std::size_t> positionOf;
    for (std::size_t position = 0; position < m_pool.size(); ++position) {
        const std::string_view id = m_context.player(m_pool[position]).id;
        // An id containing the separator, or one id held twice, would make a key impossible to
        // split with certainty. All penalties then stay NaN and are worked out on demand.
        if (id.find(':') != std::string_view::npos || !positionOf.try_emplace(id, position).second)
            return;
    }
    const auto size = static_cast<int>(groupSize(m_format));
    std::vector<bool> named(m_groupPenalties.size(), false);
    for (const auto playerIndex : m_pool) {
        for (const auto& entry : m_context.player(playerIndex).session.groups) {
            const std::string_view key = entry.first;
            std::uint64_t members = 0;
            int parts = 0;
            bool pooled = true;
            for (std::size_t start = 0; pooled;) {
                // When no further ":" is found the search returns npos, and the minimum turns that
                // into the end of the key, so the last part is handled like the others.
                const auto end = std::min(key.find(':', start), key.size());
                const auto found = positionOf.find(key.substr(start, end - start));
                // A part that is not in the pool ends the loop, since no candidate here can have
                // that player.
                pooled = found != positionOf.end();
                if (pooled) {
                    members |= std::uint64_t{1} << found->second;
                    ++parts;
                }
                if (end == key.size())
                    break;
                start = end + 1;
            }
            // Counting both parts and distinct members rejects keys for another group size and
            // keys that repeat a player: four parts with three distinct ids have only three bits
            // set.
            if (pooled && parts == size && std::popcount(members) == size)
                named[groupOf(members)] = true;
        }
    }
    for (std::size_t group = 0; group < named.size(); ++group) {
        if (!named[group])
            m_groupPenalties[group] = 0;
    }
}

// Gives each candidate a number that sorts as its text key would. When the ids do not allow this,
// m_packedKeys stays empty and compareKeys falls back to the strings.
void CandidateSet::packKeys()
{
    std::vector<std::string_view> ids;
    for (const auto index : m_pool)
        ids.push_back(m_context.player(index).id);
    // A rank has to fit in six bits, so more than 64 players cannot be packed.
    if (!uniformIds(ids) || m_pool.size() > 64)
        return;
    std::vector<std::size_t> order(ids.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        order[position] = position;
    std::sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
    std::vector<std::uint64_t> rank(ids.size());
    // Inverts the sorted order: ids c, a, b give the order 1, 2, 0 and the ranks 2, 0, 1.
    for (std::size_t position = 0; position < order.size(); ++position)
        rank[order[position]] = position;

    // Six bits per rank: the sorted players, then (doubles) the smaller team key and the larger.
    const auto pack = [](std::uint64_t packed, std::uint64_t value) {
        // Doubles packs eight values into 48 bits and singles two into 12. All numbers in a set
        // have the same width, so comparing them compares value by value from the front.
        return (packed << 6) | value;
    };
    m_packedKeys.resize(m_candidates.size());
    std::uint64_t players = 0; // the sorted players' part, the same for every split of a group
    for (std::size_t index = 0; index < m_candidates.size(); ++index) {
        const auto& candidate = m_candidates[index];
        std::array<std::uint64_t, 4> ranks{};
        for (std::size_t place = 0; place < candidate.size; ++place)
            ranks[place] = rank[candidate.places[place]];
        if (index == 0 || m_candidates[index - 1].group != candidate.group) {
            // Sorts a copy, because `ranks` has to stay in place order for the team split below.
            std::array<std::uint64_t, 4> sorted = ranks;
            for (std::size_t i = 1; i < candidate.size; ++i) {
                for (std::size_t j = i; j > 0 && sorted[j] < sorted[j - 1]; --j)
                    std::swap(sorted[j], sorted[j - 1]);
            }
            players = 0;
            for (std::size_t place = 0; place < candidate.size; ++place)
                players = pack(players, sorted[place]);
        }
        std::uint64_t packed = players;
        if (m_format == MatchFormat::DOUBLES) {
            // std::minmax returns references, so the results are copied into pairs of values that
            // can be swapped.
            std::pair<std::uint64_t, std::uint64_t> first = std::minmax(ranks[0], ranks[1]);
            std::pair<std::uint64_t, std::uint64_t> second = std::minmax(ranks[2], ranks[3]);
            // Makes the number independent of which team is listed first. Ranks 5, 2 against 0, 7
            // become 0, 7, 2, 5 after the players' part 0, 2, 5, 7.
            if (second < first)
                std::swap(first, second);
            for (const auto value : {first.first, first.second, second.first, second.second})
                packed = pack(packed, value);
        }
        m_packedKeys[index] = packed;
    }
}

int CandidateSet::compareKeys(std::size_t first, std::size_t second) const
{
    if (hasPackedKeys()) {
        const auto a = m_packedKeys[first];
        const auto b = m_packedKeys[second];
        return a == b ? 0 : (a < b ? -1 : 1);
    }
    return compareUtf16(key(first), key(second));
}

// Works the score out on the first request. The scores were sized in the constructor, so the
// returned reference stays valid while other candidates are scored.
const CandidateScore& CandidateSet::baseScore(std::size_t index)
{
    if (!m_scored[index]) {
        std::array<Place, 4> storage;
        const auto candidate = view(index, storage);
        // Taken by reference so that a penalty worked out here is stored for the group's other
        // splits too.
        double& groupPenalty = m_groupPenalties[m_candidates[index].group];
        if (std::isnan(groupPenalty))
            groupPenalty = candidateGroupPenalty(m_context, candidate);
        m_baseScores[index].score = scoreWithoutCourt(m_context, candidate, nullptr, groupPenalty);
        m_scored[index] = true;
    }
    return m_baseScores[index].score;
}

// Gathers the counts by pool position, which is how candidates refer to their players, and
// tabulates the variety value for each total a group can reach.
CourtAppearances CandidateSet::appearancesOn(std::string_view courtId) const
{
    // Totals of counts up to this size are exact in double precision, added in any order.
    constexpr std::int64_t kLargestTabled = 1024;
    CourtAppearances appearances;
    appearances.counts.reserve(m_pool.size());
    std::int64_t largest = 0;
    for (const auto playerIndex : m_pool) {
        const auto& history = m_context.player(playerIndex).session.courtHistory;
        const auto found = history.find(courtId);
        const std::int64_t count =
            found == history.end() ? 0 : std::max<std::int64_t>(0, found->second);
        appearances.counts.push_back(count);
        largest = std::max(largest, count);
    }
    // Above the limit the table stays empty, which tells courtVariety to calculate each value
    // directly.
    if (largest <= kLargestTabled) {
        const std::size_t size = groupSize(m_format);
        std::array<std::int64_t, 4> counts{};
        // The highest total is every player having the largest count: with 3 in doubles the table
        // runs from 0 to 12.
        for (std::int64_t total = 0; total <= largest * static_cast<std::int64_t>(size); ++total) {
            // Putting the whole total in one slot gives the same mean as spreading it out: 4, 0,
            // 0, 0 and 1, 1, 1, 1 both give 50.
            counts[0] = total;
            appearances.varietyByTotal.push_back(courtVarietyValue(std::span(counts.data(), size)));
        }
    }
    return appearances;
}

double CandidateSet::courtVariety(std::size_t index, const CourtAppearances& appearances) const
{
    if (!m_context.rules().courtVariety.enabled)
        return 100;
    const auto& candidate = m_candidates[index];
    if (!appearances.varietyByTotal.empty()) {
        std::int64_t total = 0;
        for (std::size_t place = 0; place < candidate.size; ++place)
            total += appearances.counts[candidate.places[place]];
        return appearances.varietyByTotal[static_cast<std::size_t>(total)];
    }
    std::array<std::int64_t, 4> counts{};
    for (std::size_t place = 0; place < candidate.size; ++place)
        counts[place] = appearances.counts[candidate.places[place]];
    return courtVarietyValue(std::span(counts.data(), candidate.size));
}

// The list is sized on first use and an empty string means the key is still to be built, so a set
// that compares packed keys need not build any text.
const std::string& CandidateSet::key(std::size_t index) const
{
    if (m_keys.empty())
        m_keys.resize(m_candidates.size());
    auto& key = m_keys[index];
    if (key.empty()) {
        const auto& candidate = m_candidates[index];
        std::array<std::string_view, 4> ids;
        for (std::size_t place = 0; place < candidate.size; ++place)
            ids[place] = m_context.player(playerAt(index, place)).id;
        const std::span<const std::string_view> all(ids.data(), candidate.size);
        if (m_format == MatchFormat::DOUBLES)
            key = candidateKey(m_format, all, all.subspan(0, 2), all.subspan(2, 2));
        else
            key = candidateKey(m_format, all, {}, {});
    }
    return key;
}

// The caller provides the storage, and the view is valid only until that storage is refilled or
// goes away. Places 0 and 1 form the first team, 2 and 3 the second.
CandidateView CandidateSet::view(std::size_t index, std::array<Place, 4>& storage) const
{
    const auto& candidate = m_candidates[index];
    for (std::size_t place = 0; place < candidate.size; ++place) {
        const auto playerIndex = playerAt(index, place);
        storage[place] = Place{m_context.player(playerIndex).id, playerIndex};
    }
    const std::span<const Place> players(storage.data(), candidate.size);
    if (m_format == MatchFormat::DOUBLES)
        return {m_format, players, true, players.subspan(0, 2), players.subspan(2, 2)};
    return {m_format, players, false, {}, {}};
}

Candidate CandidateSet::toCandidate(std::size_t index) const
{
    const auto& candidate = m_candidates[index];
    Candidate result{m_format, {}, std::nullopt};
    for (std::size_t place = 0; place < candidate.size; ++place)
        result.players.push_back(m_context.player(playerAt(index, place)).id);
    if (m_format == MatchFormat::DOUBLES) {
        // Copies from the player list, which therefore has to be filled first.
        result.teams = CandidateTeams{{result.players[0], result.players[1]},
                                      {result.players[2], result.players[3]}};
    }
    return result;
}

MatchProposal
CandidateSet::proposal(std::size_t index, std::string_view courtId, PrioritySet relaxed)
{
    auto candidate = toCandidate(index);
    std::array<Place, 4> storage;
    const auto resolved = view(index, storage);

    MatchProposal proposal;
    proposal.courtId = std::string(courtId);
    proposal.format = candidate.format;
    // Scored again rather than taken from baseScore, which keeps no reasons.
    proposal.score = scoreWithoutCourt(m_context, resolved, &proposal.reasons);
    proposal.score.courtVariety =
        scoreCourtVariety(m_context, resolved, courtId, &proposal.reasons);
    // Unlike `violations`, this passes the court, so rules that depend on it can be judged as
    // well.
    auto validation = judgeViolations(findViolations(m_context, resolved, courtId), relaxed);
    proposal.violations = std::move(validation.violations);
    proposal.relaxedPriorities = std::move(validation.relaxedPriorities);
    // Moving the candidate's strings away does not affect `resolved`, whose ids come from the
    // context's players.
    proposal.players = std::move(candidate.players);
    proposal.teams = std::move(candidate.teams);
    return proposal;
}

} // namespace qv::matching
