#pragma once

#include "diagnostics/Logger.h"
#include "diagnostics/OperationContext.h"
#include "domain/Permission.h"
#include "domain/User.h"
#include "foundation/Result.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::services {

// What every application service of one window works with. Services are plain synchronous
// classes on the window's service thread; they check the actor's permission, run their reads
// and writes in one transaction of the transaction manager, and answer a Result. They never
// throw across their boundary.
struct ServiceEnvironment
{
    persistence::PersistenceBundle& persistence;
    const platform::Clock& clock;
    const platform::MonotonicClock& monotonic;
    platform::Crypto& crypto;
    diagnostics::Logger& logger;

    [[nodiscard]] std::int64_t now() const { return clock.nowMs(); }
    // A new record identifier: a random version-4 UUID.
    [[nodiscard]] Result<std::string> newId() const;
    // A fresh operation context for one command (optionally nested in a parent operation).
    [[nodiscard]] diagnostics::OperationContext
    newOperation(const diagnostics::OperationContext* parent = nullptr) const;
    // Milliseconds since `startedAt` on the monotonic clock (0 when the clock misbehaves).
    [[nodiscard]] std::int64_t elapsedSince(std::int64_t startedAt) const;
};

// Loads the acting user: AUTHENTICATION_REQUIRED "An authenticated User is required." when no
// user has that id.
Result<domain::User> loadActor(const ServiceEnvironment& environment,
                               std::string_view actorUserId,
                               const persistence::ReadContext& context = {});

// Loads the acting user and checks the permission: USER_INACTIVE for an inactive user,
// UNAUTHORIZED when the role lacks the permission.
Result<domain::User> authorizeActor(const ServiceEnvironment& environment,
                                    std::string_view actorUserId,
                                    domain::Permission permission,
                                    const persistence::ReadContext& context = {});

// The reason code a log record may carry for an error: its code when it is one of the
// system's codes, else UNEXPECTED_FAILURE.
std::string reasonCodeOf(const Error& error);

} // namespace qv::services
