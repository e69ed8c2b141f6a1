/*
 * Creates the club and its first Admin from the command line and a PIN on standard input.
 * readInput() fills a SetupInput from the options, run() adds the PIN and gives the whole to
 * FirstRunSetup, and the resulting organisation is printed as JSON. Storage is opened last, once
 * the options and the PIN have been accepted, so a usage error leaves it unopened.
 */
#include "commands/SetupCommand.h"

#include "ClubJson.h"
#include "ClubServices.h"
#include "PinInput.h"
#include "services/auth/FirstRunSetup.h"

#include <limits>
#include <ostream>

namespace qv::cli {
namespace {

constexpr std::string_view kCommand = "setup";

// Whole cents as digits only; any other text becomes -1, which setup refuses with its own
// message (as the setup form does with amounts it cannot read).
std::int64_t feeCents(const std::string& text)
{
    if (text.empty())
        return -1;
    std::int64_t cents = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        // Checked before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 gives exactly the largest 64-bit value and is accepted,
        // while 8 returns -1.
        if (cents > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
            return -1;
        cents = cents * 10 + (c - '0');
    }
    return cents;
}

// Makes an option given as empty text count the same as one left out.
std::optional<std::string> nonEmpty(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

// Returns false so that readInput() can print the message and fail in one statement.
bool usageError(Console& console, const std::string& message)
{
    console.err << "quorvel-cli " << kCommand << ": " << message << "\n";
    return false;
}

// The input from the command line, or false after telling the user what is wrong.
bool readInput(const CommandLine& line, Console& console, services::SetupInput& input)
{
    if (!line.positional().empty())
        return usageError(console, "unexpected argument \"" + line.positional().front() + "\"");
    // The unchecked dereferences of these four values below rely on this loop having run first.
    for (const char* required : {"organisation", "sport", "admin-first", "admin-last"}) {
        if (!line.has(required))
            return usageError(console, std::string("--") + required + " is required");
    }
    input.name = *line.value("organisation");

    const auto sport = domain::enumFromName<domain::Sport>(*line.value("sport"));
    if (!sport)
        return usageError(console, "--sport must be BADMINTON or TENNIS");
    input.sport = *sport;

    // Without the option the fee keeps the default of SetupInput; a fee that cannot be read is
    // passed on as -1 and does not stop here.
    if (const auto fee = line.value("fee-cents"))
        input.defaultEventFeeMinor = feeCents(*fee);

    input.admin.firstName = *line.value("admin-first");
    input.admin.lastName = *line.value("admin-last");
    input.admin.email = nonEmpty(line.value("admin-email"));
    input.admin.phone = nonEmpty(line.value("admin-phone"));
    // An empty gender skips the parsing and keeps the default, where any other unknown text is an
    // error.
    if (const auto gender = nonEmpty(line.value("admin-gender"))) {
        const auto parsed = domain::enumFromName<domain::Gender>(*gender);
        if (!parsed)
            return usageError(console, "--admin-gender must be FEMALE, MALE, OTHER or UNSPECIFIED");
        input.admin.gender = *parsed;
    }
    return true;
}

} // namespace

std::string SetupCommand::usage() const
{
    return "Usage: quorvel-cli setup --organisation NAME --sport BADMINTON|TENNIS\n"
           "                        [--fee-cents N] --admin-first NAME --admin-last NAME\n"
           "                        [--admin-email EMAIL] [--admin-phone PHONE]\n"
           "                        [--admin-gender FEMALE|MALE|OTHER|UNSPECIFIED] < pin\n\n"
           "First-run setup: creates the owner organisation and its first Admin. The Admin's\n"
           "4-digit PIN is read from the first line of standard input, never from an argument.\n"
           "--fee-cents is the default event fee in whole cents. Prints the organisation as\n"
           "JSON. Refused once setup has been completed (SETUP_ALREADY_COMPLETED).\n";
}

// The two PIN spellings are listed here but not in valueOptions(); run() passes the line to
// refusePinOptions before it reads anything else.
std::vector<std::string> SetupCommand::options() const
{
    return {"pin", "admin-pin"};
}

std::vector<std::string> SetupCommand::valueOptions() const
{
    return {"organisation",
            "sport",
            "fee-cents",
            "admin-first",
            "admin-last",
            "admin-email",
            "admin-phone",
            "admin-gender"};
}

int SetupCommand::run(const CommandLine& line, Console& console)
{
    if (refusePinOptions(line, console, kCommand))
        return kUsageStatus;
    services::SetupInput input;
    if (!readInput(line, console, input))
        return kUsageStatus;
    // Read only after the options have passed, so nobody types a PIN for a command line that is
    // refused anyway.
    auto pin = readPin(console, kCommand);
    if (!pin)
        return kUsageStatus;
    input.admin.pin = std::move(*pin);

    auto club = ClubServices::open(console);
    if (!club)
        return kStorageUnavailableStatus;
    services::FirstRunSetup setup(club->environment(), club->pinHasher());
    auto organisation = setup.setup(input);
    if (!organisation) {
        reportError(console, organisation.error());
        return kCommandFailedStatus;
    }
    console.out << organisationJson(*organisation).dump(2) << "\n";
    return kSuccessStatus;
}

} // namespace qv::cli
