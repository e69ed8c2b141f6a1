/*
 * Gives services their ids, operation contexts and elapsed times, and settles who is acting before
 * a command runs. authorizeActor builds on loadActor, and both hand failures back as a Result for
 * the caller to pass on.
 */
#include "ServiceEnvironment.h"

namespace qv::services {

Result<std::string> ServiceEnvironment::newId() const
{
    return crypto.randomUuid();
}

diagnostics::OperationContext
ServiceEnvironment::newOperation(const diagnostics::OperationContext* parent) const
{
    return diagnostics::createOperationContext(crypto, parent);
}

std::int64_t ServiceEnvironment::elapsedSince(std::int64_t startedAt) const
{
    // A start later than the current reading gives a negative difference, reported as 0: started
    // at 500 and read at 480 yields 0, not -20.
    const std::int64_t elapsed = monotonic.nowMs() - startedAt;
    return elapsed < 0 ? 0 : elapsed;
}

Result<domain::User> loadActor(const ServiceEnvironment& environment,
                               std::string_view actorUserId,
                               const persistence::ReadContext& context)
{
    auto user = environment.persistence.users.findById(actorUserId, context);
    if (!user)
        return user.error();
    // The read has two layers: an error above means the lookup failed, while an empty optional
    // here means it succeeded and found no user.
    if (!user->has_value())
        return Error::of(ErrorCode::AUTHENTICATION_REQUIRED);
    return std::move(**user);
}

Result<domain::User> authorizeActor(const ServiceEnvironment& environment,
                                    std::string_view actorUserId,
                                    domain::Permission permission,
                                    const persistence::ReadContext& context)
{
    auto actor = loadActor(environment, actorUserId, context);
    if (!actor)
        return actor;
    // Loading comes first, so an unknown id ends in AUTHENTICATION_REQUIRED before any permission
    // is looked at.
    if (auto allowed = domain::authorize(*actor, permission); !allowed)
        return allowed.error();
    return actor;
}

std::string reasonCodeOf(const Error& error)
{
    return diagnostics::reasonCodeOr(error.codeName(), "UNEXPECTED_FAILURE");
}

} // namespace qv::services
