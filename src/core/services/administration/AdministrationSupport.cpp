/*
 * Lets the administration services check an event's revision before they change it, and write log
 * records at a level that fits the error. The check reads through the caller's transaction and
 * hands back the number it found, which the services then pass to the revision increment.
 */
#include "AdministrationSupport.h"

#include <string>

namespace qv::services::administration {

Result<std::int64_t> requireRevision(const ServiceEnvironment& environment,
                                     std::string_view eventId,
                                     std::int64_t expectedRevision,
                                     const persistence::Transaction& transaction)
{
    auto actual = environment.persistence.events.getRevision(eventId, transaction);
    if (!actual)
        return actual.error();
    // Any difference is refused, a lower stored number as well: expected 4 against stored 5 gives
    // STALE_REVISION with both numbers for the caller.
    if (*actual != expectedRevision) {
        return Error::of(ErrorCode::STALE_REVISION,
                         "The Event revision has changed.",
                         Json{{"expectedRevision", expectedRevision}, {"actualRevision", *actual}});
    }
    return *actual;
}

void logRecord(const ServiceEnvironment& environment,
               diagnostics::LogLevel level,
               std::string_view category,
               std::string_view event,
               const diagnostics::OperationContext& operation,
               Json context)
{
    // The views are copied into strings, so the record has its own text.
    environment.logger.log({level,
                            std::string(category),
                            std::string(event),
                            operation,
                            [context = std::move(context)] { return context; }});
}

diagnostics::LogLevel failureLevel(const Error& error)
{
    return error.code == ErrorCode::PERSISTENCE_ERROR ? diagnostics::LogLevel::ERROR
                                                      : diagnostics::LogLevel::WARN;
}

} // namespace qv::services::administration
