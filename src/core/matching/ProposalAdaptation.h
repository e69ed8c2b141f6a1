#pragma once

#include "matching/MatchingSnapshot.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/EngineSnapshot.h"
#include "matching/engine/MatchingEngine.h"

#include <optional>
#include <string>
#include <vector>

namespace qv::matching {

// Turning a proposed game of the board (its court, format and two teams) into the engine's
// form, and asking the engine about it. Mapping engine answers back into the club's proposal
// records is done where those records live.

// The game as a MatchProposal: team 1's players, then team 2's; teams for doubles; the zero
// score, no reasons, no violations; the policy's relaxed priorities (none without a policy).
MatchProposal adaptProposedGame(const std::string& courtId,
                                MatchFormat format,
                                const std::vector<std::string>& team1,
                                const std::vector<std::string>& team2,
                                const std::optional<ValidationPolicy>& policy);

// Where a proposed game came from: only a game the engine generated is looked up again.
enum class GameOrigin
{
    MatchingEngine,
    Elsewhere
};

// Score, reasons, violations and relaxed priorities of a proposed game, for the advice shown
// to the operator.
struct ProposalExplanation
{
    CandidateScore score;
    std::vector<ScoreReason> reasons;
    std::vector<Violation> violations;
    std::vector<RulePriority> relaxedPriorities;

    friend bool operator==(const ProposalExplanation&, const ProposalExplanation&) = default;
};

// The engine's own match identical to `game` (same court, format, players in the same order
// and, in doubles, the same teams in the same order), from a fresh search of `snapshot`:
// the next match for the game's court in game-by-game play, the round in timed play.
std::optional<MatchProposal> findEngineVersion(const MatchingEngine& engine,
                                               const EngineSnapshot& snapshot,
                                               const MatchProposal& game);

// Explains a proposed game. A generated game is explained with its real score when the engine
// still proposes it; otherwise the game is explained as adapted (zero score, no reasons, no
// relaxation) with the violations it has now. `snapshot` is the round-ahead view of the night,
// without any round selection.
ProposalExplanation explainProposedGame(const MatchingEngine& engine,
                                        const EngineSnapshot& snapshot,
                                        const MatchProposal& game,
                                        GameOrigin origin);

} // namespace qv::matching
