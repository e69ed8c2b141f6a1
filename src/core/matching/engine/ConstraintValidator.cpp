/*
 * Checks one candidate match against the rules of a snapshot and reports what it breaks. A
 * candidate is resolved into places, each with an id and perhaps a snapshot index, and a view of
 * these runs through the shape, court and player status checks. The rules that look up player data
 * through the index come last and run just when the format fits and the players are known. The
 * same checks serve two report types, one collecting violations with messages, the other codes and
 * priorities. Whether a violation can be relaxed is decided afterwards, so the checks themselves
 * do not depend on the relaxed priorities.
 */
#include "ConstraintValidator.h"

#include "foundation/Utf16Compare.h"
#include "matching/engine/EngineOptions.h"
#include "matching/engine/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qv::matching {
namespace {

// Copies the ids into owned strings, because a place merely views its id while a violation keeps
// its player list after the candidate is gone.
std::vector<std::string> idsOf(std::span<const Place> places)
{
    std::vector<std::string> ids;
    ids.reserve(places.size());
    for (const auto& place : places)
        ids.emplace_back(place.id);
    return ids;
}

bool containsId(std::span<const Place> places, std::string_view id)
{
    return std::any_of(
        places.begin(), places.end(), [id](const Place& place) { return place.id == id; });
}

// Keeps the first place of each player, in candidate order. The output vector is cleared rather
// than replaced, so a caller can pass the same one again and reuse its memory.
void distinctPlaces(const EngineContext& context,
                    std::span<const Place> places,
                    std::vector<Place>& distinct)
{
    distinct.clear();
    for (const auto& place : places) {
        const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const Place& other) {
            return context.samePlayer(other, place);
        });
        if (!seen)
            distinct.push_back(place);
    }
}

// Whether the candidate has the shape its format demands: two distinct players in singles;
// in doubles four distinct players split into two teams of two that hold exactly them.
bool structureMatches(const EngineContext& context,
                      const CandidateView& candidate,
                      std::size_t distinctCount)
{
    // Both counts are needed: doubles players a, b, c, c have the right length of 4 but 3 distinct
    // players, while a, b, c, d, d have 4 distinct players but a length of 5.
    const std::size_t size = groupSize(candidate.format);
    if (candidate.players.size() != size || distinctCount != size)
        return false;
    if (candidate.format == MatchFormat::SINGLES)
        return true;
    // The team sizes must be checked before the array below is built, since it indexes two places
    // in each team.
    if (!candidate.hasTeams || candidate.team1.size() != 2 || candidate.team2.size() != 2)
        return false;
    const std::array<Place, 4> places{
        candidate.team1[0], candidate.team1[1], candidate.team2[0], candidate.team2[1]};
    // Compares the places pairwise across both teams, so a player listed twice in one team or once
    // in each is rejected.
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            if (context.samePlayer(places[i], places[j]))
                return false;
        }
    }
    // One direction is enough: the four team places are distinct and so are the four players, so
    // if each team place is among the players, the two sets are equal.
    return std::all_of(places.begin(), places.end(), [&](const Place& place) {
        return std::any_of(candidate.players.begin(), candidate.players.end(), [&](const Place& p) {
            return context.samePlayer(p, place);
        });
    });
}

// Where the checks report what they find: every violation in full, or only which codes and
// priorities occur (the search needs no more for its thousands of candidates, and building the
// messages would cost more than the checks).
struct FullReport
{
    std::vector<Violation>& violations;

    template <typename Details>
    void add(ViolationCode code, RulePriority priority, Details&& details)
    {
        // The details are built here, when a violation is really recorded. The relaxed flag starts
        // as false and is set later by judgeViolations.
        auto [players, message] = details();
        violations.push_back({code, priority, std::move(players), std::move(message), false});
    }
};

struct SummaryReport
{
    ViolationSummary& summary;

    // The details callable is left unnamed and is never called, so no strings are built. Adding
    // the same code or priority again changes nothing.
    template <typename Details>
    void add(ViolationCode code, RulePriority priority, Details&&)
    {
        summary.required.insert(priority);
        // The code's numeric value is its bit position: a code of value 3 sets bit 3, which adds
        // 8. Values must therefore stay below the width of the mask, 32 bits.
        summary.codes |= 1u << static_cast<unsigned>(code);
    }
};

using Details = std::pair<std::vector<std::string>, std::string>;

// Holds references only, so the context, candidate and report must outlive it. The relationship,
// skill, gender and consecutive-game checks dereference a place's snapshot index without testing
// it; callers must have made sure that the players are known.
template <typename Report>
struct RuleChecker
{
    const EngineContext& context;
    const CandidateView& candidate;
    Report& report;

    template <typename MakeDetails>
    void add(ViolationCode code, RulePriority priority, MakeDetails&& details) const
    {
        report.add(code, priority, std::forward<MakeDetails>(details));
    }

    // Singles has no teams to share, so the answer there is false. As a result, a keep-together
    // pair facing each other in singles is reported by keepTogether.
    [[nodiscard]] bool onSameTeam(std::string_view first, std::string_view second) const
    {
        if (candidate.format != MatchFormat::DOUBLES)
            return false;
        return (containsId(candidate.team1, first) && containsId(candidate.team1, second))
               || (containsId(candidate.team2, first) && containsId(candidate.team2, second));
    }

    void keepTogether() const
    {
        for (const auto& [first, second] : context.keepTogetherPairs()) {
            const bool hasFirst = containsId(candidate.players, first);
            const bool hasSecond = containsId(candidate.players, second);
            // A pair with neither player in the candidate puts no demand on it.
            if (!hasFirst && !hasSecond)
                continue;
            const char* ending = nullptr;
            // Exactly one of the two is present. The team test below is reached only when both
            // are.
            if (hasFirst != hasSecond)
                ending = " must be selected together";
            else if (!onSameTeam(first, second))
                ending = " must be on the same team";
            else
                continue;
            // Reported as ABSOLUTE, so unlike the configurable rules this one holds whatever
            // priorities a pass relaxes.
            add(ViolationCode::KEEP_TOGETHER, RulePriority::ABSOLUTE, [&] {
                return Details{{std::string(first), std::string(second)},
                               std::string(first) + " and " + std::string(second) + ending};
            });
        }
    }

    // Walks the relationships declared by the candidate's own players: a required partner must be
    // present and an avoided one absent. The same pair may be declared from both sides, so
    // findings already made are remembered to report it once.
    void relationships() const
    {
        const auto& rule = context.rules().relationships;
        if (!rule.enabled)
            return;
        struct Reported
        {
            ViolationCode code;
            std::string_view first;
            std::string_view second;
        };
        std::vector<Reported> reported;
        for (const auto& place : candidate.players) {
            for (const auto& relationship : context.player(*place.index).relationships) {
                const bool present = containsId(candidate.players, relationship.playerId);
                ViolationCode code{};
                const char* verb = nullptr;
                switch (relationship.requirement) {
                case RelationshipRequirement::REQUIRED:
                    if (present)
                        continue;
                    code = ViolationCode::REQUIRED_RELATIONSHIP;
                    verb = " requires ";
                    break;
                case RelationshipRequirement::AVOID:
                    if (!present)
                        continue;
                    code = ViolationCode::AVOID_RELATIONSHIP;
                    verb = " avoids ";
                    break;
                case RelationshipRequirement::PREFERRED:
                    // Inside the switch this continues the relationship loop: a preference is no
                    // ground for a violation.
                    continue;
                }
                // Named from the smaller id, whichever side declared the relationship.
                std::string_view first = place.id;
                std::string_view second = relationship.playerId;
                // Ordering the pair gives both declarations the same form. If a avoids b and b
                // avoids a, both become (a, b), and the second is found in the list and skipped.
                if (compareUtf16(second, first) < 0)
                    std::swap(first, second);
                // The code is part of the comparison, so a required and an avoid finding about the
                // same pair would be kept apart.
                const bool seen = std::any_of(reported.begin(), reported.end(), [&](const auto& r) {
                    return r.code == code && r.first == first && r.second == second;
                });
                if (seen)
                    continue;
                reported.push_back({code, first, second});
                add(code, rule.priority, [&] {
                    return Details{{std::string(first), std::string(second)},
                                   std::string(first) + verb + std::string(second)
                                       + " in the same match"};
                });
            }
        }
    }

    [[nodiscard]] std::int64_t skillOf(const Place& place) const
    {
        return context.player(*place.index).skillLevel;
    }

    void skill() const
    {
        const auto& rule = context.rules().skill;
        if (!rule.enabled)
            return;
        // The iterators are dereferenced below, so the player list must not be empty. In
        // checkRules the format check guarantees this.
        const auto [lowest, highest] = std::minmax_element(
            candidate.players.begin(), candidate.players.end(), [&](const auto& a, const auto& b) {
                return skillOf(a) < skillOf(b);
            });
        const auto spread = static_cast<double>(skillOf(*highest) - skillOf(*lowest));
        // The limit itself is allowed: levels 3, 5, 6 and 8 have a spread of 5, which passes a
        // limit of 5 and breaks a limit of 4.
        if (spread > rule.maxIndividualSpread) {
            add(ViolationCode::SKILL_SPREAD, rule.priority, [&] {
                return Details{idsOf(candidate.players),
                               "Candidate skill spread exceeds "
                                   + formatNumber(rule.maxIndividualSpread)};
            });
        }
        // Compares the sums of the team levels, not averages. Teams of 3 + 8 and 5 + 6 both sum to
        // 11, a difference of 0, although the individual spread is 5; the two checks are
        // independent and both can report.
        if (candidate.format == MatchFormat::DOUBLES) {
            std::int64_t first = 0;
            std::int64_t second = 0;
            for (const auto& place : candidate.team1)
                first += skillOf(place);
            for (const auto& place : candidate.team2)
                second += skillOf(place);
            const auto difference = static_cast<double>(std::llabs(first - second));
            if (difference > rule.maxTeamSkillDifference) {
                add(ViolationCode::TEAM_SKILL_DIFFERENCE, rule.priority, [&] {
                    return Details{idsOf(candidate.players),
                                   "Team skill difference exceeds "
                                       + formatNumber(rule.maxTeamSkillDifference)};
                });
            }
        }
    }

    void gender() const
    {
        const auto& rule = context.rules().gender;
        // An empty list of ratios switches the check off instead of rejecting every candidate.
        if (!rule.enabled || rule.mode != GenderMode::REQUIRED || rule.allowedRatios.empty())
            return;
        GenderRatio counts;
        for (const auto& place : candidate.players) {
            switch (context.player(*place.index).gender) {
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
        const bool allowed = std::any_of(
            rule.allowedRatios.begin(), rule.allowedRatios.end(), [&](const GenderRatio& ratio) {
                // Ratios for another number of players are passed over, so one list can serve
                // singles and doubles. If no ratio has the right total, the candidate is not
                // allowed.
                if (ratio.male + ratio.female + ratio.otherOrUnspecified != total)
                    return false;
                const auto distance =
                    std::llabs(ratio.male - counts.male) + std::llabs(ratio.female - counts.female)
                    + std::llabs(ratio.otherOrUnspecified - counts.otherOrUnspecified);
                // With equal totals, changing one player's group moves two counts by one, so a
                // distance of 2 means one player off. Against a ratio of 2, 2, 0, counts of 3, 1,
                // 0 give 1 + 1 + 0 = 2 and pass only with allowImperfectRatio; 4, 0, 0 gives 4 and
                // fails.
                return distance == 0 || (distance == 2 && rule.allowImperfectRatio);
            });
        if (!allowed) {
            add(ViolationCode::GENDER_RATIO, rule.priority, [&] {
                return Details{idsOf(candidate.players),
                               "Candidate does not match an allowed gender ratio"};
            });
        }
    }

    void consecutiveGames() const
    {
        const auto& rules = context.rules();
        if (!rules.consecutiveGames.enabled || !rules.maxConsecutiveGames)
            return;
        // Reaching the limit already counts, because this match would add one more game: with a
        // limit of 3, a player on a streak of 3 would play a fourth.
        const auto onStreak = [&](const Place& place) {
            return context.player(*place.index).session.consecutiveGames
                   >= *rules.maxConsecutiveGames;
        };
        if (std::any_of(candidate.players.begin(), candidate.players.end(), onStreak)) {
            // One violation covers the whole candidate and names just the players who are at the
            // limit.
            add(ViolationCode::MAX_CONSECUTIVE_GAMES, rules.consecutiveGames.priority, [&] {
                std::vector<std::string> players;
                for (const auto& place : candidate.players) {
                    if (onStreak(place))
                        players.emplace_back(place.id);
                }
                return Details{std::move(players),
                               "Candidate would exceed the consecutive-game limit"};
            });
        }
    }
};

// Every rule in order, reported to `report`. `distinct` is scratch space for the candidate's
// distinct players.
template <typename Report>
void checkRules(const EngineContext& context,
                const CandidateView& candidate,
                std::optional<std::string_view> courtId,
                Report& report,
                std::vector<Place>& distinct)
{
    const RuleChecker<Report> checker{context, candidate, report};
    // Must come before the checks below, which use the number of distinct players and take ids
    // from this list.
    distinctPlaces(context, candidate.players, distinct);
    const auto distinctIds = [&] { return idsOf(distinct); };

    if (distinct.size() != candidate.players.size()) {
        checker.add(ViolationCode::DUPLICATE_PLAYER, RulePriority::ABSOLUTE, [&] {
            return Details{distinctIds(), "Candidate contains duplicate players"};
        });
    }

    const bool formatMatches = candidate.format == context.event().format
                               && structureMatches(context, candidate, distinct.size());
    // Stays true without a court id, and also for an unknown court, which is then reported as
    // unknown without a format mismatch on top.
    bool courtFormatMatches = true;
    if (courtId) {
        const auto* court = context.findCourt(*courtId);
        if (!court) {
            checker.add(ViolationCode::UNKNOWN_COURT, RulePriority::ABSOLUTE, [&] {
                return Details{{}, "Unknown court: " + std::string(*courtId)};
            });
        } else {
            if (court->status != CourtStatus::AVAILABLE) {
                checker.add(ViolationCode::COURT_UNAVAILABLE, RulePriority::ABSOLUTE, [&] {
                    return Details{{}, "Court is not available: " + std::string(*courtId)};
                });
            }
            courtFormatMatches =
                court->format == context.event().format && court->format == candidate.format;
        }
    }
    // A wrong candidate shape and a wrong court format share one violation, even when both occur.
    if (!formatMatches || !courtFormatMatches) {
        checker.add(ViolationCode::FORMAT_MISMATCH, RulePriority::ABSOLUTE, [&] {
            return Details{distinctIds(),
                           "Candidate format or team structure does not match the event"};
        });
    }

    bool allKnown = true;
    // Going through the distinct players reports a repeated unknown or unavailable player once.
    for (const auto& place : distinct) {
        if (!place.index) {
            allKnown = false;
            checker.add(ViolationCode::UNKNOWN_PLAYER, RulePriority::ABSOLUTE, [&] {
                return Details{{std::string(place.id)}, "Unknown player: " + std::string(place.id)};
            });
        } else if (context.player(*place.index).status != PlayerStatus::AVAILABLE) {
            // Unlike an unknown player, an unavailable one leaves allKnown set: the data is there,
            // so the remaining rules can still be checked and reported.
            checker.add(ViolationCode::PLAYER_UNAVAILABLE, RulePriority::ABSOLUTE, [&] {
                return Details{{std::string(place.id)},
                               "Player is not available: " + std::string(place.id)};
            });
        }
    }

    // This guards the rule checks, which need filled indices and properly formed teams. A mismatch
    // of the court alone does not stop them, since they do not look at the court.
    if (formatMatches && allKnown) {
        checker.keepTogether();
        checker.relationships();
        checker.skill();
        checker.gender();
        checker.consecutiveGames();
    }
}

} // namespace

std::vector<Violation> findViolations(const EngineContext& context,
                                      const CandidateView& candidate,
                                      std::optional<std::string_view> courtId)
{
    std::vector<Violation> violations;
    FullReport report{violations};
    std::vector<Place> distinct;
    checkRules(context, candidate, courtId, report, distinct);
    // Orders the violations by code value. The sort is stable, so those with the same code stay in
    // the order in which they were found.
    std::stable_sort(violations.begin(), violations.end(), [](const auto& a, const auto& b) {
        return a.code < b.code;
    });
    return violations;
}

// Judges the candidate without a court. The scratch list is a member reused between calls, which
// saves allocations but means that one summarizer must not be used by several threads at once.
ViolationSummary ViolationSummarizer::summarize(const CandidateView& candidate)
{
    ViolationSummary summary;
    SummaryReport report{summary};
    checkRules(m_context, candidate, std::nullopt, report, m_distinct);
    return summary;
}

// Goes straight to the rule checks, so duplicates, format and player status are not examined. The
// caller must pass a candidate with the right structure whose players all have a snapshot index;
// an unavailable player would not show up in the summary.
ViolationSummary ViolationSummarizer::summarizeWellFormed(const CandidateView& candidate)
{
    ViolationSummary summary;
    SummaryReport report{summary};
    const RuleChecker<SummaryReport> checker{m_context, candidate, report};
    checker.keepTogether();
    checker.relationships();
    checker.skill();
    checker.gender();
    checker.consecutiveGames();
    return summary;
}

// Takes over the list and marks each violation as relaxed or not. One that is not relaxed makes
// the result invalid, so an empty list is valid. ABSOLUTE is excluded explicitly, even if the
// relaxed set should contain it.
ValidationResult judgeViolations(std::vector<Violation> violations, PrioritySet relaxed)
{
    ValidationResult result;
    result.valid = true;
    for (auto& violation : violations) {
        violation.relaxed =
            violation.priority != RulePriority::ABSOLUTE && relaxed.contains(violation.priority);
        if (!violation.relaxed)
            result.valid = false;
    }
    result.violations = std::move(violations);
    // Records the priorities that were relaxed for this judgement, whether or not a violation made
    // use of them.
    result.relaxedPriorities = relaxed.ordered();
    return result;
}

// Looks up the players and both teams separately, keeping lists of any length as given. Wrong
// sizes, duplicates and unknown ids are not rejected here but left for checkRules to report.
ResolvedCandidate::ResolvedCandidate(const EngineContext& context, const Candidate& candidate)
    : m_format(candidate.format)
{
    for (const auto& id : candidate.players)
        m_players.push_back(context.place(id));
    if (candidate.teams) {
        m_hasTeams = true;
        for (const auto& id : candidate.teams->team1)
            m_team1.push_back(context.place(id));
        for (const auto& id : candidate.teams->team2)
            m_team2.push_back(context.place(id));
    }
}

// The view refers to this object's own lists, so the object must stay alive and unchanged while
// the view is in use.
CandidateView ResolvedCandidate::view() const
{
    return {m_format, m_players, m_hasTeams, m_team1, m_team2};
}

// Builds a context for this one call, so it suits single checks better than a search over many
// candidates. The violations own their strings, so the result remains usable after the context and
// the resolved candidate are destroyed.
ValidationResult validateCandidate(const EngineSnapshot& snapshot,
                                   const Candidate& candidate,
                                   std::optional<std::string_view> courtId,
                                   std::span<const RulePriority> relaxedPriorities)
{
    const EngineContext context(snapshot, EngineOptions{}.historyHalfLifeSeconds);
    const ResolvedCandidate resolved(context, candidate);
    return judgeViolations(findViolations(context, resolved.view(), courtId),
                           relaxableSet(relaxedPriorities));
}

} // namespace qv::matching
