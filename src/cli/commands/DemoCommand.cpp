/*
 * Builds a fixed demo club on a data root and picks the work up again when an earlier run stopped
 * part-way. DemoCommand::run has readDemoProgress compare the stored records with the demo's own,
 * refuses a club that is foreign or already complete, and only then reads the PIN and lets
 * finishDemoClub write what is lacking. The constants and the player table serve twice, as data to
 * write and as the pattern stored records are recognised by. Renaming an entry therefore makes a
 * half-built club that holds the old name look foreign.
 */
#include "commands/DemoCommand.h"

#include "ClubJson.h"
#include "ClubServices.h"
#include "PinInput.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "services/auth/FirstRunSetup.h"
#include "services/auth/UserManagement.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <ostream>
#include <set>
#include <thread>
#include <utility>

namespace qv::cli {
namespace {

constexpr std::string_view kCommand = "demo";
constexpr int kCourtCount = 8;
// In minor units: 800 is the $8.00 the usage text promises. The organisation and the template both
// take it.
constexpr std::int64_t kDemoFeeMinor = 800;

// The two names together identify a player when a run is resumed; skill level and gender are not
// compared. Each name pair must stay unique in the table: with a repeated one, the stored set
// could never reach the table's size and the second stored record would count as foreign.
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
    {"José", "Ramírez", 7, M},  {"Zoë", "Fletcher", 6, F},   {"Aroha", "Ngata", 5, F},
    {"Liam", "O'Connor", 8, M}, {"Mere", "Tāwhiri", 4, F},   {"Chloé", "Dubois", 6, F},
    {"Søren", "Madsen", 9, M},  {"Priya", "Sharma", 7, F},   {"Tāne", "Walker", 5, M},
    {"Emma", "Wilson", 3, F},   {"Noah", "Chen", 6, M},      {"Renée", "Martin", 4, F},
    {"Hemi", "Parata", 7, M},   {"Olivia", "Brown", 5, F},   {"Jack", "Taylor", 2, M},
    {"Mia", "Nguyen", 8, F},    {"Lucas", "Schmidt", 4, M},  {"Ava", "Patel", 6, F},
    {"Kai", "Tipene", 5, U},    {"Isla", "MacDonald", 3, F}, {"Ethan", "Kim", 7, M},
    {"Grace", "Lee", 5, F},     {"Oliver", "Smith", 6, M},   {"Ruby", "Jones", 1, F},
    {"Mateo", "García", 8, M},  {"Sophie", "Clarke", 5, F},  {"Leo", "Rossi", 4, M},
    {"Hannah", "Müller", 6, F}, {"Max", "Anderson", 10, M},  {"Ella", "Thompson", 4, F},
    {"Finn", "Murphy", 5, M},   {"Anika", "Singh", 7, F},    {"Sam", "Harris", 3, U},
    {"Lily", "Wang", 6, F},     {"Tom", "Evans", 5, M},      {"Maia", "Rangi", 2, F},
    {"Ben", "Roberts", 6, M},   {"Yuki", "Tanaka", 7, F},    {"Ari", "Cohen", 4, U},
    {"Jamie", "Hughes", 5, M},
}};

// The answer is false on every call, so it tells nothing about the message; run ignores it and
// returns the usage status itself.
bool usageError(Console& console, const std::string& message)
{
    console.err << "quorvel-cli " << kCommand << ": " << message << "\n";
    return false;
}

constexpr std::string_view kOrganisationName = "Riverside Demo Badminton Club";
constexpr std::string_view kProfileName = "Club night";

// Holds views, not copies, so the text must outlive the struct. The two values below point at
// string literals, which last as long as the program.
struct PersonName
{
    std::string_view firstName;
    std::string_view lastName;
};
constexpr PersonName kAdmin{"Alex", "Admin"};
constexpr PersonName kOperator{"Olive", "Operator"};

// Creation, recognition and the resume check all take the name from here, so they cannot drift
// apart.
std::string courtName(int number)
{
    return "Court " + std::to_string(number);
}

// Role and both names must match exactly. An Admin renamed since the first run is no longer
// recognised, and the whole club then counts as foreign.
bool isDemoUser(const domain::User& user, domain::Role role, PersonName name)
{
    return user.role == role && user.firstName == name.firstName && user.lastName == name.lastName;
}

// Courts are listed by creation instant, then id: each court gets a millisecond of its own so
// that the demo courts list in name order.
void waitForNextMillisecond(const services::ServiceEnvironment& environment, std::int64_t after)
{
    // Waits until the clock has passed `after`, not merely reached it: with after = 1000 the loop
    // ends at 1001. An `after` of 0 lets the first court through without a wait.
    while (environment.now() <= after)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// What the data root already holds of the demo club. Each step of the demo commits on its own
// (one service call each), so a run that was killed or failed half-way leaves the first steps
// stored: an organisation with only some of its users, courts or players. The next run finishes
// that club instead of leaving the newcomer with half of one.
struct DemoProgress
{
    // When this is set, readDemoProgress has also set `admin`, or it would have answered nullopt;
    // finishDemoClub dereferences both on that strength.
    std::optional<domain::Organisation> organisation;
    std::optional<domain::User> admin;
    std::optional<domain::User> operatorUser;
    // Creating the Operator and setting the PIN are two separate writes, so a stopped run can
    // leave a user who has no PIN yet.
    bool operatorHasPin = false;
    std::set<std::string> courtNames;
    std::set<std::pair<std::string, std::string>> playerNames;
    std::optional<domain::ClubEventProfile> profile;

    [[nodiscard]] bool started() const { return organisation.has_value(); }
    // Comparing counts is enough because readDemoProgress inserts only recognised names and
    // refuses duplicates: eight distinct demo courts can only be all eight. Organisation and Admin
    // need no test, since operatorUser is only filled in after the organisation, and progress
    // without an Admin is never returned.
    [[nodiscard]] bool complete() const
    {
        return operatorUser && operatorHasPin
               && courtNames.size() == static_cast<std::size_t>(kCourtCount)
               && playerNames.size() == kPlayers.size() && profile;
    }
};

bool isDemoCourt(const std::string& name)
{
    for (int number = 1; number <= kCourtCount; ++number)
        if (name == courtName(number))
            return true;
    return false;
}

// Both names must come from the same row: "Liam Ngata" is no demo player although each half occurs
// in the table. The comparison is byte by byte, so an accented name must be stored exactly as it
// is written there.
bool isDemoPlayer(const std::pair<std::string, std::string>& name)
{
    return std::any_of(kPlayers.begin(), kPlayers.end(), [&](const DemoPlayer& player) {
        return name.first == player.firstName && name.second == player.lastName;
    });
}

// The demo's progress on this data root, or nullopt when the data root holds anything the demo
// does not write (a club of its own, a night already run): the demo never mixes with real data.
Result<std::optional<DemoProgress>> readDemoProgress(ClubServices& club)
{
    using Found = std::optional<DemoProgress>;
    // Three answers leave this function: an error when a read fails, an empty Found when the data
    // is not the demo's, and a progress, possibly blank, when the demo may go on.
    auto& store = club.persistence();
    DemoProgress progress;

    auto courts = store.courts.list();
    if (!courts)
        return courts.error();
    // The insert reports false for a name already seen, so two courts called "Court 1" make the
    // data root foreign just as an unknown name does.
    for (const auto& court : *courts)
        if (!isDemoCourt(court.name) || !progress.courtNames.insert(court.name).second)
            return Found{};
    auto players = store.players.list();
    if (!players)
        return players.error();
    for (const auto& player : *players) {
        std::pair<std::string, std::string> name{player.firstName, player.lastName};
        // The order of the two tests matters: isDemoPlayer has to see the name before the insert
        // moves it away.
        if (!isDemoPlayer(name) || !progress.playerNames.insert(std::move(name)).second)
            return Found{};
    }

    auto owner = store.organisations.getOwnerOrganisationId();
    if (!owner)
        return owner.error();
    if (!owner->has_value()) {
        // Setup stores the organisation first, so courts or players without one are not ours.
        if (!courts->empty() || !players->empty())
            return Found{};
        // A blank progress is not the same as an empty Found: it says that nothing is stored yet
        // and sends finishDemoClub down the first-run path.
        return Found{std::move(progress)};
    }
    auto organisation = store.organisations.findById(**owner);
    if (!organisation)
        return organisation.error();
    // An owner id whose organisation cannot be found is also treated as foreign data rather than
    // as a fresh start.
    if (!organisation->has_value() || (*organisation)->name != kOrganisationName)
        return Found{};
    progress.organisation = std::move(**organisation);

    auto users = store.users.listByOrganisation(**owner);
    if (!users)
        return users.error();
    // Each of the two users is accepted once. A second "Alex Admin" fails both tests and lands in
    // the last branch, as does anyone else, so a club with an added user is refused.
    for (auto& user : *users) {
        if (isDemoUser(user, domain::Role::ADMIN, kAdmin) && !progress.admin)
            progress.admin = std::move(user);
        else if (isDemoUser(user, domain::Role::OPERATOR, kOperator) && !progress.operatorUser)
            progress.operatorUser = std::move(user);
        else
            return Found{};
    }
    // finishDemoClub makes its changes in the Admin's name and could not continue a club without
    // one.
    if (!progress.admin)
        return Found{};
    if (progress.operatorUser) {
        auto verifier = store.pinCredentials.findByUserId(progress.operatorUser->id);
        if (!verifier)
            return verifier.error();
        progress.operatorHasPin = verifier->has_value();
    }

    auto profiles = store.clubEventProfiles.listByOrganisation(**owner);
    if (!profiles)
        return profiles.error();
    // At most one template may exist, and it must carry the demo's name. The size test comes first
    // so that front() is not called on an empty list.
    if (profiles->size() > 1 || (profiles->size() == 1 && profiles->front().name != kProfileName))
        return Found{};
    if (!profiles->empty())
        progress.profile = profiles->front();

    auto events = store.events.list();
    if (!events)
        return events.error();
    // A single event is enough to refuse, even when all other records match: somebody has already
    // used this club.
    if (!events->empty())
        return Found{};
    return Found{std::move(progress)};
}

// What finishDemoClub hands back for the printed summary, put together from records found and
// records just written.
struct DemoClub
{
    domain::Organisation organisation;
    domain::User admin;
    domain::User operatorUser;
    std::vector<domain::Court> courts;
    std::size_t players = 0;
    domain::ClubEventProfile profile;
};

// Writes what the demo club still lacks, step by step in the order a first run takes, so that
// whatever a failure leaves behind is again a beginning the next run can finish. Both users end
// with `pin`, also the Admin of an earlier run.
Result<DemoClub> finishDemoClub(ClubServices& club, DemoProgress progress, const std::string& pin)
{
    auto& environment = club.environment();
    DemoClub demo;
    services::UserManagement users(environment, club.pinHasher());

    if (progress.started()) {
        // Only a progress from readDemoProgress arrives here, and that one never has an
        // organisation without an Admin, so both dereferences hold.
        demo.organisation = *progress.organisation;
        demo.admin = *progress.admin;
        // The PIN typed in the earlier run may have been another one, so it is set anew. The Admin
        // is both the one acting and the one changed.
        if (auto pinSet = users.setPin(demo.admin.id, demo.admin.id, pin); !pinSet)
            return pinSet.error();
    } else {
        services::SetupInput setup;
        setup.name = std::string(kOrganisationName);
        setup.sport = domain::Sport::BADMINTON;
        setup.defaultEventFeeMinor = kDemoFeeMinor;
        setup.admin.firstName = std::string(kAdmin.firstName);
        setup.admin.lastName = std::string(kAdmin.lastName);
        setup.admin.email = "alex.admin@example.org";
        setup.admin.pin = pin;
        auto organisation = services::FirstRunSetup(environment, club.pinHasher()).setup(setup);
        if (!organisation)
            return organisation.error();
        demo.organisation = *organisation;
        auto listed = users.listUsers(organisation->id);
        if (!listed)
            return listed.error();
        // Setup answers with the organisation only, so its Admin is looked up in the user list. A
        // new organisation should have exactly one user; with any other count, front() might pick
        // the wrong person to act for all later steps.
        if (listed->size() != 1)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                             "The demo Admin was not found after setup.");
        demo.admin = listed->front();
    }
    // A reference into `demo`, not a copy: demo.admin must not be reassigned or moved from while
    // the steps below still use it.
    const std::string& actor = demo.admin.id;

    if (progress.operatorUser) {
        demo.operatorUser = *progress.operatorUser;
    } else {
        services::CreateUserInput operatorInput;
        operatorInput.organisationId = demo.organisation.id;
        operatorInput.firstName = std::string(kOperator.firstName);
        operatorInput.lastName = std::string(kOperator.lastName);
        operatorInput.role = domain::Role::OPERATOR;
        auto operatorUser = users.createUser(actor, operatorInput);
        if (!operatorUser)
            return operatorUser.error();
        demo.operatorUser = *operatorUser;
    }
    // Stands after both branches so that an Operator kept from an earlier run gets the new PIN
    // too, including one stored without any.
    if (auto pinSet = users.setPin(actor, demo.operatorUser.id, pin); !pinSet)
        return pinSet.error();

    services::CourtAdministration courts(environment);
    std::int64_t lastCreated = 0;
    for (int number = 1; number <= kCourtCount; ++number) {
        // Courts from an earlier run are left alone. If courts 1 to 3 are stored, the loop creates
        // 4 to 8, which are stamped later and so still list in name order.
        if (progress.courtNames.contains(courtName(number)))
            continue;
        waitForNextMillisecond(environment, lastCreated);
        auto court = courts.createCourt(actor, {courtName(number)});
        if (!court)
            return court.error();
        // The court was stamped during the call, so at or before this instant.
        lastCreated = environment.now();
    }
    // Read back instead of collected in the loop, because the template needs the ids of courts
    // from an earlier run as well.
    auto listedCourts = courts.listCourts();
    if (!listedCourts)
        return listedCourts.error();
    demo.courts = std::move(listedCourts).value();

    services::PlayerAdministration players(environment);
    for (const auto& player : kPlayers) {
        // A player already stored is skipped whole, so a changed skill level or gender is not
        // written back.
        if (progress.playerNames.contains({player.firstName, player.lastName}))
            continue;
        auto created = players.createPlayer(
            actor, {player.firstName, player.lastName, player.skillLevel, player.gender});
        if (!created)
            return created.error();
    }
    // Every row was either found or has just been created by now, so the table's size is the
    // number of players.
    demo.players = kPlayers.size();

    // The template is the last thing written. One that is already there is returned as stored, and
    // its default courts are not touched.
    if (progress.profile) {
        demo.profile = *progress.profile;
        return demo;
    }
    auto id = environment.newId();
    if (!id)
        return id.error();
    domain::ClubEventProfile profile;
    profile.id = *id;
    profile.organisationId = demo.organisation.id;
    profile.name = std::string(kProfileName);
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
    // The fee, the names and the counts are spelled out by hand here and have to be changed
    // together with the constants above.
    return "Usage: quorvel-cli demo < pin\n\n"
           "Sets up a demo club on an empty data root, through the same services as the\n"
           "program: the organisation (badminton, $8.00 default fee), the Admin \"Alex Admin\"\n"
           "and the Operator \"Olive Operator\", 8 courts \"Court 1\" to \"Court 8\", 40 players\n"
           "of every skill level and the default template \"Club night\" on all courts. Both\n"
           "users get the 4-digit PIN read from the first line of standard input, never from an\n"
           "argument. Prints a summary as JSON. Refused (SETUP_ALREADY_COMPLETED, nothing\n"
           "changed) when the data root already holds a club. A demo club that an interrupted\n"
           "run left unfinished is finished by running the command again.\n";
}

std::vector<std::string> DemoCommand::options() const
{
    // Named as options although the usage text rules out a PIN argument: run passes the line to
    // refusePinOptions first and stops with the usage status when that answers true.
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
    auto progress = readDemoProgress(*club);
    if (!progress) {
        reportError(console, progress.error());
        return kCommandFailedStatus;
    }
    // Foreign data and a finished demo club get the same refusal. Only a blank or half-finished
    // club goes on.
    if (!progress->has_value() || (*progress)->complete()) {
        reportError(
            console,
            Error::of(ErrorCode::SETUP_ALREADY_COMPLETED,
                      "This data root already holds a club; the demo club is only set up on an "
                      "empty data root. Nothing was changed."));
        return kCommandFailedStatus;
    }
    // Read after the refusals, so that a data root which cannot take the demo asks for no PIN, and
    // before the first write, so that an unusable PIN changes nothing.
    auto pin = readPin(console, kCommand);
    if (!pin)
        return kUsageStatus;

    // Has to be noted before the progress is moved into finishDemoClub on the next line.
    const bool resumed = (*progress)->started();
    auto demo = finishDemoClub(*club, std::move(**progress), *pin);
    if (!demo) {
        reportError(console, demo.error());
        // What was stored so far is the beginning of the demo club, which the next run finishes.
        console.err << "Run quorvel-cli " << kCommand << " again to finish the demo club.\n";
        return kCommandFailedStatus;
    }
    // Goes to the error stream so that standard output carries nothing but the JSON summary.
    if (resumed)
        console.err << "quorvel-cli " << kCommand
                    << ": finished the demo club an earlier run had started; both users now have "
                       "this PIN.\n";
    Json courtNames = Json::array();
    for (const auto& court : demo->courts)
        courtNames.push_back(court.name);
    const Json summary{
        {"organisation", organisationJson(demo->organisation)},
        {"admin", userSummary(demo->admin)},
        {"operator", userSummary(demo->operatorUser)},
        {"courts", courtNames},
        {"players", demo->players},
        {"defaultTemplate", {{"id", demo->profile.id}, {"name", demo->profile.name}}}};
    console.out << summary.dump(2) << "\n";
    return kSuccessStatus;
}

} // namespace qv::cli
