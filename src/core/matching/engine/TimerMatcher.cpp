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
#include <optional>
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
//
// A candidate's validity and its score apart from court variety are the same on every court
// the search fills, and court variety is the same for every split of a group (it only counts
// the players' games on the court). So each pass picks the best split of each group and orders
// the groups once; a court's list is that order with the court's variety breaking the ties.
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
        , m_appearances(courts.size())
    {}

    [[nodiscard]] std::size_t poolSize() const { return m_candidates.pool().size(); }
    [[nodiscard]] std::size_t candidateCount() const { return m_candidates.size(); }

    StageResult run()
    {
        StageResult result;
        const auto passes = relaxationPasses(m_context.rules());
        // No pass can place more matches than there are courts, or groups in the pool.
        const std::size_t mostMatches =
            std::min(compatibleCourtCount(), poolSize() / groupSize(m_context.event().format));

        for (std::size_t pass = 0; pass < passes.size(); ++pass) {
            m_counters.startPass();
            const auto ordered = bestSplits(passes[pass]);
            const auto runs = tieRuns(ordered);
            std::vector<CourtCandidates> lists(m_courts.size());
            for (std::size_t court = 0; court < m_courts.size(); ++court) {
                lists[court].courtId = m_courts[court]->id;
                if (isCompatible(*m_courts[court])) {
                    m_counters.validated(m_accepted, m_rejected, m_rejectedCodes);
                    lists[court].size = ordered.size();
                }
            }

            const auto placed = searchRound(
                lists,
                m_candidates,
                m_options.candidatesPerCourt,
                m_options.beamWidth,
                [&](std::size_t court) { courtList(court, ordered, runs, lists[court]); });
            if (!placed.empty() && placed.size() > result.assignments.size()) {
                result.assignments.clear();
                for (const auto& match : placed) {
                    const auto& entry = lists[match.court].entries[match.entry];
                    const auto& courtId = m_courts[match.court]->id;
                    result.assignments.push_back(
                        {courtId, m_candidates.proposal(entry.candidate, courtId, passes[pass])});
                }
            }
            if (result.assignments.size() == mostMatches) {
                if (result.assignments.size() < compatibleCourtCount())
                    countSkippedPasses(passes, pass + 1);
                break;
            }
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

    // A round that already has as many matches as any pass could place is kept without trying
    // the remaining passes. Those passes would have run when the round leaves compatible courts
    // empty, so a trace still counts their validations.
    void countSkippedPasses(const std::vector<PrioritySet>& passes, std::size_t next)
    {
        if (!m_counters.active())
            return;
        for (std::size_t pass = next; pass < passes.size(); ++pass) {
            m_counters.startPass();
            countValidations(passes[pass]);
            for (const auto* court : m_courts) {
                if (isCompatible(*court))
                    m_counters.validated(m_accepted, m_rejected, m_rejectedCodes);
            }
        }
    }

    void countValidations(PrioritySet relaxed)
    {
        m_accepted = 0;
        m_rejected = 0;
        m_rejectedCodes = 0;
        for (std::size_t index = 0; index < m_candidates.size(); ++index) {
            if (m_candidates.validUnder(index, relaxed)) {
                ++m_accepted;
            } else {
                ++m_rejected;
                m_rejectedCodes |= m_candidates.violationCodes(index);
            }
        }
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

    // Positive when the first candidate is better apart from court variety: by score, then the
    // smaller key.
    int compareBase(std::uint32_t first, std::uint32_t second) const
    {
        const auto& a = m_candidates.knownBaseScore(first);
        const auto& b = m_candidates.knownBaseScore(second);
        // The fairness minimum decides most comparisons, as it decides first in compareScores.
        if (a.fairness.minimum > b.fairness.minimum)
            return 1;
        if (a.fairness.minimum < b.fairness.minimum)
            return -1;
        const int byScore = compareScores(a, b);
        return byScore != 0 ? byScore : m_candidates.compareKeys(second, first);
    }

    // The valid candidates of a pass, the best split of each group, best first apart from court
    // variety. The splits of a group lie next to each other. Counts the validations.
    SearchVector<std::uint32_t> bestSplits(PrioritySet relaxed)
    {
        countValidations(relaxed);
        auto kept = searchVector<std::uint32_t>();
        std::optional<std::uint32_t> group;
        for (std::uint32_t index = 0; index < m_candidates.size(); ++index) {
            if (!m_candidates.validUnder(index, relaxed))
                continue;
            m_candidates.baseScore(index);
            const auto candidateGroup = m_candidates.candidate(index).group;
            if (group != candidateGroup) {
                group = candidateGroup;
                kept.push_back(index);
            } else if (compareBase(index, kept.back()) > 0) {
                kept.back() = index;
            }
        }
        // `kept` rises by index, so ending ties in the index gives the order of a stable sort.
        std::sort(kept.begin(), kept.end(), [this](std::uint32_t a, std::uint32_t b) {
            const int c = compareBase(a, b);
            return c != 0 ? c > 0 : a < b;
        });
        return kept;
    }

    // Where each run of candidates that tie apart from court variety ends, in the pass's order.
    SearchVector<std::uint32_t> tieRuns(const SearchVector<std::uint32_t>& ordered) const
    {
        auto ends = searchVector<std::uint32_t>();
        for (std::uint32_t position = 1; position <= ordered.size(); ++position) {
            if (position == ordered.size()
                || compareScores(m_candidates.knownBaseScore(ordered[position - 1]),
                                 m_candidates.knownBaseScore(ordered[position]))
                       != 0)
                ends.push_back(position);
        }
        return ends;
    }

    // The court's list: the pass's order, with candidates that tie apart from court variety
    // ordered by the court's variety (their keys already in order).
    void courtList(std::size_t court,
                   const SearchVector<std::uint32_t>& ordered,
                   const SearchVector<std::uint32_t>& runEnds,
                   CourtCandidates& list)
    {
        auto& appearances = m_appearances[court];
        if (!appearances)
            appearances = m_candidates.appearancesOn(m_courts[court]->id);
        list.entries.reserve(ordered.size());
        for (const auto index : ordered)
            list.entries.push_back({index, m_candidates.courtVariety(index, *appearances)});

        auto& entries = list.entries;
        std::size_t first = 0;
        for (const std::size_t last : runEnds) {
            const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(first);
            const auto end = entries.begin() + static_cast<std::ptrdiff_t>(last);
            const auto better = [](const CourtEntry& a, const CourtEntry& b) {
                return compareHigherBetter(a.courtVariety, b.courtVariety) > 0;
            };
            // Most runs are a few candidates long: a stable insertion sort, without the buffer
            // a stable sort takes.
            constexpr std::size_t kShortRun = 16;
            if (last - first > kShortRun) {
                std::stable_sort(begin, end, better);
            } else {
                for (auto next = begin + 1; next < end; ++next) {
                    for (auto at = next; at != begin && better(*at, *(at - 1)); --at)
                        std::iter_swap(at, at - 1);
                }
            }
            first = last;
        }
        list.members.reserve(entries.size());
        list.positionOfGroup.assign(m_candidates.groupCount(), -1);
        for (std::size_t position = 0; position < entries.size(); ++position) {
            const auto& candidate = m_candidates.candidate(entries[position].candidate);
            list.members.push_back(candidate.members);
            list.positionOfGroup[candidate.group] = static_cast<std::int32_t>(position);
        }
    }

    const EngineContext& m_context;
    const EngineOptions& m_options;
    const std::vector<const EngineCourt*>& m_courts;
    CandidateSet m_candidates;
    RoundCounters& m_counters;
    // Per court, each pool player's games on it, worked out at the court's first use.
    std::vector<std::optional<CourtAppearances>> m_appearances;
    std::size_t m_accepted = 0;
    std::size_t m_rejected = 0;
    std::uint32_t m_rejectedCodes = 0;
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
