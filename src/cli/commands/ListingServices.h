#pragma once

#include "Command.h"
#include "diagnostics/Logger.h"
#include "foundation/Json.h"
#include "foundation/Result.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "services/ServiceEnvironment.h"

#include <functional>
#include <string_view>

namespace qv::cli {

// The services the read-only listing commands (players, courts, templates) read through, over
// the opened club database. Nothing is logged: the commands only read.
class ListingServices
{
public:
    explicit ListingServices(persistence::SqlExecutor& database);
    ListingServices(const ListingServices&) = delete;
    ListingServices& operator=(const ListingServices&) = delete;

    [[nodiscard]] persistence::PersistenceBundle& persistence() { return m_persistence; }
    [[nodiscard]] const services::ServiceEnvironment& environment() const { return m_environment; }

private:
    platform::SystemClock m_clock;
    platform::SteadyClock m_monotonic;
    platform::OpenSslCrypto m_crypto;
    persistence::PersistenceBundle m_persistence;
    services::ServiceEnvironment m_environment;
};

// Runs "<command> list": refuses any other word (exit 2), opens the club data, builds the
// listing with `list` and prints it as a JSON array.
int runListing(const CommandLine& line,
               Console& console,
               std::string_view command,
               const std::function<Result<Json>(ListingServices&)>& list);

} // namespace qv::cli
