/*
 * Shared steps for commands that change an event under optimistic revision checks. A command first
 * compares the caller's expected revision with the stored one, makes its changes, then advances
 * the revision, all with the same transaction. CommandLog accompanies the command from start to
 * end, timing it and writing its entries under one operation, either straight to the logger or
 * into a held-back log.
 */
#include "EventCommand.h"

#include "runtime/HeldBackLog.h"

namespace qv::runtime {

Error staleRevision(std::int64_t expectedRevision, std::int64_t actualRevision)
{
    return Error::of(
        ErrorCode::STALE_REVISION,
        "The Event revision has changed.",
        Json{{"expectedRevision", expectedRevision}, {"actualRevision", actualRevision}});
}

Result<std::int64_t> requireRevision(const services::ServiceEnvironment& environment,
                                     std::string_view eventId,
                                     std::int64_t expectedRevision,
                                     const persistence::Transaction& transaction)
{
    auto revision = environment.persistence.events.getRevision(eventId, transaction);
    if (!revision)
        return revision;
    // Any difference is refused, also an expected revision higher than the stored one. With 5
    // expected and 6 stored, the error details carry both numbers so the caller can see how far
    // its view is off.
    if (*revision != expectedRevision)
        return staleRevision(expectedRevision, *revision);
    return revision;
}

Result<std::int64_t> advanceRevision(const services::ServiceEnvironment& environment,
                                     std::string_view eventId,
                                     std::int64_t readRevision,
                                     const persistence::Transaction& transaction)
{
    return environment.persistence.events.incrementRevision(eventId, readRevision, transaction);
}

Result<std::int64_t> storeAtNextRevision(const services::ServiceEnvironment& environment,
                                         std::string_view eventId,
                                         std::int64_t readRevision,
                                         domain::RuntimeCheckpoint runtime,
                                         const persistence::Transaction& transaction)
{
    // The revision is advanced first because the checkpoint must carry the new number. The
    // checkpoint is a by-value parameter, so the caller's own object does not receive the new
    // revision or time.
    auto next = advanceRevision(environment, eventId, readRevision, transaction);
    if (!next)
        return next.error();
    runtime.revision = *next;
    runtime.updatedAt = environment.now();
    // Checked after stamping, so the values examined are exactly those saved. A failed check is
    // reported as INVALID_RUNTIME_STATE whatever its own code was, keeping only the message.
    if (auto checked = domain::checkStoredRuntimeCheckpoint(runtime); !checked)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, checked.error().message);
    if (auto saved = environment.persistence.runtimeCheckpoints.save(runtime, transaction); !saved)
        return saved.error();
    return *next;
}

Result<std::optional<domain::Event>> findEvent(const services::ServiceEnvironment& environment,
                                               std::string_view eventId,
                                               const persistence::Transaction& transaction)
{
    return environment.persistence.events.findById(eventId, transaction);
}

Result<domain::Event> requireRunningEvent(const services::ServiceEnvironment& environment,
                                          std::string_view eventId,
                                          const persistence::Transaction& transaction,
                                          std::string_view notRunningMessage)
{
    auto event = findEvent(environment, eventId, transaction);
    if (!event)
        return event.error();
    // A missing event and one that is not running give the same error, so callers that must tell
    // them apart need findEvent.
    if (!event->has_value() || (*event)->status != domain::EventStatus::RUNNING)
        return Error::of(ErrorCode::EVENT_NOT_RUNNING, std::string(notRunningMessage));
    return std::move(**event);
}

diagnostics::LogLevel failureLevel(const Error& error)
{
    // These codes point to a fault in storage, setup or the program and are logged as ERROR.
    // Everything else, such as STALE_REVISION, is a refused request and only a warning.
    const bool fault = error.code == ErrorCode::PERSISTENCE_ERROR
                       || error.code == ErrorCode::STORAGE_FAILURE
                       || error.code == ErrorCode::UNEXPECTED_FAILURE
                       || error.code == ErrorCode::PAYMENT_AMOUNT_NOT_CONFIGURED
                       || error.code == ErrorCode::REPRESENTATION_UNAVAILABLE;
    return fault ? diagnostics::LogLevel::ERROR : diagnostics::LogLevel::WARN;
}

// The clock starts here, so the object should be created before the command's work begins. The
// environment and the held-back log are kept by reference and pointer, not owned, and must outlive
// this object.
CommandLog::CommandLog(const services::ServiceEnvironment& environment,
                       std::string category,
                       const diagnostics::OperationContext* parent,
                       HeldBackLog* heldBack)
    : m_environment(environment)
    , m_category(std::move(category))
    , m_heldBack(heldBack)
    , m_operation(environment.newOperation(parent))
    , m_startedAt(environment.monotonic.nowMs())
{}

void CommandLog::log(diagnostics::LogLevel level, std::string event, Json context) const
{
    // With a held-back log the entry goes there and nothing reaches the logger from this call.
    if (m_heldBack) {
        m_heldBack->add(level, m_category, std::move(event), std::move(context), m_operation);
        return;
    }
    m_environment.logger.log(diagnostics::LogRequest{
        level, m_category, std::move(event), m_operation, [context = std::move(context)] {
            return context;
        }});
}

void CommandLog::failed(std::string event, const Error& error, Json context) const
{
    // Added to this method's own copy of the context, so the caller can reuse its object; existing
    // entries under these two keys are overwritten.
    context["reasonCode"] = services::reasonCodeOf(error);
    context["durationMs"] = durationMs();
    log(failureLevel(error), std::move(event), std::move(context));
}

std::int64_t CommandLog::durationMs() const
{
    return m_environment.elapsedSince(m_startedAt);
}

} // namespace qv::runtime
