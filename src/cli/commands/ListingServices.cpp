/*
 * Gives the listing commands one shared frame: runListing checks the words, opens the storage,
 * builds the services over it, and leaves only the query to the `list` callback.
 */
#include "commands/ListingServices.h"

#include "commands/StorageCommand.h"

#include <ostream>

namespace qv::cli {

// The clocks and the crypto are declared before m_persistence and m_environment in the class, so
// they are constructed before being handed over here. Moving them below would pass on objects not
// yet constructed.
ListingServices::ListingServices(persistence::SqlExecutor& database)
    : m_persistence(
        {database, diagnostics::NullLogger::instance(), m_clock, m_monotonic, &m_crypto})
    , m_environment{
          m_persistence, m_clock, m_monotonic, m_crypto, diagnostics::NullLogger::instance()}
{}

int runListing(const CommandLine& line,
               Console& console,
               std::string_view command,
               const std::function<Result<Json>(ListingServices&)>& list)
{
    const auto& words = line.positional();
    if (words.size() != 1 || words.front() != "list") {
        console.err << "Usage: quorvel-cli " << command << " list\n";
        return 2;
    }
    auto opened = openClubStorage(console);
    if (!opened)
        return kStorageUnavailableStatus;
    ListingServices services(opened->storage->client());
    auto listing = list(services);
    if (!listing) {
        console.err << listing.error().codeName() << ": " << listing.error().message << "\n";
        return 1;
    }
    // Club data is printed as stored; text that is not valid UTF-8 is replaced, not fatal.
    console.out << listing->dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    return 0;
}

} // namespace qv::cli
