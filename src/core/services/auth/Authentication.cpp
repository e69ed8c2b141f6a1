/*
 * Takes a sign-in attempt through checks that run from cheap to costly: PIN shape, user record,
 * stored verifier, active flag, remaining wait and, last, the slow hash. The first check that
 * fails ends the attempt. Only an attempt that reaches the hash changes the throttle, so a
 * malformed PIN or one sent during a wait neither adds a failure nor lengthens the wait.
 */
#include "services/auth/Authentication.h"

namespace qv::services {
namespace {

Error invalidPin()
{
    return Error::of(ErrorCode::INVALID_PIN);
}

} // namespace

// Without a shared throttle the reference binds to the object's own one, so authenticate needs no
// null check.
Authentication::Authentication(const ServiceEnvironment& environment,
                               const PinHasher& hasher,
                               PinAttemptThrottle* attempts)
    : m_environment(environment)
    , m_hasher(hasher)
    , m_throttle(attempts != nullptr ? *attempts : m_ownThrottle)
{}

Result<domain::User> Authentication::authenticate(std::string_view userId, std::string_view pin)
{
    if (!isWellFormedPin(pin))
        return invalidPin();

    auto user = m_environment.persistence.users.findById(userId);
    if (!user)
        return user.error();
    if (!user->has_value())
        return invalidPin();
    auto verifier = m_environment.persistence.pinCredentials.findByUserId(userId);
    if (!verifier)
        return verifier.error();
    if (!verifier->has_value())
        return invalidPin();

    if (!(*user)->active)
        return Error::of(ErrorCode::USER_INACTIVE, "Inactive Users cannot authenticate.");

    if (m_throttle.remainingWaitMs(userId, m_environment.monotonic.nowMs()) > 0)
        return invalidPin();
    if (!m_hasher.verify(pin, **verifier)) {
        // Measured after the slow check, so the wait runs from the moment the answer is given.
        m_throttle.recordFailure(userId, m_environment.monotonic.nowMs());
        return invalidPin();
    }
    m_throttle.recordSuccess(userId);
    return std::move(**user);
}

} // namespace qv::services
