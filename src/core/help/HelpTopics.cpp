/*
 * Holds the fixed tables of the help: the topic tree, the screen paths that lead to a topic, and
 * the articles suggested for a topic. A screen's path goes through `topicForPath` to a topic id,
 * which `suggestedArticleIds` turns into a list of article ids. Both fall back to the root topic's
 * answer, so a caller gets a usable one for an unknown path or id. All tables are constant, and
 * the spans and topic pointers handed out stay valid for the whole run.
 */
#include "HelpTopics.h"

#include <algorithm>
#include <array>

namespace qv::help {
namespace {

// The order of rows is what `helpTopics` and `childTopics` return, so moving a row changes the
// display. A parent id has to name another row; the root's empty one names none, which ends the
// walk in `topicAncestry`.
constexpr std::array kTopics{
    HelpTopic{"general", "All help", ""},
    HelpTopic{"getting-started", "Getting started", "general"},
    HelpTopic{"club-setup", "Club setup (Admin)", "general"},
    HelpTopic{"organisation", "Organisation", "club-setup"},
    HelpTopic{"club-courts", "Club courts", "club-setup"},
    HelpTopic{"club-users", "Users and PINs", "club-setup"},
    HelpTopic{"club-players", "Club players", "club-setup"},
    HelpTopic{"skills", "Skill levels and bands", "general"},
    HelpTopic{"club-event-setup", "Club Event settings", "general"},
    HelpTopic{"general-events", "Other Event modes", "club-event-setup"},
    HelpTopic{"lifecycle", "Club Board lifecycle", "general"},
    HelpTopic{"recovery", "Interruptions and recovery", "lifecycle"},
    HelpTopic{"event-players", "Players during an Event", "general"},
    HelpTopic{"proposals", "Editing proposals", "general"},
    HelpTopic{"matching", "How matching works (technical)", "general"},
    HelpTopic{"reports", "Reports and history", "general"},
    HelpTopic{"data", "Data, backups and diagnostics", "general"},
    HelpTopic{"desktop", "Browser and desktop app", "general"},
    HelpTopic{"glossary", "Glossary", "general"},
};

// A pattern has to cover the whole path, segment by segment; "/admin" does not stand for the
// screens below it, which is why each has its own row.
struct RouteTopic
{
    std::string_view pattern; // "$name" matches one segment
    std::string_view topicId;
};

// The first matching row wins.
constexpr std::array kRouteTopics{
    RouteTopic{"/", "getting-started"},
    RouteTopic{"/home", "getting-started"},
    RouteTopic{"/setup", "getting-started"},
    RouteTopic{"/login", "getting-started"},
    RouteTopic{"/club-board/$eventId", "lifecycle"},
    RouteTopic{"/event/$eventId/players", "event-players"},
    RouteTopic{"/event/$eventId/matching", "matching"},
    RouteTopic{"/event/$eventId/reports", "reports"},
    RouteTopic{"/event/$eventId/recovery", "recovery"},
    RouteTopic{"/event/$eventId/board", "general-events"},
    RouteTopic{"/event/$eventId/courts", "general-events"},
    RouteTopic{"/reports", "reports"},
    RouteTopic{"/reports/players/$playerId", "reports"},
    RouteTopic{"/diagnostics", "data"},
    RouteTopic{"/admin", "club-setup"},
    RouteTopic{"/admin/players", "club-players"},
    RouteTopic{"/admin/players/new", "club-players"},
    RouteTopic{"/admin/players/$playerId/edit", "club-players"},
    RouteTopic{"/admin/courts", "club-courts"},
    RouteTopic{"/admin/courts/new", "club-courts"},
    RouteTopic{"/admin/courts/$courtId/edit", "club-courts"},
    RouteTopic{"/admin/events", "general-events"},
    RouteTopic{"/admin/events/new", "general-events"},
    RouteTopic{"/admin/events/$eventId/edit", "general-events"},
    RouteTopic{"/admin/users", "club-users"},
    RouteTopic{"/admin/organisation", "organisation"},
    RouteTopic{"/admin/club-event", "club-event-setup"},
    RouteTopic{"/admin/data", "data"},
};

using Ids = std::span<const std::string_view>;
// Each list is a named array because `Suggestions` stores only a span, which needs storage that
// outlives the table. The array sizes are spelled out and change with their lists.
constexpr std::array<std::string_view, 3> kGeneral{"what-is-quorvel", "glossary", "roles"};
constexpr std::array<std::string_view, 3> kGettingStarted{
    "first-run-setup", "roles", "controller-observer"};
constexpr std::array<std::string_view, 4> kLifecycle{
    "lifecycle-overview", "start-first-round", "finish-round-now", "pause-and-start-now"};
constexpr std::array<std::string_view, 3> kRecovery{
    "continue-event", "event-status-controls", "lifecycle-overview"};
constexpr std::array<std::string_view, 2> kGeneralEvents{"general-events", "lifecycle-overview"};
constexpr std::array<std::string_view, 3> kEventPlayers{
    "check-in-and-payments", "away-and-leaving", "pairs"};
constexpr std::array<std::string_view, 4> kMatching{
    "matching-overview", "matching-rules", "matching-ranking", "matching-relaxation"};
constexpr std::array<std::string_view, 1> kReports{"reports-overview"};
constexpr std::array<std::string_view, 2> kData{"backups", "event-log"};
constexpr std::array<std::string_view, 2> kClubSetup{"club-setup-checklist", "roles"};
constexpr std::array<std::string_view, 3> kClubPlayers{
    "club-players", "skill-bands", "skill-scale"};
constexpr std::array<std::string_view, 1> kClubCourts{"club-courts"};
constexpr std::array<std::string_view, 2> kClubUsers{"club-users", "roles"};
constexpr std::array<std::string_view, 1> kOrganisation{"organisation-settings"};
constexpr std::array<std::string_view, 3> kClubEventSetup{
    "club-event-profile", "timing-settings", "general-events"};

// Ties a topic to its list; `articleIds` is a view of one of the arrays above and owns nothing.
struct Suggestions
{
    std::string_view topicId;
    Ids articleIds;
};

// Topics without a row, such as "skills" or "desktop", get the root's list from
// `suggestedArticleIds`.
constexpr std::array kSuggestions{
    Suggestions{"general", kGeneral},
    Suggestions{"getting-started", kGettingStarted},
    Suggestions{"lifecycle", kLifecycle},
    Suggestions{"recovery", kRecovery},
    Suggestions{"general-events", kGeneralEvents},
    Suggestions{"event-players", kEventPlayers},
    Suggestions{"matching", kMatching},
    Suggestions{"reports", kReports},
    Suggestions{"data", kData},
    Suggestions{"club-setup", kClubSetup},
    Suggestions{"club-players", kClubPlayers},
    Suggestions{"club-courts", kClubCourts},
    Suggestions{"club-users", kClubUsers},
    Suggestions{"organisation", kOrganisation},
    Suggestions{"club-event-setup", kClubEventSetup},
};

// Empty pieces are dropped, so "/" gives no segments and "/admin/users" gives "admin" and "users".
// The parts are views into `path`, whose characters must outlive them.
std::vector<std::string_view> segments(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto at = path.find('/');
        // A slash at 0 means an empty piece, as at the start of a path or between two slashes.
        if (at != 0)
            parts.push_back(path.substr(0, at));
        // That was the last piece. Going on would remove npos + 1 = 0 characters and loop forever.
        if (at == std::string_view::npos)
            break;
        path.remove_prefix(at + 1);
    }
    return parts;
}

bool matches(std::string_view pattern, const std::vector<std::string_view>& pathSegments)
{
    const auto patternSegments = segments(pattern);
    // Equal counts also keep `pathSegments[i]` in range below.
    if (patternSegments.size() != pathSegments.size())
        return false;
    // A "$" segment accepts whatever stands in its place; the others must be equal, case included.
    for (std::size_t i = 0; i < patternSegments.size(); ++i)
        if (!patternSegments[i].starts_with('$') && patternSegments[i] != pathSegments[i])
            return false;
    return true;
}

} // namespace

std::span<const HelpTopic> helpTopics()
{
    return kTopics;
}

// An unknown id, the empty one included, gives null; `topicAncestry` relies on this to stop above
// the root.
const HelpTopic* findTopic(std::string_view id)
{
    const auto found =
        std::ranges::find_if(kTopics, [id](const HelpTopic& topic) { return topic.id == id; });
    return found == kTopics.end() ? nullptr : &*found;
}

std::vector<const HelpTopic*> childTopics(std::string_view id)
{
    std::vector<const HelpTopic*> children;
    // The second test keeps the root, whose parent id is empty, from counting as a child when `id`
    // is empty too.
    for (const auto& topic : kTopics)
        if (topic.parentId == id && !topic.parentId.empty())
            children.push_back(&topic);
    return children;
}

// Climbs from the topic to the root and puts each step in front, so "recovery" gives general,
// lifecycle, recovery. An unknown id gives an empty chain.
std::vector<const HelpTopic*> topicAncestry(std::string_view id)
{
    std::vector<const HelpTopic*> chain;
    // The tree is small and acyclic; the bound only guards against a typo in the table.
    for (const auto* topic = findTopic(id); topic && chain.size() < kTopics.size();
         topic = findTopic(topic->parentId))
        chain.insert(chain.begin(), topic);
    return chain;
}

std::string_view topicForPath(std::string_view path)
{
    // Stops at one character, so "/" itself survives and can still match its own row.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto pathSegments = segments(path);
    // Splitting drops the leading slash, so "admin/users" would look just like "/admin/users"; the
    // test on the text itself tells them apart.
    if (path.empty() || path.front() != '/')
        return kRootTopicId;
    // "/admin/courts/7/edit" has four segments, and the first row to fit them is
    // "/admin/courts/$courtId/edit", so the topic is "club-courts".
    for (const auto& row : kRouteTopics)
        if (matches(row.pattern, pathSegments))
            return row.topicId;
    return kRootTopicId;
}

std::span<const std::string_view> suggestedArticleIds(std::string_view topicId)
{
    for (const auto& row : kSuggestions)
        if (row.topicId == topicId)
            return row.articleIds;
    return kGeneral;
}

} // namespace qv::help
