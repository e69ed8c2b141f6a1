#pragma once

#include "domain/User.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"
#include "services/auth/PinAttemptThrottle.h"
#include "services/auth/PinHasher.h"

#include <string_view>

namespace qv::services {

// Checks a user's PIN. A wrong user, a user without a PIN and a wrong PIN all fail alike with
// INVALID_PIN "The supplied PIN is invalid.", so the caller learns nothing about which it was.
// Repeated wrong PINs for one user are slowed down (PinAttemptThrottle): while the user must
// wait, an attempt fails the same way without the PIN being checked at all.
class Authentication
{
public:
    // `attempts` keeps the wrong-PIN counts; the window passes its own so that rebuilding the
    // services (Reload, "Retry startup") does not wipe a user's wait. Without one the counts
    // last as long as this object.
    Authentication(const ServiceEnvironment& environment,
                   const PinHasher& hasher,
                   PinAttemptThrottle* attempts = nullptr);

    // In this order: the PIN is not four ASCII digits (INVALID_PIN, before any user is read);
    // no such user or no PIN set (INVALID_PIN); the user is inactive (USER_INACTIVE "Inactive
    // Users cannot authenticate."); the user must still wait after wrong PINs (INVALID_PIN);
    // the PIN does not match (INVALID_PIN). Otherwise the user.
    Result<domain::User> authenticate(std::string_view userId, std::string_view pin);

    [[nodiscard]] const PinAttemptThrottle& throttle() const { return m_throttle; }

private:
    ServiceEnvironment m_environment;
    const PinHasher& m_hasher;
    PinAttemptThrottle m_ownThrottle;
    PinAttemptThrottle& m_throttle;
};

} // namespace qv::services
