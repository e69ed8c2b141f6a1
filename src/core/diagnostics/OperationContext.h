#pragma once

#include <optional>
#include <string>

namespace qv::platform {
class Crypto;
}

namespace qv::diagnostics {

// Identifiers that tie the log records of one operation together. A service creates one per
// operation; the storage layer adds the transaction id per transaction.
struct OperationContext
{
    std::optional<std::string> operationId;
    std::optional<std::string> parentOperationId;
    std::optional<std::string> transactionId;

    friend bool operator==(const OperationContext&, const OperationContext&) = default;
};

// A fresh operation with a random UUID as its id, nested under `parent` when one is given. A
// parent id that is not identifier text is left out, and when no random id can be had the
// operation simply has none: tracing must never stop the operation itself.
OperationContext createOperationContext(platform::Crypto& crypto,
                                        const OperationContext* parent = nullptr);

// The ids that travel with a request to the matching worker: the operation and its parent,
// each only when it is identifier text. Transaction ids stay in this process.
OperationContext operationIdsForWorker(const OperationContext& operation);

} // namespace qv::diagnostics
