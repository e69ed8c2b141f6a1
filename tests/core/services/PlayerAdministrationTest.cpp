/*
 * Runs the player administration service against stored data and a captured log. The tests create
 * players through the service, then judge each call by its result, by what a later read returns
 * and, for updates, by the log entry left behind. The actor "admin" may make these changes, while
 * "operator" is refused. The framework builds a new fixture object for each test, so a test starts
 * by adding the players it needs.
 */
#include "AdministrationFixture.h"
#include "diagnostics/LogLevel.h"

#include <cstdint>

using namespace qv;
using test::failsWith;

namespace {

class PlayerAdministration : public test::AdministrationTest
{
protected:
    // A failed creation is recorded without ending the test, because the fatal ASSERT macros
    // cannot be used in a function that returns a value. The caller then goes on with a default
    // player, so later checks may fail as a consequence.
    domain::Player addPlayer(const std::string& first, const std::string& last, std::int64_t skill)
    {
        auto player = players.createPlayer("admin", {first, last, skill, domain::Gender::FEMALE});
        EXPECT_TRUE(player.ok()) << player.error();
        return player.ok() ? *player : domain::Player{};
    }
};

TEST_F(PlayerAdministration, creates_active_players_with_trimmed_names_in_creation_order)
{
    // The last name ends in a no-break space, which is not ASCII: a trim that knew only ASCII
    // blanks would leave it in place.
    const auto ana = addPlayer("  Ana ", " Moana\u00a0", 7);
    // Puts a second of test time between the two creations, so equal timestamps cannot leave their
    // order open.
    env.clock.advanceMs(1000);
    const auto ben = addPlayer("Ben", "Ng", 3);
    EXPECT_EQ(ana.firstName, "Ana");
    EXPECT_EQ(ana.lastName, "Moana");
    EXPECT_TRUE(ana.active);
    EXPECT_EQ(ana.id.size(), 36U);
    EXPECT_NE(ana.id, ben.id);

    auto listed = players.listPlayers();
    QV_ASSERT_OK(listed);
    ASSERT_EQ(listed->size(), 2U);
    EXPECT_EQ((*listed)[0].id, ana.id);
    EXPECT_EQ((*listed)[1].id, ben.id);
    EXPECT_EQ((*listed)[0].skillLevel, 7);
    EXPECT_EQ((*listed)[0].gender, domain::Gender::FEMALE);
}

TEST_F(PlayerAdministration, refuses_players_that_break_the_rules_and_stores_nothing)
{
    const struct
    {
        const char* first;
        const char* last;
        // Wide enough to carry 4294967301 (2^32 + 5) to the service unchanged. Cut to 32 bits it
        // would arrive as 5, a level that is accepted.
        std::int64_t skill;
        const char* message;
    } rows[] = {
        {" ", "Ng", 5, "player first name must not be blank"},
        {"Ben", "", 5, "player last name must not be blank"},
        // Names are checked before the skill level.
        {"", "", 0, "player first name must not be blank"},
        {"Ben", "Ng", 0, "player skill level must be an integer from 1 to 10"},
        {"Ben", "Ng", 11, "player skill level must be an integer from 1 to 10"},
        // Not narrowed to int on the way in: 2^32 + 5 is not 5.
        {"Ben",
         "Ng",
         (std::int64_t{1} << 32) + 5,
         "player skill level must be an integer from 1 to 10"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_TRUE(failsWith(
            players.createPlayer("admin", {row.first, row.last, row.skill, domain::Gender::MALE}),
            ErrorCode::INVALID_RUNTIME_STATE,
            row.message));
    }
    // Looked at once after all the refusals: a row that was saved before its check failed would
    // still be here.
    EXPECT_TRUE(players.listPlayers().value().empty());
}

TEST_F(PlayerAdministration, update_replaces_details_keeps_active_and_logs_skill_changes)
{
    auto player = addPlayer("Ana", "Moana", 5);
    // New players start active, so the player is switched off first. An update that reset the flag
    // to its starting value would then show.
    QV_ASSERT_OK(players.setPlayerActive("admin", player.id, false));

    env.logger.clear();
    // Name and gender change but the level stays 5, so no skill event may be logged.
    auto renamed =
        players.updatePlayer("admin", player.id, {"Anna", "Moana", 5, domain::Gender::OTHER});
    QV_ASSERT_OK(renamed);
    EXPECT_EQ(renamed->firstName, "Anna");
    EXPECT_EQ(renamed->gender, domain::Gender::OTHER);
    EXPECT_FALSE(renamed->active);
    EXPECT_FALSE(env.logger.find("player.skill_changed"));

    auto stronger =
        players.updatePlayer("admin", player.id, {"Anna", "Moana", 7, domain::Gender::OTHER});
    QV_ASSERT_OK(stronger);
    // The search above found no such event, so this one must come from the step from 5 to 7.
    auto logged = env.logger.find("player.skill_changed");
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->level, diagnostics::LogLevel::INFO);
    ASSERT_TRUE(logged->record) << "the record must survive the catalogue";
    const Json context = test::keptContext(*logged);
    EXPECT_EQ(context["playerId"], player.id);
    EXPECT_EQ(context["actorUserId"], "admin");
    EXPECT_EQ(context["oldSkillLevel"], 5);
    EXPECT_EQ(context["newSkillLevel"], 7);
    EXPECT_EQ(context["effectiveFrom"], "FUTURE_MATCHING");
    EXPECT_TRUE(context.contains("durationMs"));

    // Reads the player from the repository rather than the service, to show that the new level was
    // stored and not only returned.
    auto stored = env.persistence.players.findById(player.id);
    QV_ASSERT_OK(stored);
    EXPECT_EQ((*stored)->skillLevel, 7);
    EXPECT_FALSE((*stored)->active);
}

TEST_F(PlayerAdministration, failed_updates_change_nothing_and_are_logged)
{
    auto player = addPlayer("Ana", "Moana", 5);
    // Each row has one thing wrong: the actor, the id or the level. The levels 9 and 12 and the
    // gender differ from the stored player, so a write that slipped through would show in the
    // final comparison.
    const struct
    {
        const char* actor;
        std::string playerId;
        services::PlayerInput input;
        ErrorCode code;
        const char* message;
    } rows[] = {
        {"operator",
         player.id,
         {"Ana", "Moana", 9, domain::Gender::MALE},
         ErrorCode::UNAUTHORIZED,
         "The User is not authorized to perform this operation."},
        {"admin",
         "missing",
         {"Ana", "Moana", 9, domain::Gender::MALE},
         ErrorCode::NOT_FOUND,
         "The Player was not found."},
        {"admin",
         player.id,
         {"Ana", "Moana", 12, domain::Gender::MALE},
         ErrorCode::INVALID_RUNTIME_STATE,
         "player skill level must be an integer from 1 to 10"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // All rows log under the same event name. Without clearing, an entry from the row before
        // could satisfy the search.
        env.logger.clear();
        EXPECT_TRUE(failsWith(
            players.updatePlayer(row.actor, row.playerId, row.input), row.code, row.message));
        auto logged = env.logger.find("player.skill_change_failed");
        ASSERT_TRUE(logged);
        EXPECT_EQ(logged->level, diagnostics::LogLevel::WARN);
        ASSERT_TRUE(logged->record);
        EXPECT_EQ(test::keptContext(*logged)["reasonCode"], errorCodeName(row.code));
    }
    // Compares the whole player with the one returned at creation, not just the level.
    EXPECT_EQ(players.listPlayers().value().front(), player);
}

TEST_F(PlayerAdministration, a_storage_fault_during_an_update_is_logged_as_an_error)
{
    auto player = addPlayer("Ana", "Moana", 5);
    // Makes SQLite abort updates of this table while inserts and reads still work. The level 6
    // sent below is valid, so the refusal can only come from storage.
    env.sql("CREATE TRIGGER refuse_players BEFORE UPDATE ON players "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    auto refused =
        players.updatePlayer("admin", player.id, {"Ana", "Moana", 6, domain::Gender::FEMALE});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::PERSISTENCE_ERROR);
    auto logged = env.logger.find("player.skill_change_failed");
    ASSERT_TRUE(logged);
    // A storage fault is logged as ERROR, whereas the refusals in the test above are logged as
    // WARN.
    EXPECT_EQ(logged->level, diagnostics::LogLevel::ERROR);
    EXPECT_EQ(test::keptContext(*logged)["reasonCode"], "PERSISTENCE_ERROR");
    EXPECT_EQ(env.persistence.players.findById(player.id).value()->skillLevel, 5);
}

TEST_F(PlayerAdministration, activation_needs_a_known_player)
{
    auto player = addPlayer("Ana", "Moana", 5);
    // Deactivation comes first because the player is already active: activating at once would pass
    // even if the call did nothing.
    auto inactive = players.setPlayerActive("admin", player.id, false);
    QV_ASSERT_OK(inactive);
    EXPECT_FALSE(inactive->active);
    auto active = players.setPlayerActive("admin", player.id, true);
    QV_ASSERT_OK(active);
    EXPECT_TRUE(active->active);
    EXPECT_TRUE(failsWith(players.setPlayerActive("admin", "missing", false),
                          ErrorCode::NOT_FOUND,
                          "The Player was not found."));
}

} // namespace
