/*
 * Checks what `players list`, `courts list` and `templates list` of quorvel-cli print, both for a
 * seeded club and before setup. A test seeds by opening the storage itself, writing an
 * organisation and its Admin through the repositories, and then letting the administration
 * services create the rest in the Admin's name. The storage has to be closed before the command
 * runs, because the command opens the same data root.
 */
#include "Command.h"
#include "application/LocalStorage.h"
#include "commands/ListingServices.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

using namespace qv;

namespace {

struct CliRun
{
    int status = 0;
    std::string out;
    std::string err;
};

// Gives the command an empty input stream, as the list commands tested here need nothing from it.
CliRun runCli(const std::vector<std::string>& arguments)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Console console{in, out, err};
    CliRun run;
    run.status = cli::runCli(arguments, console);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A data root of its own for each test, named in QUORVEL_DATA_ROOT as quorvel-cli reads it.
class ListCommands : public ::testing::Test
{
protected:
    // root is built before this body runs, so its path can be used here.
    ListCommands() { ::setenv("QUORVEL_DATA_ROOT", root.path().c_str(), 1); }
    ~ListCommands() override { ::unsetenv("QUORVEL_DATA_ROOT"); }

    // Opens the club database, runs `seed` over services on it, and closes it again so that
    // quorvel-cli can open it.
    template <typename Seed>
    void seedClub(Seed&& seed)
    {
        // The `webview` directory below the root has to be the one quorvel-cli opens. With another
        // name the commands would not see the seeded records.
        application::LocalStorage storage({root / "webview", nullptr, nullptr, nullptr, {}});
        ASSERT_TRUE(storage.open().ok());
        {
            // The services work on the client of the storage, so this block destroys them before
            // close().
            cli::ListingServices services(storage.client());
            // An ASSERT that fails inside the seed returns from the lambda alone, so close() below
            // still runs.
            seed(services);
        }
        ASSERT_TRUE(storage.close().ok());
    }

    test::TempDirectory root;
};

// Writes through the repositories, because the administration services take the id of an acting
// user and there is none yet. Later seeding steps pass the id `admin` set here.
void seedOwnerAndAdmin(cli::ListingServices& services)
{
    auto& store = services.persistence();
    domain::Organisation club{
        "org-1", "Riverside Badminton", domain::Sport::BADMINTON, 500, true, 1, {}};
    domain::User admin;
    admin.id = "admin";
    admin.organisationId = "org-1";
    admin.firstName = "Ada";
    admin.lastName = "Admin";
    admin.role = domain::Role::ADMIN;
    admin.createdAt = 1;
    // The three writes share one transaction. The first one that fails returns its error from the
    // lambda, and the later ones are then not tried.
    auto done =
        store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
            if (auto saved = store.organisations.save(club, tx); !saved)
                return saved;
            if (auto owner = store.organisations.setOwnerOrganisationId("org-1", tx); !owner)
                return owner;
            return store.users.save(admin, tx);
        });
    ASSERT_TRUE(done.ok()) << done.error();
}

TEST_F(ListCommands, print_players_courts_and_templates_as_json)
{
    std::string court1;
    std::string court2;
    seedClub([&](cli::ListingServices& services) {
        seedOwnerAndAdmin(services);
        const auto& environment = services.environment();
        services::PlayerAdministration players(environment);
        ASSERT_TRUE(
            players.createPlayer("admin", {"José", "Ramírez", 8, domain::Gender::MALE}).ok());
        services::CourtAdministration courts(environment);
        // Ids are made by the service, so they are kept for the exact comparison with the printed
        // list.
        court1 = courts.createCourt("admin", {"Court 1"}).value().id;
        court2 = courts.createCourt("admin", {"Court 2"}).value().id;
        // A deactivated court must stay in the list, shown with `active` false.
        ASSERT_TRUE(courts.setCourtActive("admin", court2, false).ok());
        // The draft brings its own timing, which is not touched here. The timing checked at the
        // end of the test is therefore the draft's default.
        auto profile = services::newClubEventProfileDraft("tpl-1", "org-1", true);
        profile.name = "Tuesday";
        profile.defaultCourtIds = {court1};
        profile.defaultFeeMinor = 750;
        auto created =
            services::ClubEventProfileAdministration(environment).create("admin", profile);
        ASSERT_TRUE(created.ok()) << created.error();
    });

    const auto players = runCli({"players", "list"});
    ASSERT_EQ(players.status, 0) << players.err;
    const Json playerList = Json::parse(players.out);
    ASSERT_EQ(playerList.size(), 1U);
    EXPECT_EQ(playerList[0]["firstName"], "José");
    EXPECT_EQ(playerList[0]["skillLevel"], 8);
    // The seed gave level 8 and no band, so the band is worked out from the level.
    EXPECT_EQ(playerList[0]["skillBand"], "A");
    EXPECT_EQ(playerList[0]["gender"], "MALE");
    EXPECT_EQ(playerList[0]["active"], true);

    const auto courts = runCli({"courts", "list"});
    ASSERT_EQ(courts.status, 0) << courts.err;
    // Both courts may share a creation millisecond, when the id decides their order.
    Json courtList = Json::parse(courts.out);
    std::sort(courtList.begin(), courtList.end(), [](const Json& a, const Json& b) {
        return a["name"] < b["name"];
    });
    // Compares whole objects, so an additional key in the output fails as well. The raw strings
    // are cut open around the two ids.
    EXPECT_EQ(courtList,
              Json::parse(R"([{"id":")" + court1 + R"(","name":"Court 1","active":true},{"id":")"
                          + court2 + R"(","name":"Court 2","active":false}])"));

    const auto templates = runCli({"templates", "list"});
    ASSERT_EQ(templates.status, 0) << templates.err;
    const Json templateList = Json::parse(templates.out);
    ASSERT_EQ(templateList.size(), 1U);
    EXPECT_EQ(templateList[0]["name"], "Tuesday");
    EXPECT_EQ(templateList[0]["isDefault"], true);
    EXPECT_EQ(templateList[0]["defaultCourtIds"], Json::array({court1}));
    EXPECT_EQ(templateList[0]["defaultFeeMinor"], 750);
    // 720 seconds of play are 12 minutes, followed by a changeover of 2. The lock lead of 30
    // seconds falls within the preparation lead of 120.
    EXPECT_EQ(
        templateList[0]["timing"],
        Json::parse(R"({"playingDurationSeconds":720,"changeoverDurationSeconds":120,)"
                    R"("nextRoundPreparationLeadSeconds":120,"upcomingRoundLockLeadSeconds":30,)"
                    R"("autoStartNextRound":true})"));
}

TEST_F(ListCommands, print_empty_lists_before_setup_and_refuse_other_words)
{
    for (const char* command : {"players", "courts", "templates"}) {
        SCOPED_TRACE(command);
        const auto empty = runCli({command, "list"});
        // Without a club these three lists succeed and print an empty array, unlike `users list`,
        // which then fails with SETUP_REQUIRED.
        EXPECT_EQ(empty.status, 0) << empty.err;
        EXPECT_EQ(Json::parse(empty.out), Json::array());

        const auto wrong = runCli({command, "delete"});
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.err, std::string("Usage: quorvel-cli ") + command + " list\n");
        // A missing second word is a usage error just like a wrong one.
        EXPECT_EQ(runCli({command}).status, 2);
    }
}

} // namespace
