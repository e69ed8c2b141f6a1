/*
 * Prints the club's players as a JSON array by handing runListing a callback that asks
 * PlayerAdministration for the list and turns each player into an object, or passes the listing
 * error back.
 */
#include "commands/PlayersCommand.h"

#include "commands/ListingServices.h"
#include "domain/SkillLevel.h"
#include "services/administration/PlayerAdministration.h"

namespace qv::cli {

std::string PlayersCommand::usage() const
{
    return "Usage: quorvel-cli players list\n\n"
           "Prints every club player, active or not, in creation order as a JSON array of\n"
           "{id, firstName, lastName, skillLevel, skillBand, gender, active}.\n";
}

int PlayersCommand::run(const CommandLine& line, Console& console)
{
    return runListing(line, console, name(), [](ListingServices& services) -> Result<Json> {
        auto players = services::PlayerAdministration(services.environment()).listPlayers();
        if (!players)
            return players.error();
        // Starts as an explicit array because a default Json is null: a club without players then
        // gives [] and not null.
        Json listing = Json::array();
        for (const auto& player : *players) {
            // Every inner pair starts with a string, so the braces build a JSON object and not a
            // nested array.
            listing.push_back(
                {{"id", player.id},
                 {"firstName", player.firstName},
                 {"lastName", player.lastName},
                 {"skillLevel", player.skillLevel},
                 {"skillBand", domain::enumName(domain::skillBand(player.skillLevel))},
                 {"gender", domain::enumName(player.gender)},
                 {"active", player.active}});
        }
        return listing;
    });
}

} // namespace qv::cli
