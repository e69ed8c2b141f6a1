/*
 * Checks how an address becomes a page. matchRoute turns a path into a route id with decoded
 * parameters, and resolveNavigation combines a parsed Location with a GuardContext (startup state,
 * user, event to recover) to give the address where the user lands. The remaining tests cover the
 * addresses chosen after sign-in and setup, and the event id read from the start address. Nothing
 * is shared between tests except two constant users.
 */
#include "shell/Routes.h"

#include <gtest/gtest.h>

using namespace qv::shell;

namespace {

GuardContext context(BootstrapState state,
                     std::optional<GuardContext::User> user = std::nullopt,
                     std::optional<std::string> recoveryEventId = std::nullopt)
{
    // Leaving out the user means nobody is signed in; leaving out the event id means there is
    // nothing to recover.
    GuardContext guard;
    guard.state = state;
    guard.currentUser = std::move(user);
    guard.recoveryEventId = std::move(recoveryEventId);
    return guard;
}

// The first flag is what separates the two users: the guards below let kAdmin into /admin and send
// kOperator home.
const GuardContext::User kAdmin{"u-admin", true, true};
const GuardContext::User kOperator{"u-operator", false, true};

} // namespace

TEST(Routes, match_paths_and_decode_their_parameters)
{
    EXPECT_EQ(matchRoute("/").id, RouteId::Root);
    // A trailing slash does not change the route.
    EXPECT_EQ(matchRoute("/home/").id, RouteId::Home);
    EXPECT_EQ(matchRoute("/admin/players/new").id, RouteId::AdminPlayerNew);
    auto edit = matchRoute("/admin/courts/c%201/edit");
    EXPECT_EQ(edit.id, RouteId::AdminCourtEdit);
    EXPECT_EQ(edit.courtId, "c 1");
    // The path is split before its parts are decoded: %2F becomes a slash inside the event id
    // instead of starting another segment.
    auto board = matchRoute("/club-board/abc%2Fdef");
    EXPECT_EQ(board.id, RouteId::ClubBoard);
    EXPECT_EQ(board.eventId, "abc/def");
    EXPECT_EQ(matchRoute("/event/e1/matching").id, RouteId::EventMatching);
    EXPECT_EQ(matchRoute("/reports/players/p1").playerId, "p1");
    EXPECT_EQ(matchRoute("/event/e1/nowhere").id, RouteId::NotFound);
    // A broken escape makes the whole address unknown rather than passing a half-decoded id on.
    EXPECT_EQ(matchRoute("/event/%zz/overview").id, RouteId::NotFound);
    EXPECT_EQ(matchRoute("/no/such/page").id, RouteId::NotFound);
}

TEST(Routes, guards_and_redirects_follow_the_state_and_the_role)
{
    // Each row: where the user asks to go, in which situation, and where they land.
    const struct
    {
        const char* name;
        const char* requested;
        GuardContext situation;
        // Compared with the written-out address, so parameters must appear encoded: a kept
        // /reports reads redirect=%2Freports, and the event "e/1" becomes e%2F1 in the path.
        const char* expected;
    } cases[] = {
        {"setup required sends everything to setup",
         "/reports",
         context(BootstrapState::SETUP_REQUIRED),
         "/setup"},
        {"signed out goes to sign-in with the address kept",
         "/reports",
         context(BootstrapState::AUTHENTICATION_REQUIRED),
         "/login?redirect=%2Freports"},
        {"sign-in while signed in goes home",
         "/login",
         context(BootstrapState::READY, kAdmin),
         "/home"},
        {"sign-in with a diagnostics redirect goes there",
         "/login?redirect=%2Fdiagnostics",
         context(BootstrapState::READY, kOperator),
         "/diagnostics"},
        {"setup after setup goes to sign-in",
         "/setup",
         context(BootstrapState::AUTHENTICATION_REQUIRED),
         "/login?redirect=%2Fsetup"},
        {"setup while signed in goes home",
         "/setup",
         context(BootstrapState::READY, kAdmin),
         "/home"},
        {"root when ready goes home", "/", context(BootstrapState::READY, kAdmin), "/home"},
        {"operators are turned away from administration",
         "/admin/users",
         context(BootstrapState::READY, kOperator),
         "/home"},
        {"admins reach administration",
         "/admin/users",
         context(BootstrapState::READY, kAdmin),
         "/admin/users"},
        {"admin index goes to players",
         "/admin",
         context(BootstrapState::READY, kAdmin),
         "/admin/players"},
        {"event index goes to overview",
         "/event/e%201",
         context(BootstrapState::READY, kOperator),
         "/event/e%201/overview"},
        {"operators reach diagnostics",
         "/diagnostics",
         context(BootstrapState::READY, kOperator),
         "/diagnostics"},
        {"recovery keeps data management reachable",
         "/admin/data",
         context(BootstrapState::EVENT_RECOVERY_REQUIRED, kAdmin, "e/1"),
         "/admin/data"},
        {"recovery keeps diagnostics reachable",
         "/diagnostics",
         context(BootstrapState::EVENT_RECOVERY_REQUIRED, kOperator, "e/1"),
         "/diagnostics"},
        {"recovery sends everything else to the recovery route",
         "/home",
         context(BootstrapState::EVENT_RECOVERY_REQUIRED, kOperator, "e/1"),
         "/event/e%2F1/recovery"},
        {"loading leaves the address alone",
         "/admin/users",
         context(BootstrapState::INITIALIZING),
         "/admin/users"},
        {"a fatal error leaves the address alone",
         "/reports",
         context(BootstrapState::FATAL_ERROR),
         "/reports"},
        {"unknown pages stay to say so",
         "/nowhere",
         context(BootstrapState::READY, kAdmin),
         "/nowhere"},
    };
    for (const auto& row : cases) {
        // All rows share the two checks below, so a failure needs the row's name to be traced.
        SCOPED_TRACE(row.name);
        const auto navigation = resolveNavigation(Location::parse(row.requested), row.situation);
        EXPECT_EQ(navigation.location.toString(), row.expected);
        // The flag must be set exactly when the landing address differs from the requested one.
        // Wrapping one side in std::string makes this compare the text; two const char* would be
        // compared as pointers.
        EXPECT_EQ(navigation.redirected, std::string(row.requested) != row.expected);
    }
}

TEST(Routes, sign_in_returns_to_the_kept_address_unless_it_leaves_the_program)
{
    const auto ready = context(BootstrapState::READY, kAdmin);
    EXPECT_EQ(afterSignInPath(ready, "/reports"), "/reports");
    // A leading double slash names another host, so the address is dropped in favour of the home
    // page.
    EXPECT_EQ(afterSignInPath(ready, "//evil.example/x"), "/home");
    EXPECT_EQ(afterSignInPath(ready, std::nullopt), "/home");
    // A pending recovery outranks the kept address, even one that is acceptable by itself.
    EXPECT_EQ(
        afterSignInPath(context(BootstrapState::EVENT_RECOVERY_REQUIRED, kAdmin, "e1"), "/reports"),
        "/event/e1/recovery");
    // Setup does not sign anyone in, so sign-in comes next, with no address to keep.
    EXPECT_EQ(afterSetupPath(context(BootstrapState::AUTHENTICATION_REQUIRED)), "/login");
}

TEST(Routes, the_start_address_names_the_initial_event)
{
    EXPECT_EQ(initialEventIdFromPath("/event/abc%2Fdef"), "abc/def");
    // Deeper pages of an event name it too, not just its index.
    EXPECT_EQ(initialEventIdFromPath("/event/e1/recovery"), "e1");
    // The last escape, %A, has a single hex digit, so the id cannot be decoded and none is given.
    EXPECT_FALSE(initialEventIdFromPath("/event/%E0%A4%A"));
    EXPECT_FALSE(initialEventIdFromPath("/event/"));
    // A club board address also holds an event id, but it does not choose the initial event.
    EXPECT_FALSE(initialEventIdFromPath("/club-board/e1"));
}
