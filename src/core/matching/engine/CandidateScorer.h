#pragma once

#include "matching/engine/CandidateView.h"
#include "matching/engine/EngineContext.h"
#include "matching/engine/EngineOptions.h"
#include "matching/engine/EngineResults.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::matching {

// Scores a candidate component by component. Unknown players are skipped; a component whose
// rule is switched off scores 100 and gives no reason. Arithmetic is double precision in a
// fixed order, so the same candidate always gets bit-identical numbers.
//
// Every component except court variety depends only on the candidate, so the search scores
// that part once and adds court variety per court. Reasons are only built when asked for, and
// come in the fixed order fairness, relationships, skill, partner, opponent, group, recent
// repeat, gender, waiting, consecutive games (and court variety last).
// `groupPenalty`, when given, is the candidate's group penalty as candidateGroupPenalty gives
// it: the same for every split of the same players, so the search works it out once per group.
CandidateScore scoreWithoutCourt(const EngineContext& context,
                                 const CandidateView& candidate,
                                 std::vector<ScoreReason>* reasons = nullptr,
                                 std::optional<double> groupPenalty = std::nullopt);

// The weighted games the candidate's exact group of players has played together.
double candidateGroupPenalty(const EngineContext& context, const CandidateView& candidate);

double scoreCourtVariety(const EngineContext& context,
                         const CandidateView& candidate,
                         std::string_view courtId,
                         std::vector<ScoreReason>* reasons = nullptr);

// clamp(100 ÷ (1 + mean appearances on the court)), over the known players' appearance counts
// in candidate order (a negative count counts as 0); 100 without players. The search uses it
// directly with counts it has looked up once per court.
double courtVarietyValue(std::span<const std::int64_t> appearances);

// A candidate with its score for one court, its reasons and its key.
struct ScoredCandidate
{
    Candidate candidate;
    CandidateScore score;
    std::vector<ScoreReason> reasons;
    std::string key;
};

ScoredCandidate scoreCandidate(const EngineSnapshot& snapshot,
                               const Candidate& candidate,
                               std::string_view courtId,
                               const EngineOptions& options);

} // namespace qv::matching
