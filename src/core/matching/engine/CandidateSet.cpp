#include "CandidateSet.h"

#include "matching/engine/CandidateKey.h"
#include "matching/engine/CandidateScorer.h"
#include "matching/engine/ConstraintValidator.h"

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
    m_baseScores.resize(count);
    m_scored.assign(count, false);
    m_keys.resize(count);

    std::array<Place, 4> storage;
    for (std::size_t index = 0; index < count; ++index) {
        m_violations[index] = findViolations(context, view(index, storage), std::nullopt);
        for (const auto& violation : m_violations[index])
            m_required[index].insert(violation.priority);
    }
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

MatchProposal CandidateSet::proposal(std::size_t index, std::string_view courtId, PrioritySet relaxed)
{
    auto candidate = toCandidate(index);
    std::array<Place, 4> storage;
    const auto resolved = view(index, storage);

    MatchProposal proposal;
    proposal.courtId = std::string(courtId);
    proposal.format = candidate.format;
    proposal.score = scoreWithoutCourt(m_context, resolved, &proposal.reasons);
    proposal.score.courtVariety = scoreCourtVariety(m_context, resolved, courtId, &proposal.reasons);
    auto validation = judgeViolations(findViolations(m_context, resolved, courtId), relaxed);
    proposal.violations = std::move(validation.violations);
    proposal.relaxedPriorities = std::move(validation.relaxedPriorities);
    proposal.players = std::move(candidate.players);
    proposal.teams = std::move(candidate.teams);
    return proposal;
}

} // namespace qv::matching
