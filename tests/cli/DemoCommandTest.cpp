#include "Command.h"
#include "foundation/Json.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <algorithm>
#include <cstdlib>
#include <sstream>

using namespace qv;

namespace {

class DemoCommand : public ::testing::Test
{
protected:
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

    Json listing(const std::string& what)
    {
        const auto listed = run({what, "list"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        return Json::parse(listed.out);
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
    for (const auto& court : listing("courts"))
        courts.push_back(court["name"]);
    EXPECT_EQ(courts, (std::vector<std::string>{"Court 1", "Court 2", "Court 3", "Court 4", "Court 5", "Court 6",
                                                "Court 7", "Court 8"}));

    const auto players = listing("players");
    ASSERT_EQ(players.size(), 40u);
    std::set<int> levels;
    std::map<std::string, int> genders;
    bool accented = false;
    for (const auto& player : players) {
        levels.insert(player["skillLevel"].get<int>());
        ++genders[player["gender"].get<std::string>()];
        accented = accented || player["firstName"] == "José";
    }
    EXPECT_EQ(levels.size(), 10u) << "every skill level is represented";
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
    EXPECT_EQ(roles, (std::set<std::string>{"ADMIN", "OPERATOR"}));
}

TEST_F(DemoCommand, refuses_a_data_root_that_holds_a_club_and_changes_nothing)
{
    ASSERT_EQ(run({"demo"}, "2468\n").status, 0);
    const auto players = listing("players");
    const auto courts = listing("courts");

    const auto again = run({"demo"}, "1357\n");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("SETUP_ALREADY_COMPLETED: This data root already holds a club"), std::string::npos)
        << again.err;
    EXPECT_EQ(listing("players"), players);
    EXPECT_EQ(listing("courts"), courts);
}

TEST_F(DemoCommand, a_refused_pin_leaves_the_data_root_empty)
{
    for (const std::string input : {"", "12a4\n"}) {
        const auto refused = run({"demo"}, input);
        EXPECT_NE(refused.status, 0) << input;
        EXPECT_EQ(listing("players").size(), 0u);
        EXPECT_EQ(listing("courts").size(), 0u);
        EXPECT_NE(run({"users", "list"}).err.find("SETUP_REQUIRED"), std::string::npos) << "no organisation";
    }
    EXPECT_EQ(run({"demo", "--pin", "2468"}).status, 2);
}

} // namespace
