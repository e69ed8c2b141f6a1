#include "commands/DemoCommand.h"

#include "ClubJson.h"
#include "ClubServices.h"
#include "PinInput.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "services/auth/FirstRunSetup.h"
#include "services/auth/UserManagement.h"

#include <array>
#include <chrono>
#include <ostream>
#include <thread>

namespace qv::cli {
namespace {

constexpr std::string_view kCommand = "demo";
constexpr int kCourtCount = 8;
constexpr std::int64_t kDemoFeeMinor = 800;

struct DemoPlayer
{
    const char* firstName;
    const char* lastName;
    int skillLevel;
    domain::Gender gender;
};

constexpr auto F = domain::Gender::FEMALE;
constexpr auto M = domain::Gender::MALE;
constexpr auto U = domain::Gender::UNSPECIFIED;

// A club's usual spread: most players in the middle of the scale, a few beginners and a few
// strong players; women and men in similar numbers; some names with accents and macrons.
constexpr std::array<DemoPlayer, 40> kPlayers{{
    {"José", "Ramírez", 7, M},       {"Zoë", "Fletcher", 6, F},       {"Aroha", "Ngata", 5, F},
    {"Liam", "O'Connor", 8, M},      {"Mere", "Tāwhiri", 4, F},       {"Chloé", "Dubois", 6, F},
    {"Søren", "Madsen", 9, M},       {"Priya", "Sharma", 7, F},       {"Tāne", "Walker", 5, M},
    {"Emma", "Wilson", 3, F},        {"Noah", "Chen", 6, M},          {"Renée", "Martin", 4, F},
    {"Hemi", "Parata", 7, M},        {"Olivia", "Brown", 5, F},       {"Jack", "Taylor", 2, M},
    {"Mia", "Nguyen", 8, F},         {"Lucas", "Schmidt", 4, M},      {"Ava", "Patel", 6, F},
    {"Kai", "Tipene", 5, U},         {"Isla", "MacDonald", 3, F},     {"Ethan", "Kim", 7, M},
    {"Grace", "Lee", 5, F},          {"Oliver", "Smith", 6, M},       {"Ruby", "Jones", 1, F},
    {"Mateo", "García", 8, M},       {"Sophie", "Clarke", 5, F},      {"Leo", "Rossi", 4, M},
    {"Hannah", "Müller", 6, F},      {"Max", "Anderson", 10, M},      {"Ella", "Thompson", 4, F},
    {"Finn", "Murphy", 5, M},        {"Anika", "Singh", 7, F},        {"Sam", "Harris", 3, U},
    {"Lily", "Wang", 6, F},          {"Tom", "Evans", 5, M},          {"Maia", "Rangi", 2, F},
    {"Ben", "Roberts", 6, M},        {"Yuki", "Tanaka", 7, F},        {"Ari", "Cohen", 4, U},
    {"Jamie", "Hughes", 5, M},
}};

bool usageError(Console& console, const std::string& message)
{
    console.err << "quorvel-cli " << kCommand << ": " << message << "\n";
    return false;
}

// Courts are listed by creation instant, then id: each court gets a millisecond of its own so
// that the demo courts list in name order.
void waitForNextMillisecond(const services::ServiceEnvironment& environment, std::int64_t after)
{
    while (environment.now() <= after)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Nothing of a club may exist yet: the demo never mixes with real data.
Result<bool> holdsClubData(ClubServices& club)
{
    auto& store = club.persistence();
    auto owner = store.organisations.getOwnerOrganisationId();
    if (!owner)
        return owner.error();
    if (owner->has_value())
        return true;
    auto players = store.players.list();
    if (!players)
        return players.error();
    auto courts = store.courts.list();
    if (!courts)
        return courts.error();
    return !players->empty() || !courts->empty();
}

struct DemoClub
{
    domain::Organisation organisation;
    domain::User admin;
    domain::User operatorUser;
    std::vector<domain::Court> courts;
    std::size_t players = 0;
    domain::ClubEventProfile profile;
};

Result<DemoClub> createDemoClub(ClubServices& club, const std::string& pin)
{
    auto& environment = club.environment();
    DemoClub demo;

    services::SetupInput setup;
    setup.name = "Riverside Demo Badminton Club";
    setup.sport = domain::Sport::BADMINTON;
    setup.defaultEventFeeMinor = kDemoFeeMinor;
    setup.admin.firstName = "Alex";
    setup.admin.lastName = "Admin";
    setup.admin.email = "alex.admin@example.org";
    setup.admin.pin = pin;
    auto organisation = services::FirstRunSetup(environment, club.pinHasher()).setup(setup);
    if (!organisation)
        return organisation.error();
    demo.organisation = *organisation;

    services::UserManagement users(environment, club.pinHasher());
    auto listed = users.listUsers(organisation->id);
    if (!listed)
        return listed.error();
    if (listed->size() != 1)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "The demo Admin was not found after setup.");
    demo.admin = listed->front();
    const std::string& actor = demo.admin.id;

    services::CreateUserInput operatorInput;
    operatorInput.organisationId = organisation->id;
    operatorInput.firstName = "Olive";
    operatorInput.lastName = "Operator";
    operatorInput.role = domain::Role::OPERATOR;
    auto operatorUser = users.createUser(actor, operatorInput);
    if (!operatorUser)
        return operatorUser.error();
    if (auto pinSet = users.setPin(actor, operatorUser->id, pin); !pinSet)
        return pinSet.error();
    demo.operatorUser = *operatorUser;

    services::CourtAdministration courts(environment);
    std::int64_t lastCreated = 0;
    for (int number = 1; number <= kCourtCount; ++number) {
        waitForNextMillisecond(environment, lastCreated);
        auto court = courts.createCourt(actor, {"Court " + std::to_string(number)});
        if (!court)
            return court.error();
        // The court was stamped during the call, so at or before this instant.
        lastCreated = environment.now();
        demo.courts.push_back(*court);
    }

    services::PlayerAdministration players(environment);
    for (const auto& player : kPlayers) {
        auto created = players.createPlayer(actor, {player.firstName, player.lastName, player.skillLevel, player.gender});
        if (!created)
            return created.error();
        ++demo.players;
    }

    auto id = environment.newId();
    if (!id)
        return id.error();
    domain::ClubEventProfile profile;
    profile.id = *id;
    profile.organisationId = organisation->id;
    profile.name = "Club night";
    profile.isDefault = true;
    for (const auto& court : demo.courts)
        profile.defaultCourtIds.push_back(court.id);
    profile.defaultFeeMinor = kDemoFeeMinor;
    auto stored = services::ClubEventProfileAdministration(environment).create(actor, profile);
    if (!stored)
        return stored.error();
    demo.profile = *stored;
    return demo;
}

Json userSummary(const domain::User& user)
{
    return {{"id", user.id}, {"name", user.displayName()}, {"role", domain::enumName(user.role)}};
}

} // namespace

std::string DemoCommand::usage() const
{
    return "Usage: quorvel-cli demo < pin\n\n"
           "Sets up a demo club on an empty data root, through the same services as the program:\n"
           "the organisation (badminton, $8.00 default fee), the Admin \"Alex Admin\" and the\n"
           "Operator \"Olive Operator\", 8 courts \"Court 1\" to \"Court 8\", 40 players of every skill\n"
           "level and the default template \"Club night\" on all courts. Both users get the\n"
           "4-digit PIN read from the first line of standard input, never from an argument.\n"
           "Prints a summary as JSON. Refused (SETUP_ALREADY_COMPLETED, nothing changed) when the\n"
           "data root already holds a club.\n";
}

std::vector<std::string> DemoCommand::options() const
{
    return {"pin", "admin-pin"};
}

int DemoCommand::run(const CommandLine& line, Console& console)
{
    if (refusePinOptions(line, console, kCommand))
        return kUsageStatus;
    if (!line.positional().empty()) {
        usageError(console, "unexpected argument \"" + line.positional().front() + "\"");
        return kUsageStatus;
    }
    auto club = ClubServices::open(console);
    if (!club)
        return kStorageUnavailableStatus;
    auto occupied = holdsClubData(*club);
    if (!occupied) {
        reportError(console, occupied.error());
        return kCommandFailedStatus;
    }
    if (*occupied) {
        reportError(console, Error::of(ErrorCode::SETUP_ALREADY_COMPLETED,
                                       "This data root already holds a club; the demo club is only set up on an "
                                       "empty data root. Nothing was changed."));
        return kCommandFailedStatus;
    }
    auto pin = readPin(console, kCommand);
    if (!pin)
        return kUsageStatus;

    auto demo = createDemoClub(*club, *pin);
    if (!demo) {
        reportError(console, demo.error());
        return kCommandFailedStatus;
    }
    Json courtNames = Json::array();
    for (const auto& court : demo->courts)
        courtNames.push_back(court.name);
    const Json summary{{"organisation", organisationJson(demo->organisation)},
                       {"admin", userSummary(demo->admin)},
                       {"operator", userSummary(demo->operatorUser)},
                       {"courts", courtNames},
                       {"players", demo->players},
                       {"defaultTemplate", {{"id", demo->profile.id}, {"name", demo->profile.name}}}};
    console.out << summary.dump(2) << "\n";
    return kSuccessStatus;
}

} // namespace qv::cli
