/*
 * Ties the open club storage to one object: open() returns null when the storage cannot be opened,
 * and otherwise the destructor closes it.
 */
#include "ClubServices.h"

#include <ostream>

namespace qv::cli {

std::unique_ptr<ClubServices> ClubServices::open(Console& console)
{
    auto opened = openClubStorage(console);
    if (!opened)
        return nullptr;
    return std::unique_ptr<ClubServices>(new ClubServices(std::move(*opened)));
}

// Members are built in the order the header declares them, so storage, clocks and crypto must stay
// declared before the persistence, environment and hasher that take them.
ClubServices::ClubServices(OpenedStorage storage)
    : m_storage(std::move(storage))
    , m_persistence({m_storage.storage->client(),
                     diagnostics::NullLogger::instance(),
                     m_clock,
                     m_monotonic,
                     &m_crypto})
    , m_environment{m_persistence,
                    m_clock,
                    m_monotonic,
                    m_crypto,
                    diagnostics::NullLogger::instance()}
    , m_pinHasher(m_crypto)
{}

ClubServices::~ClubServices()
{
    [[maybe_unused]] auto closed = m_storage.storage->close();
}

// Two layers are unwrapped: a failed read passes its own error on, while a successful read without
// an id becomes SETUP_REQUIRED.
Result<std::string> ClubServices::ownerOrganisationId()
{
    auto ownerId = m_persistence.organisations.getOwnerOrganisationId();
    if (!ownerId)
        return ownerId.error();
    if (!ownerId->has_value())
        return Error::of(ErrorCode::SETUP_REQUIRED);
    return std::move(**ownerId);
}

void reportError(Console& console, const Error& error)
{
    console.err << error.codeName() << ": " << error.message << "\n";
}

} // namespace qv::cli
