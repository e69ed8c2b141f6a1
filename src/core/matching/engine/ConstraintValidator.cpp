#include "ConstraintValidator.h"

#include "foundation/Utf16Compare.h"
#include "matching/engine/EngineOptions.h"
#include "matching/engine/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qv::matching {
namespace {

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

std::vector<Place> distinctPlaces(std::span<const Place> places)
{
    std::vector<Place> distinct;
    distinct.reserve(places.size());
    for (const auto& place : places) {
        if (!containsId(distinct, place.id))
            distinct.push_back(place);
    }
    return distinct;
}

// Whether the candidate has the shape its format demands: two distinct players in singles;
// in doubles four distinct players split into two teams of two that hold exactly them.
bool structureMatches(const CandidateView& candidate, std::size_t distinctCount)
{
    const std::size_t size = groupSize(candidate.format);
    if (candidate.players.size() != size || distinctCount != size)
        return false;
    if (candidate.format == MatchFormat::SINGLES)
        return true;
    if (!candidate.hasTeams || candidate.team1.size() != 2 || candidate.team2.size() != 2)
        return false;
    std::vector<Place> places(candidate.team1.begin(), candidate.team1.end());
    places.insert(places.end(), candidate.team2.begin(), candidate.team2.end());
    if (distinctPlaces(places).size() != 4)
        return false;
    return std::all_of(places.begin(), places.end(), [&](const Place& place) {
        return containsId(candidate.players, place.id);
    });
}

struct RuleChecker
{
    const EngineContext& context;
    const CandidateView& candidate;
    std::vector<Violation>& violations;

    void add(ViolationCode code,
             RulePriority priority,
             std::vector<std::string> players,
             std::string message) const
    {
        violations.push_back({code, priority, std::move(players), std::move(message), false});
    }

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
            if (!hasFirst && !hasSecond)
                continue;
            std::string ending;
            if (hasFirst != hasSecond)
                ending = " must be selected together";
            else if (!onSameTeam(first, second))
                ending = " must be on the same team";
            else
                continue;
            add(ViolationCode::KEEP_TOGETHER,
                RulePriority::ABSOLUTE,
                {std::string(first), std::string(second)},
                std::string(first) + " and " + std::string(second) + ending);
        }
    }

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
                    continue;
                }
                // Named from the smaller id, whichever side declared the relationship.
                std::string_view first = place.id;
                std::string_view second = relationship.playerId;
                if (compareUtf16(second, first) < 0)
                    std::swap(first, second);
                const bool seen = std::any_of(reported.begin(), reported.end(), [&](const auto& r) {
                    return r.code == code && r.first == first && r.second == second;
                });
                if (seen)
                    continue;
                reported.push_back({code, first, second});
                add(code,
                    rule.priority,
                    {std::string(first), std::string(second)},
                    std::string(first) + verb + std::string(second) + " in the same match");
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
        const auto [lowest, highest] = std::minmax_element(
            candidate.players.begin(), candidate.players.end(), [&](const auto& a, const auto& b) {
                return skillOf(a) < skillOf(b);
            });
        const auto spread = static_cast<double>(skillOf(*highest) - skillOf(*lowest));
        if (spread > rule.maxIndividualSpread) {
            add(ViolationCode::SKILL_SPREAD,
                rule.priority,
                idsOf(candidate.players),
                "Candidate skill spread exceeds " + formatNumber(rule.maxIndividualSpread));
        }
        if (candidate.format == MatchFormat::DOUBLES) {
            std::int64_t first = 0;
            std::int64_t second = 0;
            for (const auto& place : candidate.team1)
                first += skillOf(place);
            for (const auto& place : candidate.team2)
                second += skillOf(place);
            const auto difference = static_cast<double>(std::llabs(first - second));
            if (difference > rule.maxTeamSkillDifference) {
                add(ViolationCode::TEAM_SKILL_DIFFERENCE,
                    rule.priority,
                    idsOf(candidate.players),
                    "Team skill difference exceeds " + formatNumber(rule.maxTeamSkillDifference));
            }
        }
    }

    void gender() const
    {
        const auto& rule = context.rules().gender;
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
                if (ratio.male + ratio.female + ratio.otherOrUnspecified != total)
                    return false;
                const auto distance =
                    std::llabs(ratio.male - counts.male) + std::llabs(ratio.female - counts.female)
                    + std::llabs(ratio.otherOrUnspecified - counts.otherOrUnspecified);
                return distance == 0 || (distance == 2 && rule.allowImperfectRatio);
            });
        if (!allowed) {
            add(ViolationCode::GENDER_RATIO,
                rule.priority,
                idsOf(candidate.players),
                "Candidate does not match an allowed gender ratio");
        }
    }

    void consecutiveGames() const
    {
        const auto& rules = context.rules();
        if (!rules.consecutiveGames.enabled || !rules.maxConsecutiveGames)
            return;
        std::vector<std::string> onStreak;
        for (const auto& place : candidate.players) {
            if (context.player(*place.index).session.consecutiveGames >= *rules.maxConsecutiveGames)
                onStreak.emplace_back(place.id);
        }
        if (!onStreak.empty()) {
            add(ViolationCode::MAX_CONSECUTIVE_GAMES,
                rules.consecutiveGames.priority,
                std::move(onStreak),
                "Candidate would exceed the consecutive-game limit");
        }
    }
};

} // namespace

std::vector<Violation> findViolations(const EngineContext& context,
                                      const CandidateView& candidate,
                                      std::optional<std::string_view> courtId)
{
    std::vector<Violation> violations;
    RuleChecker checker{context, candidate, violations};
    const auto distinct = distinctPlaces(candidate.players);
    const auto distinctIds = [&] { return idsOf(distinct); };

    if (distinct.size() != candidate.players.size()) {
        checker.add(ViolationCode::DUPLICATE_PLAYER,
                    RulePriority::ABSOLUTE,
                    distinctIds(),
                    "Candidate contains duplicate players");
    }

    const bool formatMatches =
        candidate.format == context.event().format && structureMatches(candidate, distinct.size());
    bool courtFormatMatches = true;
    if (courtId) {
        const auto* court = context.findCourt(*courtId);
        if (!court) {
            checker.add(ViolationCode::UNKNOWN_COURT,
                        RulePriority::ABSOLUTE,
                        {},
                        "Unknown court: " + std::string(*courtId));
        } else {
            if (court->status != CourtStatus::AVAILABLE) {
                checker.add(ViolationCode::COURT_UNAVAILABLE,
                            RulePriority::ABSOLUTE,
                            {},
                            "Court is not available: " + std::string(*courtId));
            }
            courtFormatMatches =
                court->format == context.event().format && court->format == candidate.format;
        }
    }
    if (!formatMatches || !courtFormatMatches) {
        checker.add(ViolationCode::FORMAT_MISMATCH,
                    RulePriority::ABSOLUTE,
                    distinctIds(),
                    "Candidate format or team structure does not match the event");
    }

    bool allKnown = true;
    for (const auto& place : distinct) {
        if (!place.index) {
            allKnown = false;
            checker.add(ViolationCode::UNKNOWN_PLAYER,
                        RulePriority::ABSOLUTE,
                        {std::string(place.id)},
                        "Unknown player: " + std::string(place.id));
        } else if (context.player(*place.index).status != PlayerStatus::AVAILABLE) {
            checker.add(ViolationCode::PLAYER_UNAVAILABLE,
                        RulePriority::ABSOLUTE,
                        {std::string(place.id)},
                        "Player is not available: " + std::string(place.id));
        }
    }

    if (formatMatches && allKnown) {
        checker.keepTogether();
        checker.relationships();
        checker.skill();
        checker.gender();
        checker.consecutiveGames();
    }

    std::stable_sort(violations.begin(), violations.end(), [](const auto& a, const auto& b) {
        return a.code < b.code;
    });
    return violations;
}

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
    result.relaxedPriorities = relaxed.ordered();
    return result;
}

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

CandidateView ResolvedCandidate::view() const
{
    return {m_format, m_players, m_hasTeams, m_team1, m_team2};
}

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
