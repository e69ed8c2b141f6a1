/*
 * Puts each matching request through the same path: request check, projection of the snapshot,
 * engine call, result. Generated games and rounds go back through the decision mapping, while
 * validation and explanation first convert a domain game into the engine's form. Rounds,
 * validation and explanation use the round-ahead view, but a single next match uses the plain
 * projection. The engine is the only member and the methods are const, so no request leaves state
 * in the adapter for the next.
 */
#include "MatchingAdapter.h"

#include "matching/RequestChecks.h"
#include "matching/RoundAheadView.h"
#include "runtime/matching/DecisionMapping.h"
#include "runtime/projection/EventProjector.h"

namespace qv::runtime {
namespace {

using namespace qv::matching;

MatchFormat engineFormat(domain::EventFormat format)
{
    return format == domain::EventFormat::SINGLES ? MatchFormat::SINGLES : MatchFormat::DOUBLES;
}

Error adaptationFailed(const std::string& message, const char* fallback)
{
    return Error::of(ErrorCode::ENGINE_ADAPTATION_FAILED, message.empty() ? fallback : message);
}

// The game in the engine's form, or nothing when it does not have the two teams of a game.
std::optional<MatchProposal> adapt(const domain::ProposedGame& game,
                                   const std::optional<ValidationPolicy>& policy)
{
    // Guards the two index accesses below; a game with one team or three yields nothing, which
    // callers report as an adaptation failure.
    if (game.teams.size() != 2)
        return std::nullopt;
    return adaptProposedGame(game.courtId,
                             engineFormat(game.format),
                             game.teams[0].playerIds,
                             game.teams[1].playerIds,
                             policy);
}

// The night as the next round will find it (timed nights) or as it is (game by game).
Result<EngineSnapshot> roundAheadProjection(const MatchingSnapshot& snapshot)
{
    auto projected = projectSnapshot(snapshot);
    if (!projected)
        return projected.error();
    // Changes the projection in place, so it has to follow a successful projection.
    applyRoundAheadView(*projected);
    return projected;
}

} // namespace

MatchingAdapter::MatchingAdapter()
    : m_engine(MatchingEngine::create().value())
{}

Result<MatchingDecision>
MatchingAdapter::generateRound(const MatchingSnapshot& snapshot,
                               const std::optional<RoundSelection>& selection,
                               DiagnosticSummary* trace) const
{
    if (auto checked = checkRoundRequest(snapshot, selection); !checked)
        return checked.error();
    auto projected = roundAheadProjection(snapshot);
    if (!projected)
        return projected.error();
    // Applied after the round-ahead view, so the selection narrows the night as already prepared.
    // Without a selection the projection stays whole.
    if (selection)
        applyRoundSelection(*projected, *selection);
    // The answer is mapped against the original snapshot, not the projection, which the view and
    // the selection have altered.
    return mapRoundAnswer(snapshot, m_engine.generateRound(*projected, trace));
}

Result<MatchingDecision> MatchingAdapter::getNextMatch(const MatchingSnapshot& snapshot,
                                                       std::string_view courtId,
                                                       DiagnosticSummary* trace) const
{
    if (auto checked = checkMatchRequest(snapshot, courtId); !checked)
        return checked.error();
    // No round-ahead view here: the game is wanted for the court now, so players are taken as they
    // currently stand.
    auto projected = projectSnapshot(snapshot);
    if (!projected)
        return projected.error();
    return mapMatchAnswer(snapshot, m_engine.getNextMatch(*projected, courtId, trace));
}

Result<ProposalValidation>
MatchingAdapter::validateProposedGame(const MatchingSnapshot& snapshot,
                                      const domain::ProposedGame& game,
                                      const std::optional<ValidationPolicy>& policy) const
{
    static constexpr const char* kFallback = "Board proposal could not be adapted.";
    if (auto checked = checkValidationRequest(snapshot, policy); !checked)
        return checked.error();
    // The game's shape is tested before the projection, so a game without two teams fails with the
    // fallback text whatever the snapshot holds.
    const auto adapted = adapt(game, policy);
    if (!adapted)
        return adaptationFailed({}, kFallback);
    auto projected = roundAheadProjection(snapshot);
    // Generation passes a projection error on as it is; here it becomes ENGINE_ADAPTATION_FAILED
    // and keeps its message, or takes the fallback if that is empty.
    if (!projected)
        return adaptationFailed(projected.error().message, kFallback);
    auto validation = m_engine.validateMatch(*projected, *adapted);
    // A game that breaks rules is still a successful result, with valid false and the violations
    // listed. Errors are kept for requests that could not be judged.
    return ProposalValidation{validation.valid, std::move(validation.violations)};
}

Result<ProposalExplanation>
MatchingAdapter::explainProposedGame(const MatchingSnapshot& snapshot,
                                     const domain::ProposedGame& game) const
{
    static constexpr const char* kFallback = "Board proposal could not be explained.";
    if (auto checked = checkExplanationRequest(snapshot); !checked)
        return checked.error();
    // No policy is passed, so the explanation is not told of any relaxation granted when the game
    // was generated.
    const auto adapted = adapt(game, std::nullopt);
    if (!adapted)
        return adaptationFailed({}, kFallback);
    auto projected = roundAheadProjection(snapshot);
    if (!projected)
        return adaptationFailed(projected.error().message, kFallback);
    const auto origin = game.source == domain::ProposalSource::MATCHING_ENGINE
                            ? GameOrigin::MatchingEngine
                            : GameOrigin::Elsewhere;
    // The namespace is required: inside this method the bare name would find the member function
    // and hide the engine's free function.
    return matching::explainProposedGame(m_engine, *projected, *adapted, origin);
}

} // namespace qv::runtime
