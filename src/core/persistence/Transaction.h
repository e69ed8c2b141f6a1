#pragma once

#include "diagnostics/OperationContext.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace qv::persistence {

class TransactionManager;

enum class TransactionScope
{
    APPLICATION
};

// The identifiers a transaction is traced by.
struct TransactionDiagnostics
{
    std::string transactionId;
    // The caller's operation, when it supplied one.
    std::optional<std::string> operationId;
    std::optional<std::string> parentOperationId;

    friend bool operator==(const TransactionDiagnostics&, const TransactionDiagnostics&) = default;
};

// The handle of one open transaction. The transaction manager gives it to the transaction's
// callback, which passes it on to every repository call (and nested service) made inside the
// transaction. Repositories refuse to write with a handle whose transaction has ended, so a
// write can never land outside the transaction it was meant for. Copies share the same state.
class Transaction
{
public:
    [[nodiscard]] TransactionScope scope() const { return TransactionScope::APPLICATION; }
    [[nodiscard]] const TransactionDiagnostics& diagnostics() const { return m_state->diagnostics; }
    // The identifiers as they travel with storage requests and log records.
    [[nodiscard]] const diagnostics::OperationContext& operation() const
    {
        return m_state->operation;
    }
    // True from BEGIN until the transaction commits or rolls back.
    [[nodiscard]] bool isOpen() const { return m_state->open.load(); }

private:
    friend class TransactionManager;

    struct State
    {
        TransactionDiagnostics diagnostics;
        diagnostics::OperationContext operation;
        std::atomic<bool> open{true};
    };

    explicit Transaction(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {}

    std::shared_ptr<State> m_state;
};

} // namespace qv::persistence
