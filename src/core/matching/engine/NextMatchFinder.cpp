/*
 * Picks the best match for one court by narrowing step by step: court checks, eligible players, a
 * limited pool, the candidates built from it, then the relaxation passes. The first pass that
 * leaves a valid candidate decides which ones are scored. Each early exit returns a reason, and
 * the counters are filled along the way, so a trace shows how far the search came.
 */
#include "NextMatchFinder.h"

#include "matching/engine/CandidateComparison.h"
#include "matching/engine/CandidatePool.h"
#include "matching/engine/CandidateSet.h"
#include "matching/engine/ConstraintValidator.h"
#include "matching/engine/DiagnosticCounters.h"
#include "matching/engine/EngineContext.h"
#include "matching/engine/Relaxation.h"

#include <algorithm>
#include <optional>

namespace qv::matching {
namespace {

MatchAnswer noMatch(NoResultReason reason, std::vector<Violation> violations = {})
{
    MatchAnswer answer;
    answer.type = MatchAnswerType::NO_MATCH;
    answer.reason = reason;
    answer.violations = std::move(violations);
    return answer;
}

} // namespace

MatchAnswer findNextMatch(const EngineSnapshot& snapshot,
                          std::string_view courtId,
                          const EngineOptions& options,
                          DiagnosticSummary* trace)
{
    SearchCounters counters(trace);
    const auto format = snapshot.event.format;
    const auto& courts = snapshot.event.courts;
    const auto isAvailable = [](const EngineCourt& c) {
        return c.status == CourtStatus::AVAILABLE;
    };
    // Counted before the first early return, so these figures are set even when the court is not
    // found or unavailable.
    counters.set(
        &DiagnosticSummary::availableCourtCount,
        static_cast<std::size_t>(std::count_if(courts.begin(), courts.end(), isAvailable)));
    counters.set(
        &DiagnosticSummary::compatibleCourtCount,
        static_cast<std::size_t>(std::count_if(courts.begin(), courts.end(), [&](const auto& c) {
            return isAvailable(c) && c.format == format;
        })));
    counters.startWith(options);

    const EngineContext context(snapshot, options.historyHalfLifeSeconds);
    const auto* court = context.findCourt(courtId);
    if (!court)
        return noMatch(NoResultReason::COURT_NOT_FOUND);
    // The court must be free and also have the event's format: a free singles court is refused on
    // a doubles night.
    if (court->status != CourtStatus::AVAILABLE || court->format != format)
        return noMatch(NoResultReason::COURT_UNAVAILABLE);

    const auto eligible = eligiblePlayers(context);
    counters.set(&DiagnosticSummary::eligiblePlayerCount, eligible.size());
    if (eligible.empty())
        return noMatch(NoResultReason::ALL_PLAYERS_UNAVAILABLE);
    // Doubles with three eligible players ends here; with none, the check above has already given
    // the more specific reason.
    if (eligible.size() < groupSize(format))
        return noMatch(NoResultReason::INSUFFICIENT_PLAYERS);

    // The pool is capped by maximumPoolSize before candidates are built, since the number of
    // possible groups grows steeply with the number of players.
    CandidateSet candidates(
        context,
        selectPool(context, eligible, static_cast<std::size_t>(options.maximumPoolSize)),
        format);
    counters.set(&DiagnosticSummary::poolPlayerCount, candidates.pool().size());
    counters.set(&DiagnosticSummary::candidateCount, candidates.size());

    const auto passes = relaxationPasses(context.rules());
    std::vector<std::size_t> valid;
    PrioritySet deciding;
    for (const auto pass : passes) {
        // Kept outside the loop because the rejections and the proposal below need the pass that
        // decided. If no pass gives a valid candidate, this is the last one tried.
        deciding = pass;
        valid.clear();
        for (std::size_t index = 0; index < candidates.size(); ++index) {
            if (candidates.validUnder(index, pass))
                valid.push_back(index);
        }
        if (!valid.empty())
            break;
    }

    std::vector<Violation> rejected;
    // Collecting rejections is needed to explain a failure or to fill a trace. With a valid
    // candidate and no trace the condition is false at once and the work is skipped.
    for (std::size_t index = 0; index < candidates.size() && (valid.empty() || trace); ++index) {
        if (candidates.validUnder(index, deciding))
            continue;
        auto judged = judgeViolations(candidates.violations(index), deciding);
        std::move(judged.violations.begin(), judged.violations.end(), std::back_inserter(rejected));
    }
    counters.set(&DiagnosticSummary::validCandidateCount, valid.size());
    counters.set(&DiagnosticSummary::rejectedValidationCount, rejected.size());
    counters.mergeCodes(rejected);
    if (valid.empty()) {
        // The reason must be worked out before the violations are moved into the answer.
        const auto reason = failureReason(rejected);
        return noMatch(reason, std::move(rejected));
    }

    // The best split of each group, then the best of those, is simply the best candidate.
    std::optional<std::size_t> best;
    CandidateScore bestScore;
    // Taken once for this court and reused for each candidate; court variety is the part of the
    // score added to the base score here.
    const auto appearances = candidates.appearancesOn(court->id);
    for (const auto index : valid) {
        CandidateScore score = candidates.baseScore(index);
        score.courtVariety = candidates.courtVariety(index, appearances);
        // The first candidate counts as better without a comparison, as bestScore holds no real
        // score yet. This also ensures that best is set after the loop, since valid is not empty.
        const int byScore = best ? compareScores(score, bestScore) : 1;
        // Keys are only built when the scores tie; the smaller key wins.
        if (byScore > 0 || (byScore == 0 && candidates.compareKeys(index, *best) < 0)) {
            best = index;
            bestScore = score;
        }
    }

    MatchAnswer answer;
    answer.type = MatchAnswerType::MATCH;
    answer.proposal = candidates.proposal(*best, court->id, deciding);
    return answer;
}

} // namespace qv::matching
