/*
 * Runs sixteen administration commands as an unknown, an inactive and an operator user and checks
 * which error comes back. A table pairs a command's name with a flag for operator access and a
 * callable that takes the actor id, and one loop applies the same checks to the rows. The inactive
 * user and the operator are seeded by the shared fixture, while the id nobody is not seeded there.
 */
#include "AdministrationFixture.h"

#include <functional>
#include <optional>

using namespace qv;

namespace {

class AdministrationPermissions : public test::AdministrationTest
{
protected:
    // The error of a result, or nothing when it succeeded.
    template <typename T>
    static std::optional<Error> errorOf(const Result<T>& result)
    {
        // Drops the value type, so commands with different Result types fit the one Command
        // signature. An empty optional means success.
        return result.ok() ? std::nullopt : std::optional<Error>(result.error());
    }
};

// Every administration command refuses an unknown, an inactive and an under-privileged actor,
// before looking at anything else.
TEST_F(AdministrationPermissions, every_command_checks_its_actor)
{
    // The court and the event are really created, so a refusal of a command that uses them cannot
    // be put down to a missing id.
    const auto court = addCourt("Court 1");
    const auto event = addEvent();
    auto profile = services::newClubEventProfileDraft("tpl-1", "org-1", false);
    profile.name = "Tuesday";
    profile.defaultCourtIds = {court};

    using Command = std::function<std::optional<Error>(const std::string& actor)>;
    // The callables capture by reference, which holds because they run inside this test while its
    // locals are alive.
    const struct
    {
        const char* name;
        bool operatorAllowed;
        Command run;
    } commands[] = {
        {"updateOwnerName",
         false,
         [&](auto& a) { return errorOf(organisations.updateOwnerName(a, "Name")); }},
        {"updateDefaultEventFee",
         false,
         [&](auto& a) { return errorOf(organisations.updateDefaultEventFee(a, 100)); }},
        {"createPlayer",
         false,
         [&](auto& a) {
             return errorOf(players.createPlayer(a, {"Ana", "Moana", 5, domain::Gender::FEMALE}));
         }},
        {"updatePlayer",
         false,
         [&](auto& a) {
             // No player is created in this test. The expected errors concern the actor, so the id
             // p need not exist.
             return errorOf(
                 players.updatePlayer(a, "p", {"Ana", "Moana", 5, domain::Gender::FEMALE}));
         }},
        {"setPlayerActive",
         false,
         [&](auto& a) { return errorOf(players.setPlayerActive(a, "p", false)); }},
        {"createCourt",
         false,
         [&](auto& a) { return errorOf(courts.createCourt(a, {"Court 9"})); }},
        {"updateCourtName",
         false,
         [&](auto& a) { return errorOf(courts.updateCourtName(a, court, "Court 9")); }},
        {"setCourtActive",
         false,
         [&](auto& a) { return errorOf(courts.setCourtActive(a, court, false)); }},
        {"assignCourtToEvent",
         true,
         [&](auto& a) {
             return errorOf(courts.assignCourtToEvent({a, event.id, court, 99}));
         }},
        {"setEventCourtEnabled",
         true,
         [&](auto& a) {
             return errorOf(courts.setEventCourtEnabled({a, event.id, court, 99, false}));
         }},
        {"templates.create", false, [&](auto& a) { return errorOf(templates.create(a, profile)); }},
        {"templates.update", false, [&](auto& a) { return errorOf(templates.update(a, profile)); }},
        {"templates.list", true, [&](auto& a) { return errorOf(templates.list(a)); }},
        {"templates.resolveDefault",
         true,
         [&](auto& a) { return errorOf(templates.resolveDefault(a)); }},
        {"createEvent",
         false,
         [&](auto& a) { return errorOf(events.createEvent(a, services::newEventInputDraft())); }},
        {"updateEvent",
         false,
         [&](auto& a) {
             return errorOf(events.updateEvent({a, event.id, 99, services::newEventInputDraft()}));
         }},
    };
    for (const auto& command : commands) {
        // The rows share the assertions below, so the trace is what names the failing command.
        SCOPED_TRACE(command.name);
        auto unknown = command.run("nobody");
        // A command that succeeded has no error to read, so the ASSERT ends the test before the
        // dereference.
        ASSERT_TRUE(unknown);
        EXPECT_EQ(unknown->code, ErrorCode::AUTHENTICATION_REQUIRED);
        // This user has the admin role, so the refusal comes from being inactive and not from a
        // lack of rights.
        auto inactive = command.run("retired");
        ASSERT_TRUE(inactive);
        EXPECT_EQ(inactive->code, ErrorCode::USER_INACTIVE);
        auto asOperator = command.run("operator");
        // The error is streamed just when the expectation fails, and it can fail only if
        // asOperator holds one, so the dereference has a value.
        if (command.operatorAllowed) {
            // Past the actor check: the next check refuses (or the read succeeds).
            EXPECT_TRUE(!asOperator || asOperator->code != ErrorCode::UNAUTHORIZED) << *asOperator;
        } else {
            ASSERT_TRUE(asOperator);
            EXPECT_EQ(asOperator->code, ErrorCode::UNAUTHORIZED);
            EXPECT_EQ(asOperator->message, "The User is not authorized to perform this operation.");
        }
    }
}

} // namespace
