#pragma once

#include "diagnostics/LogLevel.h"
#include "diagnostics/OperationContext.h"
#include "foundation/Json.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <string_view>

// Small pieces the administration services share; not part of their interface.
namespace qv::services::administration {

// The stored revision of an event, or STALE_REVISION "The Event revision has changed." with
// expectedRevision and actualRevision when it is not the one the caller saw.
Result<std::int64_t> requireRevision(const ServiceEnvironment& environment,
                                     std::string_view eventId,
                                     std::int64_t expectedRevision,
                                     const persistence::Transaction& transaction);

// Logs one catalogued record with an already built context.
void logRecord(const ServiceEnvironment& environment,
               diagnostics::LogLevel level,
               std::string_view category,
               std::string_view event,
               const diagnostics::OperationContext& operation,
               Json context);

// A storage fault is logged at ERROR; any other refusal at WARN.
diagnostics::LogLevel failureLevel(const Error& error);

} // namespace qv::services::administration
