#pragma once

#include "BootstrapState.h"
#include "Location.h"

#include <optional>
#include <string>

namespace qv::shell {

// Every screen the program can show, one per entry of the route table.
enum class RouteId
{
    Root,
    Setup,
    Login,
    Home,
    Diagnostics,
    Reports,
    PlayerHistory,
    ClubBoard,
    EventIndex,
    EventOverview,
    EventBoard,
    EventPlayers,
    EventCourts,
    EventMatching,
    EventReports,
    EventRecovery,
    AdminIndex,
    AdminPlayers,
    AdminPlayerNew,
    AdminPlayerEdit,
    AdminCourts,
    AdminCourtNew,
    AdminCourtEdit,
    AdminEvents,
    AdminEventNew,
    AdminEventEdit,
    AdminUsers,
    AdminOrganisation,
    AdminClubEvent,
    AdminData,
    NotFound,
};

// A path matched against the route table, with its decoded parameters.
struct RouteMatch
{
    RouteId id = RouteId::NotFound;
    std::optional<std::string> eventId;
    std::optional<std::string> playerId;
    std::optional<std::string> courtId;
};

RouteMatch matchRoute(const std::string& path);

// What the guards look at.
struct GuardContext
{
    struct User
    {
        std::string id;
        bool admin = false;
        bool active = true;
    };
    BootstrapState state = BootstrapState::INITIALIZING;
    // The open event while recovery is required.
    std::optional<std::string> recoveryEventId;
    std::optional<User> currentUser;
};

// Where a navigation ends after the root guard, the route's guard and index redirects, and
// whether it was redirected (a redirect replaces the current history entry).
struct Navigation
{
    Location location;
    RouteMatch route;
    bool redirected = false;
};

Navigation resolveNavigation(const Location& requested, const GuardContext& context);

// Paths the program links to.
std::string eventPath(const std::string& eventId, const std::string& tab = {});
std::string recoveryPath(const std::string& eventId);
std::string clubBoardPath(const std::string& eventId);

// Where a successful sign-in goes: the recovery route when recovery is required, else the
// kept redirect, else "/home".
std::string afterSignInPath(const GuardContext& context,
                            const std::optional<std::string>& redirect);
// Where a successful first-run setup goes.
std::string afterSetupPath(const GuardContext& context);

// The event identifier in a start address "/event/<segment>/...": percent-decoded; none when
// the segment is empty, holds a slash or a broken escape.
std::optional<std::string> initialEventIdFromPath(const std::string& path);

} // namespace qv::shell
