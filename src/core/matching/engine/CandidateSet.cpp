#include "CandidateSet.h"

#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateKey.h"
#include "matching/engine/CandidateScorer.h"
#include "matching/engine/ConstraintValidator.h"

#include <algorithm>

namespace qv::matching {

CandidateSet::CandidateSet(const EngineContext& context,
                           std::vector<std::size_t> pool,
                           MatchFormat format)
    : m_context(context)
    , m_format(format)
    , m_pool(std::move(pool))
    , m_candidates(buildCandidates(m_pool.size(), format))
{
    const std::size_t count = m_candidates.size();
    m_violations.resize(count);
    m_required.resize(count);
    m_codes.resize(count);
    m_baseScores.resize(count);
    m_scored.assign(count, false);
    m_keys.resize(count);

    packKeys();

    std::array<Place, 4> storage;
    for (std::size_t index = 0; index < count; ++index) {
        m_violations[index] = findViolations(context, view(index, storage), std::nullopt);
        for (const auto& violation : m_violations[index]) {
            m_required[index].insert(violation.priority);
            m_codes[index] |= 1u << static_cast<unsigned>(violation.code);
        }
    }
}

void CandidateSet::packKeys()
{
    std::vector<std::string_view> ids;
    for (const auto index : m_pool)
        ids.push_back(m_context.player(index).id);
    if (!uniformIds(ids) || m_pool.size() > 64)
        return;
    std::vector<std::size_t> order(ids.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        order[position] = position;
    std::sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ids[a] < ids[b]; });
    std::vector<std::uint64_t> rank(ids.size());
    for (std::size_t position = 0; position < order.size(); ++position)
        rank[order[position]] = position;

    // Six bits per rank: the sorted players, then (doubles) the smaller team key and the larger.
    const auto pack = [](std::uint64_t packed, std::uint64_t value) {
        return (packed << 6) | value;
    };
    m_packedKeys.resize(m_candidates.size());
    for (std::size_t index = 0; index < m_candidates.size(); ++index) {
        const auto& candidate = m_candidates[index];
        std::array<std::uint64_t, 4> ranks{};
        for (std::size_t place = 0; place < candidate.size; ++place)
            ranks[place] = rank[candidate.places[place]];
        std::array<std::uint64_t, 4> sorted = ranks;
        for (std::size_t i = 1; i < candidate.size; ++i) {
            for (std::size_t j = i; j > 0 && sorted[j] < sorted[j - 1]; --j)
                std::swap(sorted[j], sorted[j - 1]);
        }
        std::uint64_t packed = 0;
        for (std::size_t place = 0; place < candidate.size; ++place)
            packed = pack(packed, sorted[place]);
        if (m_format == MatchFormat::DOUBLES) {
            std::pair<std::uint64_t, std::uint64_t> first = std::minmax(ranks[0], ranks[1]);
            std::pair<std::uint64_t, std::uint64_t> second = std::minmax(ranks[2], ranks[3]);
            if (second < first)
                std::swap(first, second);
            for (const auto value : {first.first, first.second, second.first, second.second})
                packed = pack(packed, value);
        }
        m_packedKeys[index] = packed;
    }
}

int CandidateSet::compareKeys(std::size_t first, std::size_t second)
{
    if (hasPackedKeys()) {
        const auto a = m_packedKeys[first];
        const auto b = m_packedKeys[second];
        return a == b ? 0 : (a < b ? -1 : 1);
    }
    return compareUtf16(key(first), key(second));
}

const CandidateScore& CandidateSet::baseScore(std::size_t index)
{
    if (!m_scored[index]) {
        std::array<Place, 4> storage;
        m_baseScores[index] = scoreWithoutCourt(m_context, view(index, storage));
        m_scored[index] = true;
    }
    return m_baseScores[index];
}

double CandidateSet::courtVariety(std::size_t index, std::string_view courtId)
{
    std::array<Place, 4> storage;
    return scoreCourtVariety(m_context, view(index, storage), courtId);
}

std::vector<double> CandidateSet::courtVarieties(std::string_view courtId) const
{
    std::vector<double> values(m_candidates.size(), 100);
    if (!m_context.rules().courtVariety.enabled)
        return values;
    std::vector<std::int64_t> appearancesOf;
    appearancesOf.reserve(m_pool.size());
    for (const auto playerIndex : m_pool) {
        const auto& history = m_context.player(playerIndex).session.courtHistory;
        const auto found = history.find(courtId);
        appearancesOf.push_back(found == history.end() ? 0 : found->second);
    }
    std::array<std::int64_t, 4> appearances{};
    for (std::size_t index = 0; index < m_candidates.size(); ++index) {
        const auto& candidate = m_candidates[index];
        for (std::size_t place = 0; place < candidate.size; ++place)
            appearances[place] = appearancesOf[candidate.places[place]];
        values[index] = courtVarietyValue(std::span(appearances.data(), candidate.size));
    }
    return values;
}

const std::string& CandidateSet::key(std::size_t index)
{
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
    proposal.score = scoreWithoutCourt(m_context, resolved, &proposal.reasons);
    proposal.score.courtVariety =
        scoreCourtVariety(m_context, resolved, courtId, &proposal.reasons);
    auto validation = judgeViolations(findViolations(m_context, resolved, courtId), relaxed);
    proposal.violations = std::move(validation.violations);
    proposal.relaxedPriorities = std::move(validation.relaxedPriorities);
    proposal.players = std::move(candidate.players);
    proposal.teams = std::move(candidate.teams);
    return proposal;
}

} // namespace qv::matching
