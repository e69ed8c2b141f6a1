/*
 * Turns one candidate match into a set of component scores, most of them on a 0 to 100 scale, and
 * on request a list of reasons beside them. A Scorer is built for one candidate, collects the
 * indexes of its known players, and its component methods read rules, player sessions and history
 * penalties through the shared EngineContext. PairOrder gives pairs of players one canonical
 * orientation and order, so penalties and relationships are added in the same sequence however the
 * candidate lists its players. The balance step combines earlier results, so skill and diversity
 * have to be filled in before it. Court variety is scored by a separate entry point, which
 * scoreCandidate calls last so that its reason ends the list.
 */
#include "CandidateScorer.h"

#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateKey.h"
#include "matching/engine/ConstraintValidator.h"
#include "matching/engine/HistoryAnalyzer.h"
#include "matching/engine/InlineVector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace qv::matching {
namespace {

// The wait that earns the full 100: 450 seconds gives 50, and 900 or more gives 100.
constexpr double kFullWaitSeconds = 900;
// Stands in when the rules set no maxConsecutiveGames: a streak of 1 then scores 50 and a streak
// of 2 scores 0.
constexpr std::int64_t kDefaultStreakLimit = 2;
// Stands in for a preferred relationship without a weight, so such a pair scores 50 when it is
// absent.
constexpr double kDefaultRelationshipWeight = 50;

// Limits a component to 0..100; a value that is not finite counts as 0.
double clampScore(double value)
{
    // This test has to come before the clamp: NaN compares false with both bounds and would pass
    // straight through, and positive infinity would come out as 100 instead of 0.
    if (!std::isfinite(value))
        value = 0;
    return std::clamp(value, 0.0, 100.0);
}

// Compares ids rather than indexes, so it also finds players that have no index in the context.
bool containsId(std::span<const Place> places, std::string_view id)
{
    return std::any_of(
        places.begin(), places.end(), [id](const Place& place) { return place.id == id; });
}

// The first place is the one whose id orders first. Equality of pairs relies on this, since A-B
// and B-A only compare equal after both went through orient.
struct OrientedPair
{
    Place first;
    Place second;
};

// Two teams of two have two partner pairs and four opponent pairs.
using PairList = InlineVector<OrientedPair, 6>;

// Orders pairs of players by their key (first id, ":", second id). Pairs of known players with
// uniform ids order like their ranks, so the key strings are only built otherwise.
class PairOrder
{
public:
    explicit PairOrder(const EngineContext& context)
        : m_context(context)
    {}

    // Has to be true before idRank is asked for either place, because the callers dereference both
    // indexes on the strength of it.
    [[nodiscard]] bool ranked(const Place& a, const Place& b) const
    {
        return m_context.uniformIds() && a.index && b.index;
    }

    OrientedPair orient(Place a, Place b) const
    {
        // Both branches swap only when b orders strictly before a, so two places with equal ids
        // keep the order they came in.
        const bool swap = ranked(a, b) ? m_context.idRank(*b.index) < m_context.idRank(*a.index)
                                       : compareUtf16(b.id, a.id) < 0;
        if (swap)
            std::swap(a, b);
        return {a, b};
    }

    // Builds the text form for the fallback comparison and for the relationship reasons. It
    // expects an oriented pair, otherwise the same two players could give two different keys.
    static std::string key(const OrientedPair& pair)
    {
        std::string key;
        key.reserve(pair.first.id.size() + pair.second.id.size() + 1);
        key.append(pair.first.id).append(":").append(pair.second.id);
        return key;
    }

    [[nodiscard]] int compare(const OrientedPair& a, const OrientedPair& b) const
    {
        // All four places need a rank; if one lacks it, both pairs are compared as text, so a rank
        // is never set against a string. With ranks, (2, 5) comes before (2, 7) and gives -1.
        if (ranked(a.first, a.second) && ranked(b.first, b.second)) {
            const auto rankA =
                std::pair(m_context.idRank(*a.first.index), m_context.idRank(*a.second.index));
            const auto rankB =
                std::pair(m_context.idRank(*b.first.index), m_context.idRank(*b.second.index));
            return rankA == rankB ? 0 : (rankA < rankB ? -1 : 1);
        }
        return compareUtf16(key(a), key(b));
    }

    // Sorted by key, duplicates removed.
    void normalise(PairList& pairs) const
    {
        // The sort has to come first, because std::unique only drops equal neighbours.
        std::sort(pairs.begin(), pairs.end(), [this](const auto& a, const auto& b) {
            return compare(a, b) < 0;
        });
        pairs.truncate(
            std::unique(pairs.begin(), pairs.end(), [this](const auto& a, const auto& b) {
                return compare(a, b) == 0;
            }));
    }

    // Calls `add` with each pair of players of the kind, unordered: in doubles the two
    // team-mate pairs are partners and the four cross-team pairs opponents; in singles the two
    // players are opponents.
    template <typename Add>
    static void forEachPair(PairKind kind, const CandidateView& candidate, Add&& add)
    {
        // Partners exist only in doubles with teams. Otherwise `add` is not called, the penalty
        // sum stays 0 and partner diversity comes out as 100.
        if (kind == PairKind::Partners) {
            if (candidate.format != MatchFormat::DOUBLES || !candidate.hasTeams)
                return;
            for (const auto team : {candidate.team1, candidate.team2}) {
                // Starting j after i visits each pair once and never pairs a player with
                // themselves: teams A, B and C, D give A-B and C-D.
                for (std::size_t i = 0; i < team.size(); ++i) {
                    for (std::size_t j = i + 1; j < team.size(); ++j)
                        add(team[i], team[j]);
                }
            }
        } else if (candidate.format == MatchFormat::SINGLES) {
            for (std::size_t i = 0; i < candidate.players.size(); ++i) {
                for (std::size_t j = i + 1; j < candidate.players.size(); ++j)
                    add(candidate.players[i], candidate.players[j]);
            }
        } else if (candidate.hasTeams) {
            // Teams A, B and C, D give A-C, A-D, B-C and B-D. Doubles without teams yields no
            // opponents at all.
            for (const auto& first : candidate.team1) {
                for (const auto& second : candidate.team2)
                    add(first, second);
            }
        }
    }

    // The pairs of the kind, oriented, sorted by key, duplicates removed.
    PairList pairs(PairKind kind, const CandidateView& candidate) const
    {
        // The list has room for six pairs, which covers either kind because the kinds are gathered
        // separately.
        PairList pairs;
        forEachPair(kind, candidate, [&](const Place& a, const Place& b) {
            pairs.push_back(orient(a, b));
        });
        normalise(pairs);
        return pairs;
    }

    // Whether every player of the candidate has a rank, so that its pairs order by ranks.
    [[nodiscard]] bool allRanked(const CandidateView& candidate) const
    {
        // Teams are checked as well as players, since doubles pairs are drawn from the team spans
        // and rankedPairs dereferences the index of every place it is handed.
        if (!m_context.uniformIds())
            return false;
        const auto known = [](const Place& place) { return place.index.has_value(); };
        return std::all_of(candidate.players.begin(), candidate.players.end(), known)
               && std::all_of(candidate.team1.begin(), candidate.team1.end(), known)
               && std::all_of(candidate.team2.begin(), candidate.team2.end(), known);
    }

    // The same pairs as `pairs` for a candidate whose players all have ranks, kept as the
    // candidate's places with one packed number per pair (its two ranks) to order them by:
    // scoring builds these for every candidate of a search.
    struct RankedPairs
    {
        // These point into the candidate's own spans, so the result must not be used after the
        // storage behind the view is gone or refilled.
        std::array<const Place*, 6> first{};
        std::array<const Place*, 6> second{};
        std::array<std::uint64_t, 6> keys{};
        std::size_t count = 0;
    };

    // Requires allRanked to have returned true for this candidate. The lambda takes its places by
    // reference because their addresses are kept in the result.
    RankedPairs rankedPairs(PairKind kind, const CandidateView& candidate) const
    {
        RankedPairs pairs;
        forEachPair(kind, candidate, [&](const Place& a, const Place& b) {
            const Place* low = &a;
            const Place* high = &b;
            if (m_context.idRank(*b.index) < m_context.idRank(*a.index))
                std::swap(low, high);
            // The lower rank fills the upper 32 bits, so comparing two numbers compares first
            // ranks and then second ranks, just as `compare` does: ranks (3, 7) sort before (4,
            // 5).
            const std::uint64_t key = (std::uint64_t{m_context.idRank(*low->index)} << 32)
                                      | m_context.idRank(*high->index);
            // Insert in key order; a pair already there is not added again.
            std::size_t at = pairs.count;
            // Walks back past larger keys only, so an equal key, if there is one, ends up directly
            // before the insertion point, where the next test looks.
            while (at > 0 && pairs.keys[at - 1] > key)
                --at;
            // Leaves only the lambda; the remaining pairs are still visited.
            if (at > 0 && pairs.keys[at - 1] == key)
                return;
            // Moves from the end downwards so that no entry is overwritten before it has been
            // copied. Inserting 20 into 10, 30 finds slot 1 and first moves 30 to slot 2.
            for (std::size_t move = pairs.count; move > at; --move) {
                pairs.keys[move] = pairs.keys[move - 1];
                pairs.first[move] = pairs.first[move - 1];
                pairs.second[move] = pairs.second[move - 1];
            }
            pairs.keys[at] = key;
            pairs.first[at] = low;
            pairs.second[at] = high;
            ++pairs.count;
        });
        return pairs;
    }

private:
    // Held by reference, so the context must outlive the order object.
    const EngineContext& m_context;
};

// Scores a single candidate and is meant to be short-lived: it keeps references to the context and
// the view and a bare pointer to the reasons, all of which the caller must keep alive. A null
// reasons pointer switches off reason building without changing a number.
class Scorer
{
public:
    Scorer(const EngineContext& context,
           const CandidateView& candidate,
           std::vector<ScoreReason>* reasons,
           std::optional<double> knownGroupPenalty = std::nullopt)
        : m_context(context)
        , m_rules(context.rules())
        , m_candidate(candidate)
        , m_reasons(reasons)
        , m_knownGroupPenalty(knownGroupPenalty)
    {
        // Keeps candidate order, which fixes the order in which the per-player sums are added.
        // Unknown players are left out here, so the averages divide by the number of known players
        // and not by the group size.
        for (const auto& place : candidate.players) {
            if (place.index)
                m_known.push_back(*place.index);
        }
    }

    // The call order matters twice: each step appends its reasons as it runs, and balance reads
    // the skill and diversity values stored just before it. Court variety is not set here.
    CandidateScore scoreAll()
    {
        CandidateScore score;
        score.fairness = fairness();
        score.relationships = relationships();
        score.skill = skill();
        diversity(score);
        score.balance = balance(score);
        score.gender = gender();
        score.waitingTime = waitingTime();
        score.consecutiveGames = consecutiveGames();
        return score;
    }

    // Gathers how often each known player has been on this court and leaves the formula to
    // courtVarietyValue, which the candidate search shares.
    double courtVariety(std::string_view courtId)
    {
        if (!m_rules.courtVariety.enabled)
            return 100;
        InlineVector<std::int64_t, 4> appearances;
        for (const auto index : m_known) {
            const auto& history = m_context.player(index).session.courtHistory;
            const auto found = history.find(courtId);
            // A player without an entry for the court counts as 0 appearances and still takes part
            // in the mean.
            appearances.push_back(found == history.end() ? 0 : found->second);
        }
        const double value = courtVarietyValue(std::span(appearances.data(), appearances.size()));
        reason(ReasonCategory::COURT_VARIETY, "Candidate court-variety utility", value, Named::All);
        return value;
    }

private:
    // Lets callers avoid building message strings and id lists that `reason` would then drop.
    [[nodiscard]] bool wantReasons() const { return m_reasons != nullptr; }

    // The message is only turned into text when reasons are asked for.
    void reason(ReasonCategory category,
                std::string_view message,
                double value,
                std::vector<std::string> players) const
    {
        if (m_reasons)
            m_reasons->push_back({category, std::string(message), value, std::move(players)});
    }

    // A reason that names the candidate's players, in candidate order or sorted; the names are
    // only gathered when reasons are asked for.
    enum class Named
    {
        All,
        Sorted
    };
    void reason(ReasonCategory category, std::string_view message, double value, Named named) const
    {
        if (m_reasons)
            namedReason(category, message, value, named);
    }
    // Kept out of line, so that scoring without reasons only pays for the check above.
    [[gnu::noinline]] void
    namedReason(ReasonCategory category, std::string_view message, double value, Named named) const
    {
        reason(category, message, value, named == Named::All ? allIds() : sortedIds());
    }

    // Includes unknown players too, since it reads the candidate's places rather than m_known.
    [[nodiscard]] std::vector<std::string> allIds() const
    {
        std::vector<std::string> ids;
        if (!wantReasons())
            return ids;
        for (const auto& place : m_candidate.players)
            ids.emplace_back(place.id);
        return ids;
    }

    [[nodiscard]] std::vector<std::string> sortedIds() const
    {
        auto ids = allIds();
        std::sort(ids.begin(), ids.end(), Utf16Less{});
        return ids;
    }

    // The mean of a per-player value over the known players, added in candidate order;
    // 100 when no player is known.
    template <typename PerPlayer>
    double meanOverKnown(PerPlayer&& perPlayer) const
    {
        // Also keeps the division below from having a zero divisor.
        if (m_known.empty())
            return 100;
        double total = 0;
        for (const auto index : m_known)
            total += perPlayer(index);
        return total / static_cast<double>(m_known.size());
    }

    // Returns the lowest utility, the mean and the gap between highest and lowest, in that order.
    // Utilities 40, 70, 90 and 100 give 40, 75 and 60. Unlike most components, nothing is clamped
    // here.
    FairnessScore fairness() const
    {
        if (!m_rules.fairness.enabled || m_known.empty())
            return {100, 100, 0};
        // Starting both extremes from a real player is why the empty case has to return earlier.
        double lowest = m_context.utility(m_known.front());
        double highest = lowest;
        double total = 0;
        for (const auto index : m_known) {
            const double utility = m_context.utility(index);
            lowest = std::min(lowest, utility);
            highest = std::max(highest, utility);
            total += utility;
            if (wantReasons()) {
                const auto& id = m_context.player(index).id;
                reason(ReasonCategory::FAIRNESS, "Fairness utility for " + id, utility, {id});
            }
        }
        return {lowest, total / static_cast<double>(m_known.size()), highest - lowest};
    }

    // Collects the preferred relationships of the known players, merges those about the same two
    // people, and averages one value per pair. If A prefers B with weight 70 and B prefers A with
    // weight 40, one entry of weight 70 remains: 100 when both are in the candidate, 30 when they
    // are not. With a second pair that is selected, the absent case averages (30 + 100) / 2 = 65.
    double relationships() const
    {
        if (!m_rules.relationships.enabled)
            return 100;
        struct Preferred
        {
            OrientedPair pair;
            double weight;
        };
        const PairOrder order(m_context);
        std::vector<Preferred> preferred;
        for (const auto index : m_known) {
            const auto& player = m_context.player(index);
            for (const auto& relationship : player.relationships) {
                // Relationships with another requirement have no influence on this score.
                if (relationship.requirement != RelationshipRequirement::PREFERRED)
                    continue;
                double weight = relationship.weight.value_or(kDefaultRelationshipWeight);
                // std::clamp would let NaN through and spoil the whole mean. A weight of 0 costs
                // nothing when the pair is absent, but the pair still counts in the average with
                // its 100.
                if (std::isnan(weight))
                    weight = 0;
                weight = std::clamp(weight, 0.0, 100.0);
                // Orienting the pair makes a relationship stated from either side compare equal,
                // which the duplicate search below depends on.
                const auto pair =
                    order.orient(Place{player.id, index}, m_context.place(relationship.playerId));
                const auto existing =
                    std::find_if(preferred.begin(), preferred.end(), [&](const auto& p) {
                        return order.compare(p.pair, pair) == 0;
                    });
                // Keeping the larger weight makes the outcome independent of which player's
                // relationship is met first.
                if (existing == preferred.end())
                    preferred.push_back({pair, weight});
                else if (weight > existing->weight)
                    existing->weight = weight;
            }
        }
        if (preferred.empty())
            return 100;
        // Entries were gathered in player order. Sorting them by key makes the sum and the reasons
        // follow one order even when the same players are listed differently.
        std::stable_sort(preferred.begin(), preferred.end(), [&](const auto& a, const auto& b) {
            return order.compare(a.pair, b.pair) < 0;
        });
        double total = 0;
        for (const auto& entry : preferred) {
            // Being in the same match is enough; it does not matter whether the two are partners
            // or opponents.
            const bool selected = containsId(m_candidate.players, entry.pair.first.id)
                                  && containsId(m_candidate.players, entry.pair.second.id);
            const double value = selected ? 100 : 100 - entry.weight;
            total += value;
            if (wantReasons()) {
                reason(ReasonCategory::RELATIONSHIP,
                       "Preferred relationship " + PairOrder::key(entry.pair)
                           + (selected ? " is selected" : " is absent"),
                       value,
                       {std::string(entry.pair.first.id), std::string(entry.pair.second.id)});
            }
        }
        return total / static_cast<double>(preferred.size());
    }

    // Unknown players add nothing, so a team with one of them totals only its known members.
    [[nodiscard]] std::int64_t teamTotal(std::span<const Place> team) const
    {
        std::int64_t total = 0;
        for (const auto& place : team) {
            if (place.index)
                total += m_context.player(*place.index).skillLevel;
        }
        return total;
    }

    // Singles uses only the spread between the highest and lowest known level. Doubles mixes 40%
    // of that with 60% from the gap between team totals. Levels 3 and 5 against 6 and 6 have a
    // spread of 3, giving 66.7, and totals of 8 and 12, giving 77.8, so the result is about 73.3.
    double skill() const
    {
        if (!m_rules.skill.enabled)
            return 100;
        double value = 100;
        if (!m_known.empty()) {
            std::int64_t lowest = m_context.player(m_known.front()).skillLevel;
            std::int64_t highest = lowest;
            for (const auto index : m_known) {
                lowest = std::min(lowest, m_context.player(index).skillLevel);
                highest = std::max(highest, m_context.player(index).skillLevel);
            }
            const auto spread = static_cast<double>(highest - lowest);
            // A spread of 0 gives 100 and a spread of 9 or more gives 0.
            const double individual = clampScore(100 * (1 - spread / 9));
            if (m_candidate.format == MatchFormat::DOUBLES) {
                const auto difference = static_cast<double>(
                    std::llabs(teamTotal(m_candidate.team1) - teamTotal(m_candidate.team2)));
                // Equal totals give 100, and a difference of 18 or more gives 0.
                const double team = clampScore(100 * (1 - difference / 18));
                value = 0.4 * individual + 0.6 * team;
            } else {
                value = individual;
            }
        }
        reason(ReasonCategory::SKILL, "Candidate skill balance", value, Named::All);
        return value;
    }

    // Adds up history penalties by kind and turns each sum into 100 / (1 + penalty). The
    // recent-repeat value uses the largest single penalty instead of a sum, so it needs partners,
    // opponents and group to have been looked at first.
    void diversity(CandidateScore& score) const
    {
        const bool partnerOn = m_rules.partnerDiversity.enabled;
        const bool opponentOn = m_rules.opponentDiversity.enabled;
        const bool groupOn = m_rules.groupDiversity.enabled;
        const bool recentOn = m_rules.recentRepeat.enabled;
        score.partnerDiversity = 100;
        score.opponentDiversity = 100;
        score.groupDiversity = 100;
        score.recentRepeat = 100;
        // With all four rules off, the history is not consulted and the values stay at 100.
        if (!partnerOn && !opponentOn && !groupOn && !recentOn)
            return;

        // Each kind's pair penalties added in pair order; the largest of all is kept.
        double largest = 0;
        const PairOrder order(m_context);
        // Decided once for the candidate. Either branch visits the same pairs in the same order;
        // the ranked one avoids copying places and building key strings.
        const bool ranked = order.allRanked(m_candidate);
        const auto sumPairs = [&](PairKind kind) {
            double total = 0;
            const auto add = [&](const Place& first, const Place& second) {
                const double penalty = m_context.pairPenalty(kind, first, second);
                total += penalty;
                // Shared by the partner and opponent passes, so it ends up as the maximum over
                // both.
                largest = std::max(largest, penalty);
            };
            if (ranked) {
                const auto pairs = order.rankedPairs(kind, m_candidate);
                for (std::size_t index = 0; index < pairs.count; ++index)
                    add(*pairs.first[index], *pairs.second[index]);
            } else {
                for (const auto& pair : order.pairs(kind, m_candidate))
                    add(pair.first, pair.second);
            }
            return total;
        };
        // Both sums are taken even when their own rule is off, because recent repeat still needs
        // the largest penalty from them.
        const double partnerPenalty = sumPairs(PairKind::Partners);
        const double opponentPenalty = sumPairs(PairKind::Opponents);

        // A penalty handed in is used as it is, including 0; otherwise it is worked out from the
        // players' sessions.
        const double group = m_knownGroupPenalty ? *m_knownGroupPenalty
                                                 : candidateGroupPenalty(m_context, m_candidate);
        largest = std::max(largest, group);

        if (partnerOn) {
            // A penalty of 0 gives 100, 1 gives 50 and 3 gives 25, so the value falls quickly at
            // first and then levels off.
            score.partnerDiversity = 100 / (1 + partnerPenalty);
            // Without a repeat there is nothing to explain, so the score stays at 100 and no
            // reason is added.
            if (partnerPenalty != 0) {
                reason(ReasonCategory::PARTNER,
                       "Candidate repeats partner history",
                       score.partnerDiversity,
                       Named::Sorted);
            }
        }
        if (opponentOn) {
            score.opponentDiversity = 100 / (1 + opponentPenalty);
            if (opponentPenalty != 0) {
                reason(ReasonCategory::OPPONENT,
                       "Candidate repeats opponent history",
                       score.opponentDiversity,
                       Named::Sorted);
            }
        }
        if (groupOn) {
            score.groupDiversity = 100 / (1 + group);
            if (group != 0) {
                reason(ReasonCategory::GROUP,
                       "Candidate repeats group history",
                       score.groupDiversity,
                       Named::Sorted);
            }
        }
        if (recentOn) {
            // With partner penalties 0.5 and 0.25, a largest opponent penalty of 1 and a group
            // penalty of 0.2, the largest is 1 and the value is 50.
            score.recentRepeat = 100 / (1 + largest);
            if (largest != 0) {
                reason(ReasonCategory::RECENT_REPEAT,
                       "Candidate repeats recent history",
                       score.recentRepeat,
                       Named::Sorted);
            }
        }
    }

    // Under VARIED_CLUB_PLAY the weighted mean of skill and the four history components, each
    // weighed by its rule's weight (disabled rules left out); 0 under any other policy.
    double balance(const CandidateScore& score) const
    {
        if (m_rules.policy != MatchingPolicy::VARIED_CLUB_PLAY)
            return 0;
        double total = 0;
        double weights = 0;
        const auto add = [&](bool enabled, double weight, double value) {
            // Written as a negated comparison so that a NaN weight is left out along with zero and
            // negative ones.
            if (!enabled || !(weight > 0))
                return;
            total += weight * value;
            weights += weight;
        };
        add(m_rules.skill.enabled, m_rules.skill.weight, score.skill);
        add(m_rules.partnerDiversity.enabled,
            m_rules.partnerDiversity.weight,
            score.partnerDiversity);
        add(m_rules.opponentDiversity.enabled,
            m_rules.opponentDiversity.weight,
            score.opponentDiversity);
        add(m_rules.groupDiversity.enabled, m_rules.groupDiversity.weight, score.groupDiversity);
        add(m_rules.recentRepeat.enabled, m_rules.recentRepeat.weight, score.recentRepeat);
        // Skill 80 at weight 30 and partner diversity 50 at weight 10 give (2400 + 500) / 40 =
        // 72.5. When nothing carries weight the result is 100, which also avoids dividing by zero.
        return weights > 0 ? total / weights : 100;
    }

    // Counts the known players by gender and keeps the best match among the allowed ratios: 100
    // for an exact one, 60 for one player off where that is allowed, and 0 otherwise.
    double gender() const
    {
        const auto& rule = m_rules.gender;
        if (!rule.enabled || rule.mode != GenderMode::REQUIRED || rule.allowedRatios.empty())
            return 100;
        GenderRatio counts;
        for (const auto index : m_known) {
            switch (m_context.player(index).gender) {
            case Gender::MALE:
                ++counts.male;
                break;
            case Gender::FEMALE:
                ++counts.female;
                break;
            case Gender::OTHER:
            case Gender::UNSPECIFIED:
                ++counts.otherOrUnspecified;
                break;
            }
        }
        const auto total = counts.male + counts.female + counts.otherOrUnspecified;
        double best = 0;
        for (const auto& ratio : rule.allowedRatios) {
            // Only ratios for the same number of known players are comparable. An unknown player
            // lowers the total, so a ratio for four people is then passed over.
            if (ratio.male + ratio.female + ratio.otherOrUnspecified != total)
                continue;
            // With equal totals, exchanging one player lowers one count and raises another, so one
            // player off means a distance of 2. Against an allowed 2/2/0, counts of 3/1/0 are at
            // distance 2 and counts of 4/0/0 at distance 4.
            const auto distance =
                std::llabs(ratio.male - counts.male) + std::llabs(ratio.female - counts.female)
                + std::llabs(ratio.otherOrUnspecified - counts.otherOrUnspecified);
            if (distance == 0)
                best = std::max(best, 100.0);
            else if (distance == 2 && rule.allowImperfectRatio)
                best = std::max(best, 60.0);
        }
        // Exact comparison of doubles works here because `best` is only ever assigned 0, 60 or
        // 100.
        const char* message = best == 100 ? "Candidate gender ratio matches an allowed ratio"
                              : best == 60
                                  ? "Candidate gender ratio is an allowed imperfect ratio"
                                  : "Candidate gender ratio does not match an allowed ratio";
        reason(ReasonCategory::GENDER, message, best, Named::All);
        return best;
    }

    double waitingTime() const
    {
        if (!m_rules.waitingTime.enabled)
            return 100;
        const double value = meanOverKnown([this](std::size_t index) {
            // Clamped per player before averaging, so one very long wait cannot make up for a
            // short one: waits of 1800 and 0 seconds average 50, not 100.
            return clampScore(100 * m_context.waitedSeconds(index) / kFullWaitSeconds);
        });
        reason(ReasonCategory::WAITING, "Candidate waiting-time priority", value, Named::All);
        return value;
    }

    double consecutiveGames() const
    {
        if (!m_rules.consecutiveGames.enabled)
            return 100;
        const auto limit = m_rules.maxConsecutiveGames.value_or(kDefaultStreakLimit);
        const double value = meanOverKnown([this, limit](std::size_t index) {
            // A limit of zero or less scores every known player 0 and keeps the limit from being
            // used as a divisor.
            if (limit <= 0)
                return 0.0;
            const auto streak =
                static_cast<double>(m_context.player(index).session.consecutiveGames);
            // Streaks beyond the limit would turn negative and are held at 0.
            return clampScore(100 * (1 - streak / static_cast<double>(limit)));
        });
        reason(ReasonCategory::CONSECUTIVE_GAMES,
               "Candidate consecutive-game utility",
               value,
               Named::All);
        return value;
    }

    const EngineContext& m_context;
    const MatchingRules& m_rules;
    const CandidateView& m_candidate;
    std::vector<ScoreReason>* m_reasons;
    std::optional<double> m_knownGroupPenalty;
    // Indexes of the known players in candidate order, filled by the constructor and unchanged
    // afterwards.
    InlineVector<std::size_t, 4> m_known;
};

} // namespace

// Appearances of 1, 0, 2 and 1 have a mean of 1 and give 50. Only the total and the number of
// players matter, which lets the search look the value up by total.
double courtVarietyValue(std::span<const std::int64_t> appearances)
{
    if (appearances.empty())
        return 100;
    double total = 0;
    // Dropping negative counts keeps the divisor below at 1 or more.
    for (const auto count : appearances)
        total += static_cast<double>(std::max<std::int64_t>(0, count));
    const double mean = total / static_cast<double>(appearances.size());
    return clampScore(100 / (1 + mean));
}

// The group key is built from every player's id, known or not, while only known players can
// contribute a session to search for that key. The split into teams plays no part.
double candidateGroupPenalty(const EngineContext& context, const CandidateView& candidate)
{
    InlineVector<std::string_view, 4> ids;
    InlineVector<const PlayerSession*, 4> sessions;
    for (const auto& place : candidate.players) {
        ids.push_back(place.id);
        if (place.index)
            sessions.push_back(&context.player(*place.index).session);
    }
    return groupPenalty(groupKey(std::span(ids.data(), ids.size())),
                        std::span(sessions.data(), sessions.size()),
                        context.now(),
                        context.historyHalfLifeSeconds());
}

CandidateScore scoreWithoutCourt(const EngineContext& context,
                                 const CandidateView& candidate,
                                 std::vector<ScoreReason>* reasons,
                                 std::optional<double> groupPenalty)
{
    return Scorer(context, candidate, reasons, groupPenalty).scoreAll();
}

double scoreCourtVariety(const EngineContext& context,
                         const CandidateView& candidate,
                         std::string_view courtId,
                         std::vector<ScoreReason>* reasons)
{
    // Appends to the same reasons list, so it has to run after scoreWithoutCourt for the court
    // reason to come last.
    return Scorer(context, candidate, reasons).courtVariety(courtId);
}

ScoredCandidate scoreCandidate(const EngineSnapshot& snapshot,
                               const Candidate& candidate,
                               std::string_view courtId,
                               const EngineOptions& options)
{
    const EngineContext context(snapshot, options.historyHalfLifeSeconds);
    // Declared after the context and kept until the end, because the views passed to the scoring
    // calls are taken from it.
    const ResolvedCandidate resolved(context, candidate);
    ScoredCandidate scored{candidate, {}, {}, candidateKey(candidate)};
    scored.score = scoreWithoutCourt(context, resolved.view(), &scored.reasons);
    scored.score.courtVariety =
        scoreCourtVariety(context, resolved.view(), courtId, &scored.reasons);
    return scored;
}

} // namespace qv::matching
