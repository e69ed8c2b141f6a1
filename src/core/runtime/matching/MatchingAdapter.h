#pragma once

#include "domain/ProposedRound.h"
#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"
#include "matching/ProposalAdaptation.h"
#include "matching/engine/MatchingEngine.h"
#include "runtime/matching/MatchingDecision.h"

#include <optional>
#include <string_view>

namespace qv::runtime {

// The only way the rest of the system reaches matching. Each operation checks the request
// against the event, validates the snapshot, projects it, asks the engine and maps the answer
// back into the club's proposal records. The checks run in a fixed order and the first failure
// decides; each failure is a result with its code and the operator's message:
//   EVENT_NOT_RUNNING, EVENT_MODE_MISMATCH, COURT_NOT_ASSIGNED_TO_EVENT, INVALID_SNAPSHOT,
//   INVALID_VALIDATION_POLICY, ENGINE_ADAPTATION_FAILED (validation and explanation) and
//   INVALID_ENGINE_RESPONSE (an answer that cannot be mapped).
// A generation request whose projection fails (a skill level outside 1 to 10, which stored
// players never have) is a failed request rather than an answer: MATCHING_REQUEST_FAILED.
//
// Stateless and deterministic: the same snapshot and arguments always give the same result.
// The engine is built once with the default options; calls from several threads are safe.
class MatchingAdapter final
{
public:
    MatchingAdapter();

    // The best round for the free courts of a timed night, prepared as it will be at the
    // changeover. The selection keeps only its courts and leaves its players out.
    [[nodiscard]] Result<MatchingDecision>
    generateRound(const matching::MatchingSnapshot& snapshot,
                  const std::optional<matching::RoundSelection>& selection = std::nullopt,
                  matching::DiagnosticSummary* trace = nullptr) const;

    // The best game for one court of a game-by-game night.
    [[nodiscard]] Result<MatchingDecision>
    getNextMatch(const matching::MatchingSnapshot& snapshot,
                 std::string_view courtId,
                 matching::DiagnosticSummary* trace = nullptr) const;

    // Whether a proposed game breaks a rule, judged on the night as it will be at the next
    // changeover; the policy relaxes what was relaxed when the game was generated.
    [[nodiscard]] Result<ProposalValidation> validateProposedGame(
        const matching::MatchingSnapshot& snapshot,
        const domain::ProposedGame& game,
        const std::optional<matching::ValidationPolicy>& policy = std::nullopt) const;

    // Score, reasons, violations and relaxation of a proposed game. A game matching generated
    // is explained with its real score while matching still proposes it.
    [[nodiscard]] Result<matching::ProposalExplanation>
    explainProposedGame(const matching::MatchingSnapshot& snapshot,
                        const domain::ProposedGame& game) const;

private:
    matching::MatchingEngine m_engine;
};

} // namespace qv::runtime
