#pragma once

#include "diagnostics/LogLevel.h"
#include "diagnostics/OperationContext.h"
#include "domain/Event.h"
#include "domain/RuntimeCheckpoint.h"
#include "foundation/Json.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "persistence/TransactionManager.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

// The steps every command on an event shares. A command runs in one transaction: it loads its
// actor and checks the permission, checks the event, compares the revision the caller saw with
// the stored one, applies its change, and advances the revision by exactly one with a
// compare-and-set on the revision it read. A command that changes nothing leaves the revision.
namespace qv::runtime {

// STALE_REVISION "The Event revision has changed." with expectedRevision and actualRevision.
Error staleRevision(std::int64_t expectedRevision, std::int64_t actualRevision);

// The event's stored revision when it is the one the caller saw, else STALE_REVISION.
Result<std::int64_t> requireRevision(const services::ServiceEnvironment& environment,
                                     std::string_view eventId,
                                     std::int64_t expectedRevision,
                                     const persistence::Transaction& transaction);

// Advances the revision from the one read; answers the new one. A revision that moved in the
// meantime fails the transaction with "Event revision did not match persisted state.".
Result<std::int64_t> advanceRevision(const services::ServiceEnvironment& environment,
                                     std::string_view eventId,
                                     std::int64_t readRevision,
                                     const persistence::Transaction& transaction);

Result<std::optional<domain::Event>> findEvent(const services::ServiceEnvironment& environment,
                                               std::string_view eventId,
                                               const persistence::Transaction& transaction);

// The event when it exists and is RUNNING, else EVENT_NOT_RUNNING with the command's message.
Result<domain::Event> requireRunningEvent(const services::ServiceEnvironment& environment,
                                          std::string_view eventId,
                                          const persistence::Transaction& transaction,
                                          std::string_view notRunningMessage);

// Advances the event's revision from the one read and stores the runtime under it (updated
// now); answers the new revision. A runtime its own reader would refuse is INVALID_RUNTIME_STATE.
Result<std::int64_t> storeAtNextRevision(const services::ServiceEnvironment& environment,
                                         std::string_view eventId,
                                         std::int64_t readRevision,
                                         domain::RuntimeCheckpoint runtime,
                                         const persistence::Transaction& transaction);

// A fault (storage, or setup the command cannot do without) is logged at ERROR; a refusal at
// WARN.
diagnostics::LogLevel failureLevel(const Error& error);

class HeldBackLog;

// A service command run as one step of a caller's command: inside the caller's transaction,
// with its log records held back until the caller's outcome is known.
struct NestedStep
{
    const persistence::Transaction& transaction;
    HeldBackLog& log;
};

// Runs `body` in the nested step's transaction when there is one, else in a transaction of its
// own.
template <typename Body>
auto runCommandBody(persistence::TransactionManager& transactions,
                    const NestedStep* nested,
                    Body&& body,
                    const diagnostics::OperationContext& operation)
    -> std::invoke_result_t<Body&, const persistence::Transaction&>
{
    if (nested)
        return body(nested->transaction);
    return transactions.run(std::forward<Body>(body), operation);
}

// The log of one command: its operation, category and duration. With a held-back log its
// records wait there for the outcome of the command it is a step of.
class CommandLog
{
public:
    CommandLog(const services::ServiceEnvironment& environment,
               std::string category,
               const diagnostics::OperationContext* parent = nullptr,
               HeldBackLog* heldBack = nullptr);

    void log(diagnostics::LogLevel level, std::string event, Json context) const;
    // Logs `event` for a failed command with its reason code and duration, at failureLevel.
    void failed(std::string event, const Error& error, Json context) const;
    [[nodiscard]] std::int64_t durationMs() const;
    [[nodiscard]] const diagnostics::OperationContext& operation() const { return m_operation; }

private:
    const services::ServiceEnvironment& m_environment;
    std::string m_category;
    HeldBackLog* m_heldBack;
    diagnostics::OperationContext m_operation;
    std::int64_t m_startedAt;
};

} // namespace qv::runtime
