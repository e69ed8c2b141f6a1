/*
 * Lists the event templates of the owner organisation as JSON. run passes the command line, the
 * console and a callback to runListing; the callback looks up the owner first, because templates
 * are listed per organisation, and then turns each template into one object. Store errors are
 * returned to runListing and not printed here.
 */
#include "commands/TemplatesCommand.h"

#include "commands/ListingServices.h"

namespace qv::cli {

std::string TemplatesCommand::usage() const
{
    return "Usage: quorvel-cli templates list\n\n"
           "Prints the owner organisation's event templates, ordered by name, as a JSON array of\n"
           "{id, organisationId, name, active, isDefault, eventType, timing, defaultCourtIds,\n"
           "defaultFeeMinor, matchingPolicy}; timing holds the four durations in seconds and\n"
           "autoStartNextRound. Prints [] before setup.\n";
}

int TemplatesCommand::run(const CommandLine& line, Console& console)
{
    return runListing(line, console, name(), [](ListingServices& services) -> Result<Json> {
        auto& store = services.persistence();
        auto ownerId = store.organisations.getOwnerOrganisationId();
        if (!ownerId)
            return ownerId.error();
        Json listing = Json::array();
        // The result holds an optional id: the lookup can succeed and still find no owner, which
        // gives an empty array and not an error. Hence the double dereference below, first of the
        // result and then of the optional.
        if (!ownerId->has_value())
            return listing;
        auto templates = store.clubEventProfiles.listByOrganisation(**ownerId);
        if (!templates)
            return templates.error();
        for (const auto& profile : *templates) {
            const auto& timing = profile.timing;
            // The keys are repeated in the usage text, so a change here needs one there. Enum
            // values are written by name, and the timing fields are grouped in an object of their
            // own.
            listing.push_back(
                {{"id", profile.id},
                 {"organisationId", profile.organisationId},
                 {"name", profile.name},
                 {"active", profile.active},
                 {"isDefault", profile.isDefault},
                 {"eventType", domain::enumName(profile.eventType)},
                 {"timing",
                  {{"playingDurationSeconds", timing.playingDurationSeconds},
                   {"changeoverDurationSeconds", timing.changeoverDurationSeconds},
                   {"nextRoundPreparationLeadSeconds", timing.nextRoundPreparationLeadSeconds},
                   {"upcomingRoundLockLeadSeconds", timing.upcomingRoundLockLeadSeconds},
                   {"autoStartNextRound", timing.autoStartNextRound}}},
                 {"defaultCourtIds", profile.defaultCourtIds},
                 {"defaultFeeMinor", profile.defaultFeeMinor},
                 {"matchingPolicy", domain::enumName(profile.matchingPolicy)}});
        }
        return listing;
    });
}

} // namespace qv::cli
