/*
 * Runs `quorvel-cli demo` against temporary data roots and reads the outcome back through the list
 * commands. The tests cover a full run, a refused PIN, a second run on a finished club, and runs
 * stopped half-way. To stop a run, a test stores an SQLite trigger in the club database, lets the
 * demo fail on it and drops it again. The helpers that open the database directly close it before
 * they return, so that the next command can open it.
 */
#include "ActingUser.h"
#include "ClubServices.h"
#include "Command.h"
#include "foundation/Json.h"
#include "services/administration/PlayerAdministration.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

using namespace qv;

namespace {

class DemoCommand : public ::testing::Test
{
protected:
    // Members are built before this body, so dataRoot already exists. A test that points the
    // variable elsewhere has to set it back, because run() and the helpers find the club through
    // it alone.
    DemoCommand() { ::setenv("QUORVEL_DATA_ROOT", dataRoot.path().c_str(), 1); }
    ~DemoCommand() override { ::unsetenv("QUORVEL_DATA_ROOT"); }

    struct Outcome
    {
        int status;
        std::string out;
        std::string err;
    };

    Outcome run(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        cli::Console console{in, out, err};
        const int status = cli::runCli(arguments, console);
        return {status, out.str(), err.str()};
    }

    // EXPECT is used because ASSERT needs a function that returns void. After a failed listing the
    // parse below may throw on empty output, which also fails the test.
    Json listing(const std::string& what)
    {
        const auto listed = run({what, "list"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        return Json::parse(listed.out);
    }

    // Runs SQL on the club database, with the data root closed again afterwards.
    void onDatabase(const std::string& script)
    {
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        cli::Console console{in, out, err};
        // The interruption tests call this before the first demo run, so they rely on open()
        // having created the tables that their triggers name.
        auto club = cli::ClubServices::open(console);
        // An ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(club) << err.str();
        const auto done = club->storage().storage->client().execute(script);
        ASSERT_TRUE(done.ok()) << done.error();
    }

    // Whether the user signs in with the PIN as quorvel-cli's --user does.
    bool signsIn(const std::string& userId, const std::string& pin)
    {
        std::istringstream in(pin + "\n");
        std::ostringstream out;
        std::ostringstream err;
        cli::Console console{in, out, err};
        auto club = cli::ClubServices::open(console);
        // A club that cannot be opened counts as a failed sign-in, so a false result does not by
        // itself prove a wrong PIN.
        if (!club)
            return false;
        // OPERATE_EVENT is a permission that both the Admin and the Operator are expected to hold.
        // With MANAGE_USERS the Operator would be refused even with the right PIN.
        return cli::signInActingUser(*club,
                                     cli::CommandLine::parse({"--user", userId}, {"user"}),
                                     console,
                                     "test",
                                     domain::Permission::OPERATE_EVENT)
            .user.has_value();
    }

    test::TempDirectory dataRoot;
};

TEST_F(DemoCommand, sets_up_a_club_to_try_a_night_with)
{
    const auto demo = run({"demo"}, "2468\n");
    ASSERT_EQ(demo.status, 0) << demo.err;
    const auto summary = Json::parse(demo.out);
    EXPECT_EQ(summary["players"], 40);

    // Courts list in creation order, which is their name order.
    std::vector<std::string> courts;
    // The names are compared in the order listed, without sorting, so courts created out of order
    // fail the test.
    for (const auto& court : listing("courts"))
        courts.push_back(court["name"]);
    EXPECT_EQ(courts,
              (std::vector<std::string>{"Court 1",
                                        "Court 2",
                                        "Court 3",
                                        "Court 4",
                                        "Court 5",
                                        "Court 6",
                                        "Court 7",
                                        "Court 8"}));

    const auto players = listing("players");
    ASSERT_EQ(players.size(), 40u);
    // The set drops repeats. Forty players reduced to ten distinct levels means that the whole
    // scale from 1 to 10 is in use.
    std::set<int> levels;
    // operator[] starts a missing gender at 0, so a gender without players fails the comparison
    // below instead of throwing.
    std::map<std::string, int> genders;
    bool accented = false;
    for (const auto& player : players) {
        levels.insert(player["skillLevel"].get<int>());
        ++genders[player["gender"].get<std::string>()];
        // The accented name has to survive both the database and the JSON output byte for byte.
        accented = accented || player["firstName"] == "José";
    }
    EXPECT_EQ(levels.size(), 10u) << "every skill level is represented";
    // 15 and 15 account for 30 of the 40 players and leave the other ten open.
    EXPECT_GE(genders["FEMALE"], 15);
    EXPECT_GE(genders["MALE"], 15);
    EXPECT_TRUE(accented);

    const auto templates = listing("templates");
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_TRUE(templates[0]["isDefault"].get<bool>());
    EXPECT_EQ(templates[0]["defaultCourtIds"].size(), 8u);

    const auto users = listing("users");
    ASSERT_EQ(users.size(), 2u);
    std::set<std::string> roles;
    for (const auto& user : users) {
        roles.insert(user["role"].get<std::string>());
        EXPECT_TRUE(user["hasPin"].get<bool>()) << "both demo users can sign in";
    }
    // Two users and two distinct roles mean exactly one user of each.
    EXPECT_EQ(roles, (std::set<std::string>{"ADMIN", "OPERATOR"}));
}

TEST_F(DemoCommand, refuses_a_data_root_that_holds_a_club_and_changes_nothing)
{
    ASSERT_EQ(run({"demo"}, "2468\n").status, 0);
    // Whole listings are kept, ids included, so a club that was deleted and written anew would not
    // pass as unchanged.
    const auto players = listing("players");
    const auto courts = listing("courts");

    const auto again = run({"demo"}, "1357\n");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("SETUP_ALREADY_COMPLETED: This data root already holds a club"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(listing("players"), players);
    EXPECT_EQ(listing("courts"), courts);
}

TEST_F(DemoCommand, a_refused_pin_leaves_the_data_root_empty)
{
    // One input has no PIN line, the other a malformed PIN. Both use the same data root, so the
    // second pass also fails if the first left something behind.
    for (const std::string input : {"", "12a4\n"}) {
        const auto refused = run({"demo"}, input);
        EXPECT_NE(refused.status, 0) << input;
        EXPECT_EQ(listing("players").size(), 0u);
        EXPECT_EQ(listing("courts").size(), 0u);
        // The player and court lists are empty both without a club and in an empty club.
        // SETUP_REQUIRED is what tells that no organisation was stored.
        EXPECT_NE(run({"users", "list"}).err.find("SETUP_REQUIRED"), std::string::npos)
            << "no organisation";
    }
    EXPECT_EQ(run({"demo", "--pin", "2468"}).status, 2);
}

// Every step of the demo commits on its own, so a run that dies half-way (killed, or a failed
// write) leaves the first steps stored. A trigger makes one step fail, as a kill there would;
// the next run then finishes the same club instead of refusing the data root.
TEST_F(DemoCommand, a_rerun_finishes_a_demo_club_an_interrupted_run_left_half_written)
{
    const struct
    {
        const char* stoppedAt;
        // The middle part of a CREATE TRIGGER statement. A BEFORE INSERT trigger counts the rows
        // already stored, so `>= 3` lets three courts in and stops the fourth, and `>= 8` stops
        // the ninth player.
        const char* failingWrite;
    } cases[] = {
        {"the Operator", "BEFORE INSERT ON users WHEN NEW.role = 'OPERATOR'"},
        {"the Operator's PIN",
         "BEFORE UPDATE ON users WHEN NEW.role = 'OPERATOR' AND NEW.pin_hash IS NOT NULL"},
        {"the fourth court", "BEFORE INSERT ON courts WHEN (SELECT count(*) FROM courts) >= 3"},
        {"the ninth player", "BEFORE INSERT ON players WHEN (SELECT count(*) FROM players) >= 8"},
        {"the template", "BEFORE INSERT ON club_event_profiles"},
    };
    for (const auto& stop : cases) {
        SCOPED_TRACE(stop.stoppedAt);
        // Each case starts from an empty directory of its own. It is removed at the end of the
        // pass, which is why the variable is set back to dataRoot after the loop.
        test::TempDirectory root;
        ::setenv("QUORVEL_DATA_ROOT", root.path().c_str(), 1);
        // The trigger is stored in the database itself, so it also acts on the connection that the
        // demo opens later. RAISE(ABORT) makes the write fail and undoes that statement, while
        // earlier commits stay.
        onDatabase(std::string("CREATE TRIGGER interrupt_demo ") + stop.failingWrite
                   + " BEGIN SELECT RAISE(ABORT, 'interrupted'); END;");
        // This PIN differs from that of the finishing run, so the sign-in checks below can tell
        // which run's PIN is in force.
        const auto interrupted = run({"demo"}, "1357\n");
        ASSERT_EQ(interrupted.status, 1) << interrupted.out;
        EXPECT_NE(interrupted.err.find("again to finish the demo club"), std::string::npos)
            << interrupted.err;
        ASSERT_FALSE(listing("users").empty()) << "the organisation and its Admin stay stored";
        // Left in place, the trigger would stop the next run at the same step.
        onDatabase("DROP TRIGGER interrupt_demo;");

        const auto finished = run({"demo"}, "2468\n");
        ASSERT_EQ(finished.status, 0) << finished.err;
        EXPECT_EQ(Json::parse(finished.out)["players"], 40);

        // The same club as one uninterrupted run: nothing twice, courts still in name order.
        std::vector<std::string> courts;
        for (const auto& court : listing("courts"))
            courts.push_back(court["name"]);
        EXPECT_EQ(courts,
                  (std::vector<std::string>{"Court 1",
                                            "Court 2",
                                            "Court 3",
                                            "Court 4",
                                            "Court 5",
                                            "Court 6",
                                            "Court 7",
                                            "Court 8"}));
        // Forty distinct names in a list of forty rule out duplicates: a player written twice
        // would make the list longer than the set.
        std::set<std::string> names;
        for (const auto& player : listing("players"))
            names.insert(player["firstName"].get<std::string>() + " "
                         + player["lastName"].get<std::string>());
        EXPECT_EQ(names.size(), 40u);
        EXPECT_EQ(listing("players").size(), 40u);
        const auto templates = listing("templates");
        ASSERT_EQ(templates.size(), 1u);
        EXPECT_EQ(templates[0]["defaultCourtIds"].size(), 8u);
        // Both users sign in with the PIN of the run that finished the club.
        const auto users = listing("users");
        ASSERT_EQ(users.size(), 2u);
        for (const auto& user : users) {
            EXPECT_TRUE(signsIn(user["id"], "2468")) << user["role"];
            if (user["role"] == "ADMIN") {
                // The finishing run must replace the Admin's PIN, not merely accept a second one.
                // The Operator is left out here, since in the first two cases the interrupted run
                // stored no Operator PIN at all.
                EXPECT_FALSE(signsIn(user["id"], "1357"))
                    << "the Admin's PIN of the interrupted run";
            }
        }

        // Finished, it is a club like any other.
        EXPECT_EQ(run({"demo"}, "2468\n").status, 1);
    }
    ::setenv("QUORVEL_DATA_ROOT", dataRoot.path().c_str(), 1);
}

TEST_F(DemoCommand, does_not_finish_a_club_that_holds_more_than_the_demo_wrote)
{
    // Stops at the ninth player, as in the test above, so eight players, the Admin and the
    // Operator are stored.
    onDatabase("CREATE TRIGGER interrupt_demo BEFORE INSERT ON players WHEN (SELECT count(*) FROM "
               "players) >= 8 "
               "BEGIN SELECT RAISE(ABORT, 'interrupted'); END;");
    ASSERT_EQ(run({"demo"}, "1357\n").status, 1);
    onDatabase("DROP TRIGGER interrupt_demo;");
    // Someone went on with the half club: a player of their own makes it theirs.
    std::string admin;
    // Picks the Admin by role, as the list holds the Operator too and its order is not relied on.
    for (const auto& user : listing("users"))
        if (user["role"] == "ADMIN")
            admin = user["id"];
    {
        // The block ends the life of `club` before the next run opens the same data root.
        std::istringstream in;
        std::ostringstream out;
        cli::Console console{in, out, out};
        auto club = cli::ClubServices::open(console);
        ASSERT_TRUE(club) << out.str();
        const auto own = services::PlayerAdministration(club->environment())
                             .createPlayer(admin, {"Tui", "Kereama", 5, domain::Gender::FEMALE});
        ASSERT_TRUE(own.ok()) << own.error();
    }

    const auto refused = run({"demo"}, "2468\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("SETUP_ALREADY_COMPLETED"), std::string::npos) << refused.err;
    // Eight demo players and Tui make nine, so the refused run neither added the rest nor removed
    // the extra one.
    EXPECT_EQ(listing("players").size(), 9u);
    EXPECT_EQ(listing("users").size(), 2u);
}

} // namespace
