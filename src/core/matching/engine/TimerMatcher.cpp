#include "TimerMatcher.h"

#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateComparison.h"
#include "matching/engine/CandidatePool.h"
#include "matching/engine/CandidateSet.h"
#include "matching/engine/ConstraintValidator.h"
#include "matching/engine/DiagnosticCounters.h"
#include "matching/engine/EngineContext.h"
#include "matching/engine/Relaxation.h"
#include "matching/engine/RoundOptimizer.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace qv::matching {
namespace {

struct StageResult
{
    std::vector<RoundAssignment> assignments;
    std::vector<Violation> lastPassRejected;
};

// One search over a set of courts with one pool: every relaxation pass in turn, keeping the
// round with the most matches (the least relaxed among equals).
class Stage
{
public:
    Stage(const EngineContext& context,
          const EngineOptions& options,
          const std::vector<const EngineCourt*>& courts,
          std::vector<std::size_t> pool,
          RoundCounters& counters)
        : m_context(context)
        , m_options(options)
        , m_courts(courts)
        , m_candidates(context, std::move(pool), context.event().format)
        , m_counters(counters)
        , m_courtVariety(courts.size())
    {}

    [[nodiscard]] std::size_t poolSize() const { return m_candidates.pool().size(); }
    [[nodiscard]] std::size_t candidateCount() const { return m_candidates.size(); }

    StageResult run()
    {
        StageResult result;
        const auto passes = relaxationPasses(m_context.rules());
        const std::size_t compatible = compatibleCourtCount();

        for (std::size_t pass = 0; pass < passes.size(); ++pass) {
            m_counters.startPass();
            std::vector<CourtCandidates> lists(m_courts.size());
            for (std::size_t court = 0; court < m_courts.size(); ++court) {
                lists[court].courtId = m_courts[court]->id;
                if (isCompatible(*m_courts[court]))
                    lists[court].entries = courtList(court, passes[pass]);
            }

            const auto placed =
                searchRound(lists, m_candidates, m_options.candidatesPerCourt, m_options.beamWidth);
            if (!placed.empty() && placed.size() > result.assignments.size()) {
                result.assignments.clear();
                for (const auto& match : placed) {
                    const auto& entry = lists[match.court].entries[match.entry];
                    const auto& courtId = m_courts[match.court]->id;
                    result.assignments.push_back(
                        {courtId, m_candidates.proposal(entry.candidate, courtId, passes[pass])});
                }
            }
            if (result.assignments.size() == compatible)
                break;
        }
        if (result.assignments.empty())
            result.lastPassRejected = rejectedViolations(passes.back());
        return result;
    }

private:
    [[nodiscard]] bool isCompatible(const EngineCourt& court) const
    {
        return court.format == m_context.event().format;
    }

    [[nodiscard]] std::size_t compatibleCourtCount() const
    {
        return static_cast<std::size_t>(std::count_if(
            m_courts.begin(), m_courts.end(), [this](const auto* c) { return isCompatible(*c); }));
    }

    // A candidate's court variety for a court, worked out for all candidates at the court's
    // first use and kept for later passes.
    double courtVariety(std::size_t court, std::size_t candidate)
    {
        auto& values = m_courtVariety[court];
        if (values.empty())
            values = m_candidates.courtVarieties(m_courts[court]->id);
        return values[candidate];
    }

    // The violations of the candidates the pass rejected. Only a search that found nothing
    // needs them, so they are gathered then. A candidate's violations are the same on every
    // court the search fills, so they are listed once, not once per court: repeating them would
    // add nothing but memory (hundreds of megabytes on a large night).
    [[nodiscard]] std::vector<Violation> rejectedViolations(PrioritySet relaxed) const
    {
        std::vector<Violation> rejected;
        for (std::size_t index = 0; index < m_candidates.size(); ++index) {
            if (m_candidates.validUnder(index, relaxed))
                continue;
            auto judged = judgeViolations(m_candidates.violations(index), relaxed);
            std::move(
                judged.violations.begin(), judged.violations.end(), std::back_inserter(rejected));
        }
        return rejected;
    }

    // The valid candidates for one court in one pass, the best split of each group, best first.
    std::vector<CourtEntry> courtList(std::size_t court, PrioritySet relaxed)
    {
        std::vector<CourtEntry> kept;
        std::unordered_map<std::uint32_t, std::size_t> keptByGroup;
        const std::size_t groups = m_candidates.size() == 0
                                       ? 0
                                       : m_candidates.candidate(m_candidates.size() - 1).group + 1;
        kept.reserve(groups);
        keptByGroup.reserve(groups);
        // Keys are only compared when the scores tie.
        const auto better = [this](const CourtEntry& a, const CourtEntry& b) {
            const int byScore = compareScores(a.score, b.score);
            return byScore != 0 ? byScore > 0
                                : m_candidates.compareKeys(a.candidate, b.candidate) < 0;
        };

        std::size_t accepted = 0;
        std::size_t rejected = 0;
        std::uint32_t rejectedCodes = 0;
        for (std::size_t index = 0; index < m_candidates.size(); ++index) {
            if (!m_candidates.validUnder(index, relaxed)) {
                ++rejected;
                rejectedCodes |= m_candidates.violationCodes(index);
                continue;
            }
            ++accepted;
            CourtEntry entry{static_cast<std::uint32_t>(index), m_candidates.baseScore(index)};
            entry.score.courtVariety = courtVariety(court, index);
            const auto group = m_candidates.candidate(index).group;
            const auto [slot, inserted] = keptByGroup.try_emplace(group, kept.size());
            if (inserted)
                kept.push_back(entry);
            else if (better(entry, kept[slot->second]))
                kept[slot->second] = entry;
        }
        m_counters.validated(accepted, rejected, rejectedCodes);
        std::stable_sort(kept.begin(), kept.end(), better);
        return kept;
    }

    const EngineContext& m_context;
    const EngineOptions& m_options;
    const std::vector<const EngineCourt*>& m_courts;
    CandidateSet m_candidates;
    RoundCounters& m_counters;
    std::vector<std::vector<double>> m_courtVariety;
};

RoundAnswer noRound(NoResultReason reason, std::vector<Violation> violations = {})
{
    RoundAnswer answer;
    answer.type = RoundAnswerType::NO_ROUND;
    answer.reason = reason;
    answer.violations = std::move(violations);
    return answer;
}

} // namespace

RoundAnswer generateRoundPlan(const EngineSnapshot& snapshot,
                              const EngineOptions& options,
                              DiagnosticSummary* trace)
{
    RoundCounters counters(trace);
    counters.start(options);
    const EngineContext context(snapshot, options.historyHalfLifeSeconds);
    const auto format = snapshot.event.format;
    const auto size = groupSize(format);

    std::vector<const EngineCourt*> available;
    for (const auto& court : snapshot.event.courts) {
        if (court.status == CourtStatus::AVAILABLE)
            available.push_back(&court);
    }
    std::stable_sort(available.begin(), available.end(), [](const auto* a, const auto* b) {
        return compareUtf16(a->id, b->id) < 0;
    });
    available.erase(std::unique(available.begin(),
                                available.end(),
                                [](const auto* a, const auto* b) { return a->id == b->id; }),
                    available.end());
    counters.set(&DiagnosticSummary::availableCourtCount, available.size());
    if (available.empty())
        return noRound(NoResultReason::COURT_UNAVAILABLE);
    std::vector<const EngineCourt*> compatible;
    std::copy_if(available.begin(),
                 available.end(),
                 std::back_inserter(compatible),
                 [format](const auto* court) { return court->format == format; });
    counters.set(&DiagnosticSummary::compatibleCourtCount, compatible.size());
    if (compatible.empty())
        return noRound(NoResultReason::COURT_UNAVAILABLE);

    auto eligible = eligiblePlayers(context);
    counters.set(&DiagnosticSummary::eligiblePlayerCount, eligible.size());
    if (eligible.empty())
        return noRound(NoResultReason::ALL_PLAYERS_UNAVAILABLE);
    if (eligible.size() < size)
        return noRound(NoResultReason::INSUFFICIENT_PLAYERS);

    const auto maximumPool = static_cast<std::size_t>(options.maximumPoolSize);
    std::vector<RoundAssignment> assignments;
    // More courts than one pool can fill: continue on the empty courts with the players left.
    const bool continueOnEmptyCourts = compatible.size() > maximumPool / size;
    std::vector<const EngineCourt*> courts = available;
    for (bool firstStage = true;; firstStage = false) {
        Stage stage(context, options, courts, selectPool(context, eligible, maximumPool), counters);
        counters.add(&DiagnosticSummary::poolPlayerCount, stage.poolSize());
        counters.add(&DiagnosticSummary::candidateCount, stage.candidateCount());
        auto result = stage.run();
        if (result.assignments.empty()) {
            if (firstStage) {
                const auto reason = failureReason(result.lastPassRejected);
                return noRound(reason, std::move(result.lastPassRejected));
            }
            break;
        }

        std::unordered_set<std::string> placedPlayers;
        std::unordered_set<std::string> filledCourts;
        for (auto& assignment : result.assignments) {
            placedPlayers.insert(assignment.match.players.begin(), assignment.match.players.end());
            filledCourts.insert(assignment.courtId);
            assignments.push_back(std::move(assignment));
        }
        if (!continueOnEmptyCourts)
            break;
        std::erase_if(courts, [&](const auto* court) {
            return court->format != format || filledCourts.contains(court->id);
        });
        std::erase_if(eligible, [&](std::size_t index) {
            return placedPlayers.contains(context.player(index).id);
        });
        if (courts.empty() || eligible.size() < size)
            break;
    }

    std::stable_sort(assignments.begin(), assignments.end(), [](const auto& a, const auto& b) {
        return compareUtf16(a.courtId, b.courtId) < 0;
    });
    RoundAnswer answer;
    answer.type = RoundAnswerType::ROUND;
    PrioritySet relaxed;
    std::unordered_set<std::string_view> assigned;
    for (const auto& assignment : assignments) {
        relaxed.insert(PrioritySet::of(assignment.match.relaxedPriorities));
        assigned.insert(assignment.courtId);
    }
    for (const auto* court : available) {
        if (!assigned.contains(court->id))
            answer.plan.unassignedCourtIds.push_back(court->id);
    }
    answer.plan.relaxedPriorities = relaxed.ordered();
    answer.plan.assignments = std::move(assignments);
    return answer;
}

} // namespace qv::matching
