/*
 * Passes the shared listing helper a callback that fetches the courts and turns them into a JSON
 * array.
 */
#include "commands/CourtsCommand.h"

#include "commands/ListingServices.h"
#include "services/administration/CourtAdministration.h"

namespace qv::cli {

std::string CourtsCommand::usage() const
{
    return "Usage: quorvel-cli courts list\n\n"
           "Prints every court, active or not, in creation order as a JSON array of\n"
           "{id, name, active}.\n";
}

int CourtsCommand::run(const CommandLine& line, Console& console)
{
    return runListing(line, console, name(), [](ListingServices& services) -> Result<Json> {
        auto courts = services::CourtAdministration(services.environment()).listCourts();
        // A failed query is passed on as an error, so it cannot be mistaken for a club without
        // courts, which gives an empty array.
        if (!courts)
            return courts.error();
        Json listing = Json::array();
        for (const auto& court : *courts)
            listing.push_back({{"id", court.id}, {"name", court.name}, {"active", court.active}});
        return listing;
    });
}

} // namespace qv::cli
