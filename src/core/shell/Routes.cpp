/*
 * Maps paths to routes and settles where a navigation may end. A path is split into segments and
 * matched to a route; the bootstrap state, the route's guard and the index routes then each get a
 * chance to redirect, and a redirect is matched afresh until nothing objects. No state is kept
 * between calls: results follow from the location and the guard context passed in. The path
 * builders encode identifiers and the matchers decode them, so the two sides must change together.
 */
#include "Routes.h"

#include "UriComponent.h"

#include <vector>

namespace qv::shell {
namespace {

// The condition a route sets before it is shown. Admin and Diagnostics first apply the SignedIn
// rules and then look at the user's own flags.
enum class Guard
{
    RootOnly,
    Setup,
    SignIn,
    SignedIn,
    Admin,
    Diagnostics,
    None
};

// Starts at index 1 to step over the leading slash, which is assumed and not checked. Segments
// stay percent-encoded, so "/event/a%2Fb/board" gives "event", "a%2Fb" and "board", with the
// escaped slash not splitting the identifier. Both "/" and an empty path give no segments, which
// matchRoute reads as the root.
std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> segments;
    std::size_t start = 1;
    // The bound includes path.size() so that a trailing slash yields a last empty segment, dropped
    // below. Only one is dropped: "/home//" keeps an empty second segment and so does not match
    // the home route.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (!segments.empty() && segments.back().empty())
        segments.pop_back(); // a trailing slash names the same route
    return segments;
}

// There is no default label, so a compiler that warns about unhandled enumerators can point out a
// new RouteId here. NotFound has no guard of its own, but the root guard still applies to it.
Guard guardOf(RouteId id)
{
    switch (id) {
    case RouteId::Root:
        return Guard::RootOnly;
    case RouteId::Setup:
        return Guard::Setup;
    case RouteId::Login:
        return Guard::SignIn;
    case RouteId::Diagnostics:
        return Guard::Diagnostics;
    case RouteId::AdminIndex:
    case RouteId::AdminPlayers:
    case RouteId::AdminPlayerNew:
    case RouteId::AdminPlayerEdit:
    case RouteId::AdminCourts:
    case RouteId::AdminCourtNew:
    case RouteId::AdminCourtEdit:
    case RouteId::AdminEvents:
    case RouteId::AdminEventNew:
    case RouteId::AdminEventEdit:
    case RouteId::AdminUsers:
    case RouteId::AdminOrganisation:
    case RouteId::AdminClubEvent:
    case RouteId::AdminData:
        return Guard::Admin;
    case RouteId::NotFound:
        return Guard::None;
    case RouteId::Home:
    case RouteId::Reports:
    case RouteId::PlayerHistory:
    case RouteId::ClubBoard:
    case RouteId::EventIndex:
    case RouteId::EventOverview:
    case RouteId::EventBoard:
    case RouteId::EventPlayers:
    case RouteId::EventCourts:
    case RouteId::EventMatching:
    case RouteId::EventReports:
    case RouteId::EventRecovery:
        return Guard::SignedIn;
    }
    return Guard::None;
}

bool signedIn(const GuardContext& context)
{
    return context.currentUser.has_value();
}

// The requested address is kept for after sign-in only if it passes isInternalAddress; otherwise
// the login location carries no redirect parameter.
Location loginWithRedirect(const Location& requested)
{
    Location login{"/login", {}};
    const std::string address = requested.toString();
    if (isInternalAddress(address))
        login.setParameter("redirect", address);
    return login;
}

// No redirect does not prove that somebody is signed in: INITIALIZING and FATAL_ERROR also return
// nothing. A caller that goes on to read currentUser must rule those two states out first.
std::optional<Location> signedInRedirect(const Location& requested, const GuardContext& context)
{
    switch (context.state) {
    case BootstrapState::SETUP_REQUIRED:
        return Location{"/setup", {}};
    case BootstrapState::INITIALIZING:
    case BootstrapState::FATAL_ERROR:
        return std::nullopt; // the shell shows the loading or fatal screen instead
    case BootstrapState::AUTHENTICATION_REQUIRED:
    case BootstrapState::READY:
    case BootstrapState::EVENT_RECOVERY_REQUIRED:
        break;
    }
    if (!signedIn(context))
        return loginWithRedirect(requested);
    return std::nullopt;
}

std::optional<Location>
routeGuardRedirect(Guard guard, const Location& requested, const GuardContext& context)
{
    const bool settling = context.state == BootstrapState::INITIALIZING
                          || context.state == BootstrapState::FATAL_ERROR;
    switch (guard) {
    case Guard::RootOnly:
    case Guard::None:
        return std::nullopt;
    case Guard::Setup:
        // The setup screen opens only while setup is required. In any other state its address
        // leads on to home or login, depending on whether there is a user.
        if (context.state == BootstrapState::SETUP_REQUIRED)
            return std::nullopt;
        return Location{signedIn(context) ? "/home" : "/login", {}};
    case Guard::SignIn:
        if (context.state == BootstrapState::SETUP_REQUIRED)
            return Location{"/setup", {}};
        // During recovery the login screen stays open even to a signed-in user, matching the
        // exemption for "/login" in rootGuardRedirect.
        if (context.state == BootstrapState::EVENT_RECOVERY_REQUIRED || !signedIn(context))
            return std::nullopt;
        // Only the diagnostics target is honoured for a user who is already signed in; any other
        // kept redirect ends at "/home". afterSignInPath is the place that follows kept redirects
        // in general.
        if (requested.parameter("redirect") == "/diagnostics")
            return Location{"/diagnostics", {}};
        return Location{"/home", {}};
    case Guard::SignedIn:
        return signedInRedirect(requested, context);
    case Guard::Admin:
    case Guard::Diagnostics:
        // Must come before the user checks below. signedInRedirect returns nothing in these states
        // even without a user, and currentUser would then be dereferenced while empty.
        if (settling)
            return std::nullopt;
        if (auto redirect = signedInRedirect(requested, context))
            return redirect;
        if (guard == Guard::Diagnostics)
            return context.currentUser->active ? std::nullopt
                                               : std::optional<Location>(Location{"/home", {}});
        return context.currentUser->admin ? std::nullopt
                                          : std::optional<Location>(Location{"/home", {}});
    }
    return std::nullopt;
}

// Applies the rules that depend on the bootstrap state and not on the route. Each state exempts
// the path it redirects to, so a redirect from here does not trigger itself again.
std::optional<Location> rootGuardRedirect(const Location& requested, const GuardContext& context)
{
    switch (context.state) {
    case BootstrapState::INITIALIZING:
    case BootstrapState::FATAL_ERROR:
        return std::nullopt;
    case BootstrapState::SETUP_REQUIRED:
        if (requested.path != "/setup")
            return Location{"/setup", {}};
        return std::nullopt;
    case BootstrapState::AUTHENTICATION_REQUIRED:
        // Only the path is passed on, so the kept redirect lacks whatever else the requested
        // location held. signedInRedirect passes the whole location instead.
        if (!signedIn(context) && requested.path != "/login")
            return loginWithRedirect(Location{requested.path, {}});
        return std::nullopt;
    case BootstrapState::EVENT_RECOVERY_REQUIRED:
        // Without a recovery event there is nowhere to send the user, so the route guards decide
        // alone. The exempted paths still face their own guard: a signed-out user asking for
        // "/home" goes to the recovery route, from there to "/login", and stays there.
        if (context.recoveryEventId) {
            const std::string recovery = recoveryPath(*context.recoveryEventId);
            if (requested.path != recovery && requested.path != "/login"
                && requested.path != "/admin/data" && requested.path != "/diagnostics")
                return Location{recovery, {}};
        }
        return std::nullopt;
    case BootstrapState::READY:
        if (requested.path == "/")
            return Location{"/home", {}};
        return std::nullopt;
    }
    return std::nullopt;
}

// Index routes have no screen of their own and lead to their first tab or list. This runs after
// the guards, so a user who may not see the admin area is turned away before reaching this step.
std::optional<Location> indexRedirect(const RouteMatch& route)
{
    if (route.id == RouteId::EventIndex && route.eventId)
        return Location{eventPath(*route.eventId, "overview"), {}};
    if (route.id == RouteId::AdminIndex)
        return Location{"/admin/players", {}};
    return std::nullopt;
}

// Expects the first segment to be "admin" already, so the list is never empty here. Whatever fails
// to match returns with the default id, NotFound.
RouteMatch matchAdmin(const std::vector<std::string>& s)
{
    RouteMatch match;
    if (s.size() == 1) {
        match.id = RouteId::AdminIndex;
        return match;
    }
    const std::string& area = s[1];
    if (s.size() == 2) {
        if (area == "players")
            match.id = RouteId::AdminPlayers;
        else if (area == "courts")
            match.id = RouteId::AdminCourts;
        else if (area == "events")
            match.id = RouteId::AdminEvents;
        else if (area == "users")
            match.id = RouteId::AdminUsers;
        else if (area == "organisation")
            match.id = RouteId::AdminOrganisation;
        else if (area == "club-event")
            match.id = RouteId::AdminClubEvent;
        else if (area == "data")
            match.id = RouteId::AdminData;
        return match;
    }
    // The segment count keeps the two forms apart: "/admin/players/new" opens the form for a new
    // player, while "/admin/players/new/edit" edits the player whose identifier is "new".
    const bool isNew = s.size() == 3 && s[2] == "new";
    const bool isEdit = s.size() == 4 && s[3] == "edit" && !s[2].empty();
    if (!isNew && !isEdit)
        return match;
    // Stays empty for the "new" forms, so their match carries no identifier. An edit address with
    // a broken escape is left as NotFound.
    const auto id = isEdit ? decodeUriComponent(s[2]) : std::optional<std::string>();
    if (isEdit && !id)
        return match;
    if (area == "players") {
        match.id = isNew ? RouteId::AdminPlayerNew : RouteId::AdminPlayerEdit;
        match.playerId = id;
    } else if (area == "courts") {
        match.id = isNew ? RouteId::AdminCourtNew : RouteId::AdminCourtEdit;
        match.courtId = id;
    } else if (area == "events") {
        match.id = isNew ? RouteId::AdminEventNew : RouteId::AdminEventEdit;
        match.eventId = id;
    }
    return match;
}

RouteMatch matchEvent(const std::vector<std::string>& s)
{
    RouteMatch match;
    if (s.size() < 2 || s.size() > 3 || s[1].empty())
        return match;
    auto id = decodeUriComponent(s[1]);
    if (!id)
        return match;
    match.eventId = id;
    if (s.size() == 2) {
        match.id = RouteId::EventIndex;
        return match;
    }
    static const std::pair<const char*, RouteId> kTabs[] = {
        {"overview", RouteId::EventOverview},
        {"board", RouteId::EventBoard},
        {"players", RouteId::EventPlayers},
        {"courts", RouteId::EventCourts},
        {"matching", RouteId::EventMatching},
        {"reports", RouteId::EventReports},
        {"recovery", RouteId::EventRecovery},
    };
    for (const auto& [segment, route] : kTabs) {
        if (s[2] == segment) {
            match.id = route;
            return match;
        }
    }
    // Returns a fresh match because the event identifier was already stored above; an unknown tab
    // must not carry it along.
    return RouteMatch{};
}

} // namespace

// Fixed segments are compared exactly, with case and without decoding; only identifiers are
// decoded. An identifier that cannot be decoded leaves the match at NotFound instead of passing on
// the raw text.
RouteMatch matchRoute(const std::string& path)
{
    const auto s = splitPath(path);
    RouteMatch match;
    if (s.empty()) {
        match.id = RouteId::Root;
        return match;
    }
    if (s.size() == 1) {
        if (s[0] == "setup")
            match.id = RouteId::Setup;
        else if (s[0] == "login")
            match.id = RouteId::Login;
        else if (s[0] == "home")
            match.id = RouteId::Home;
        else if (s[0] == "diagnostics")
            match.id = RouteId::Diagnostics;
        else if (s[0] == "reports")
            match.id = RouteId::Reports;
        else if (s[0] == "admin")
            return matchAdmin(s);
        return match;
    }
    if (s[0] == "admin")
        return matchAdmin(s);
    if (s[0] == "event")
        return matchEvent(s);
    if (s[0] == "club-board" && s.size() == 2 && !s[1].empty()) {
        if (auto id = decodeUriComponent(s[1])) {
            match.id = RouteId::ClubBoard;
            match.eventId = id;
        }
        return match;
    }
    if (s[0] == "reports" && s.size() == 3 && s[1] == "players" && !s[2].empty()) {
        if (auto id = decodeUriComponent(s[2])) {
            match.id = RouteId::PlayerHistory;
            match.playerId = id;
        }
        return match;
    }
    return match;
}

// The order within a step matters: the root guard comes first, then the route's guard, then the
// index redirect, and the first answer wins. With state READY and nobody signed in, "/" becomes
// "/home" in the first step, "/login" in the second, and the third finds nothing to change.
Navigation resolveNavigation(const Location& requested, const GuardContext& context)
{
    Navigation navigation{requested, matchRoute(requested.path), false};
    // Each step moves closer to an allowed route; a few rounds always settle.
    for (int step = 0; step < 8; ++step) {
        std::optional<Location> redirect = rootGuardRedirect(navigation.location, context);
        if (!redirect)
            redirect =
                routeGuardRedirect(guardOf(navigation.route.id), navigation.location, context);
        if (!redirect)
            redirect = indexRedirect(navigation.route);
        // A redirect to the current location counts as settled, so it neither repeats until the
        // step limit nor marks the navigation as redirected.
        if (!redirect || *redirect == navigation.location)
            break;
        navigation.location = *redirect;
        navigation.route = matchRoute(redirect->path);
        navigation.redirected = true;
    }
    return navigation;
}

// Encoding keeps an identifier within one segment: "a/b" with tab "board" gives
// "/event/a%2Fb/board". The tab is appended as it stands. Without a tab the path matches
// EventIndex, which redirects to the overview.
std::string eventPath(const std::string& eventId, const std::string& tab)
{
    std::string path = "/event/" + encodeUriComponent(eventId);
    if (!tab.empty())
        path += "/" + tab;
    return path;
}

std::string recoveryPath(const std::string& eventId)
{
    return eventPath(eventId, "recovery");
}

std::string clubBoardPath(const std::string& eventId)
{
    return "/club-board/" + encodeUriComponent(eventId);
}

std::string afterSignInPath(const GuardContext& context, const std::optional<std::string>& redirect)
{
    if (context.state == BootstrapState::EVENT_RECOVERY_REQUIRED && context.recoveryEventId)
        return recoveryPath(*context.recoveryEventId);
    // Checked here as well as in loginWithRedirect, because the value arrives from the caller and
    // may not have been built there.
    if (redirect && isInternalAddress(*redirect))
        return *redirect;
    return "/home";
}

// Recovery without a known event falls through to "/home", just as it does after sign-in without a
// kept redirect.
std::string afterSetupPath(const GuardContext& context)
{
    if (context.state == BootstrapState::EVENT_RECOVERY_REQUIRED && context.recoveryEventId)
        return recoveryPath(*context.recoveryEventId);
    if (context.state == BootstrapState::AUTHENTICATION_REQUIRED)
        return "/login";
    return "/home";
}

// Reads the path directly and not through matchRoute, so the tab is not checked:
// "/event/e1/anything" still gives "e1".
std::optional<std::string> initialEventIdFromPath(const std::string& path)
{
    const std::string prefix = "/event/";
    if (!path.starts_with(prefix))
        return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const std::string segment = rest.substr(0, rest.find('/'));
    if (segment.empty())
        return std::nullopt;
    return decodeUriComponent(segment);
}

} // namespace qv::shell
