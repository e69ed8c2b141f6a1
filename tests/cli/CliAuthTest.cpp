/*
 * Runs quorvel-cli inside the test process and checks the exit status, printed JSON and error text
 * of setup, the user list and the sign-in step. The fixture points QUORVEL_DATA_ROOT at a
 * temporary directory. Separate runs share nothing but what is stored there, so a later run shows
 * what an earlier one wrote. The last test opens the club services directly, since it checks the
 * sign-in result itself rather than a command's output.
 */
#include "ActingUser.h"
#include "ClubServices.h"
#include "Command.h"
#include "services/auth/UserManagement.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace qv;

namespace {

// quorvel-cli over a fresh data root of its own (QUORVEL_DATA_ROOT).
struct CliAuthTest : ::testing::Test
{
    // dataRoot is declared last but is still built before this body runs, so its path exists here.
    // The variable belongs to the whole process, so two of these fixtures cannot be alive at once.
    CliAuthTest() { ::setenv("QUORVEL_DATA_ROOT", dataRoot.path().c_str(), 1); }
    // A destructor body runs before the members are destroyed, so the variable is gone before the
    // directory it names.
    ~CliAuthTest() override { ::unsetenv("QUORVEL_DATA_ROOT"); }

    struct Outcome
    {
        // In these tests 0 is success, 1 a command that was understood but refused, and 2 a
        // command line or input that could not be used.
        int status;
        std::string out;
        std::string err;
    };

    // The streams are new for each call. With the default empty input, a command that reads a PIN
    // meets the end of input at once.
    Outcome run(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        cli::Console console{in, out, err};
        const int status = cli::runCli(arguments, console);
        return {status, out.str(), err.str()};
    }

    // Mixes `--name value` with `--fee-cents=1200`, so both spellings must parse. The spaces
    // around the organisation name are deliberate: the first test expects it back trimmed.
    Outcome setup(const std::string& pinInput = "2468\n")
    {
        return run({"setup",
                    "--organisation",
                    "  Riverside Badminton ",
                    "--sport",
                    "BADMINTON",
                    "--fee-cents=1200",
                    "--admin-first",
                    "Aroha",
                    "--admin-last",
                    "Ngata",
                    "--admin-email",
                    "aroha@example.org",
                    "--admin-gender",
                    "FEMALE"},
                   pinInput);
    }

    test::TempDirectory dataRoot;
};

} // namespace

TEST_F(CliAuthTest, setup_then_the_user_list)
{
    const auto organisation = setup();
    // ASSERT rather than EXPECT, because a failed run leaves no JSON worth parsing in the next
    // step.
    ASSERT_EQ(organisation.status, 0) << organisation.err;
    const Json printed = Json::parse(organisation.out);
    EXPECT_EQ(printed["name"], "Riverside Badminton");
    EXPECT_EQ(printed["sport"], "BADMINTON");
    EXPECT_EQ(printed["defaultEventFeeMinor"], 1200);
    EXPECT_EQ(printed["active"], true);
    // 36 characters is the length of a UUID in text form: 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(printed["id"].get<std::string>().size(), 36u);

    const auto users = run({"users", "list"});
    ASSERT_EQ(users.status, 0) << users.err;
    const Json listed = Json::parse(users.out);
    ASSERT_EQ(listed.size(), 1u);
    const Json& admin = listed[0];
    EXPECT_EQ(admin["firstName"], "Aroha");
    EXPECT_EQ(admin["lastName"], "Ngata");
    EXPECT_EQ(admin["email"], "aroha@example.org");
    // setup() passes no phone, and the key is still printed, with null as its value.
    EXPECT_EQ(admin["phone"], nullptr);
    EXPECT_EQ(admin["gender"], "FEMALE");
    EXPECT_EQ(admin["role"], "ADMIN");
    EXPECT_EQ(admin["active"], true);
    EXPECT_EQ(admin["hasPin"], true);
    // The eight fields checked above and the id make nine. A field added to the output, such as a
    // PIN hash, breaks this count.
    EXPECT_EQ(admin.size(), 9u);
    EXPECT_EQ(users.out.find("2468"), std::string::npos);
    EXPECT_EQ(users.out.find("PBKDF2"), std::string::npos);

    // The second PIN is valid and differs from the first, so the refusal can come only from the
    // stored organisation. The list afterwards shows that no second Admin was added.
    const auto again = setup("1357\n");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "SETUP_ALREADY_COMPLETED: First-run setup has already been completed.\n");
    EXPECT_EQ(Json::parse(run({"users", "list"}).out).size(), 1u);
}

TEST_F(CliAuthTest, the_pin_comes_only_from_standard_input)
{
    // The required options are present and the same PIN waits on standard input, which leaves
    // `--pin` as the reason for status 2.
    const auto onCommandLine = run({"setup",
                                    "--organisation=Club",
                                    "--sport=TENNIS",
                                    "--admin-first=A",
                                    "--admin-last=B",
                                    "--pin=1234"},
                                   "1234\n");
    EXPECT_EQ(onCommandLine.status, 2);
    EXPECT_NE(onCommandLine.err.find("standard input"), std::string::npos) << onCommandLine.err;

    // No PIN line at all is a usage error with status 2, whereas a line that is there but breaks
    // the PIN rule, as below, is refused with status 1.
    const auto noInput = setup("");
    EXPECT_EQ(noInput.status, 2);
    EXPECT_NE(noInput.err.find("first line of standard input"), std::string::npos) << noInput.err;

    // Four characters long, so the length is right and the letter alone makes it invalid.
    const auto badPin = setup("12a4\n");
    EXPECT_EQ(badPin.status, 1);
    EXPECT_EQ(badPin.err, "INVALID_PIN: A PIN must contain exactly four decimal digits.\n");

    // Nothing was set up by any of them.
    const auto users = run({"users", "list"});
    // `users list` fails until an organisation exists, which makes it a probe for whether setup
    // stored one.
    EXPECT_EQ(users.status, 1);
    EXPECT_EQ(users.err, "SETUP_REQUIRED: An owner Organisation must be configured.\n");
}

TEST_F(CliAuthTest, setup_reports_bad_arguments_and_refused_input)
{
    const auto noSport = run(
        {"setup", "--organisation", "Club", "--admin-first", "A", "--admin-last", "B"}, "1234\n");
    EXPECT_EQ(noSport.status, 2);
    EXPECT_EQ(noSport.err, "quorvel-cli setup: --sport is required\n");

    // An unknown sport counts as a usage error, unlike the fees below, which are refused with a
    // code and status 1.
    const auto badSport = run({"setup",
                               "--organisation",
                               "Club",
                               "--sport",
                               "squash",
                               "--admin-first",
                               "A",
                               "--admin-last",
                               "B"},
                              "1234\n");
    EXPECT_EQ(badSport.status, 2);

    const auto badFee = run({"setup",
                             "--organisation",
                             "Club",
                             "--sport",
                             "TENNIS",
                             "--fee-cents",
                             "12.50",
                             "--admin-first",
                             "A",
                             "--admin-last",
                             "B"},
                            "1234\n");
    EXPECT_EQ(badFee.status, 1);
    EXPECT_EQ(badFee.err,
              "INVALID_EVENT_FEE: The default Event fee must be a non-negative amount.\n");

    // Twenty digits do not fit a 64-bit integer, whose largest value has nineteen. The fee must be
    // refused like 12.50 instead of wrapping round or being cut off.
    const auto hugeFee = run({"setup",
                              "--organisation",
                              "Club",
                              "--sport",
                              "TENNIS",
                              "--fee-cents",
                              "99999999999999999999",
                              "--admin-first",
                              "A",
                              "--admin-last",
                              "B"},
                             "1234\n");
    EXPECT_EQ(hugeFee.status, 1);
    EXPECT_EQ(hugeFee.err, badFee.err);
}

TEST_F(CliAuthTest, commands_that_change_club_data_sign_the_acting_user_in)
{
    ASSERT_EQ(setup().status, 0);
    std::istringstream noInput;
    std::ostringstream out;
    std::ostringstream err;
    cli::Console console{noInput, out, err};
    // The setup run has returned before the services open the same data root. They stay open to
    // the end of the test, so no further run() belongs below.
    auto club = cli::ClubServices::open(console);
    ASSERT_TRUE(club) << err.str();
    // Setup has stored a single user, so the first one listed is the Admin.
    const std::string adminId =
        club->persistence().users.listByOrganisation(*club->ownerOrganisationId())->front().id;

    // Signs in with a PIN stream of its own and empties the shared err first, so that err.str()
    // afterwards holds the message of the latest attempt alone.
    auto signIn = [&](std::vector<std::string> arguments,
                      const std::string& pin,
                      domain::Permission permission) {
        std::istringstream in(pin);
        err.str("");
        cli::Console withPin{in, out, err};
        return cli::signInActingUser(
            *club, cli::CommandLine::parse(arguments, {"user"}), withPin, "test", permission);
    };

    const auto admin = signIn({"--user", adminId}, "2468\n", domain::Permission::MANAGE_USERS);
    ASSERT_TRUE(admin.user.has_value()) << err.str();
    EXPECT_EQ(admin.user->id, adminId);

    // One digit off but well formed, so the message is about the supplied PIN and not about its
    // format, although setup's format error has the code INVALID_PIN too.
    const auto wrongPin = signIn({"--user", adminId}, "2469\n", domain::Permission::MANAGE_USERS);
    EXPECT_FALSE(wrongPin.user);
    EXPECT_EQ(wrongPin.failureStatus, cli::kCommandFailedStatus);
    EXPECT_EQ(err.str(), "INVALID_PIN: The supplied PIN is invalid.\n");

    const auto nobody = signIn({}, "2468\n", domain::Permission::MANAGE_USERS);
    EXPECT_EQ(nobody.failureStatus, cli::kUsageStatus);

    // An Operator signs in but lacks the Admin's permissions.
    services::UserManagement users(club->environment(), club->pinHasher());
    // No role is set in the input. The checks below rely on the new user not holding MANAGE_USERS.
    services::CreateUserInput input;
    input.organisationId = *club->ownerOrganisationId();
    input.firstName = "Mere";
    input.lastName = "Tane";
    auto operatorUser = users.createUser(adminId, input);
    ASSERT_TRUE(operatorUser.ok()) << operatorUser.error();
    ASSERT_TRUE(users.setPin(adminId, operatorUser->id, "1111").ok());
    // The Windows line ending must be stripped. With the carriage return left in, the PIN would
    // not match and the error would be INVALID_PIN instead of UNAUTHORIZED.
    const auto refused =
        signIn({"--user", operatorUser->id}, "1111\r\n", domain::Permission::MANAGE_USERS);
    EXPECT_FALSE(refused.user);
    EXPECT_EQ(err.str(), "UNAUTHORIZED: The User is not authorized to perform this operation.\n");
    // The same user and PIN pass for OPERATE_EVENT, which shows that the refusal above came from
    // the permission.
    const auto allowed =
        signIn({"--user=" + operatorUser->id}, "1111\n", domain::Permission::OPERATE_EVENT);
    EXPECT_TRUE(allowed.user.has_value()) << err.str();
}
