/*
 * Creates and filters the ids that link the log records of nested operations. Each id goes through
 * the same identifier test, and one that fails it becomes absent instead of an error.
 */
#include "OperationContext.h"

#include "LogRecord.h"
#include "platform/Crypto.h"

namespace qv::diagnostics {

namespace {

std::optional<std::string> validOrNone(const std::optional<std::string>& id)
{
    if (id && isIdentifierText(*id))
        return id;
    return std::nullopt;
}

} // namespace

OperationContext createOperationContext(platform::Crypto& crypto, const OperationContext* parent)
{
    OperationContext operation;
    try {
        auto uuid = crypto.randomUuid();
        if (uuid && isIdentifierText(*uuid))
            operation.operationId = std::move(uuid).value();
        // Only the parent's own id is taken, so a grandparent's id does not carry over.
        if (parent)
            operation.parentOperationId = validOrNone(parent->operationId);
    } catch (...) {
        // An operation without ids is still an operation.
    }
    return operation;
}

OperationContext operationIdsForWorker(const OperationContext& operation)
{
    return {validOrNone(operation.operationId), validOrNone(operation.parentOperationId), {}};
}

} // namespace qv::diagnostics
