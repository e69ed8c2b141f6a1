#pragma once

#include "diagnostics/OperationContext.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/EventCommand.h"
#include "runtime/EventState.h"
#include "runtime/HeldBackLog.h"
#include "runtime/editing/EditingGuard.h"
#include "runtime/editing/ProposalEditing.h"
#include "services/ServiceEnvironment.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

// What a command adds to its outcome's log record.
struct EditingFacts
{
    // Players of the assignments the command changed (at most 16).
    std::vector<std::string> playerIds;
    std::vector<std::string> warningCodes;
    std::optional<std::string> startChoice;
};

// The envelope every editing command runs in: the request logged, one transaction behind the
// session guard, the nested services' log records held back until the outcome is known, and
// the outcome logged (or the failure, with its reason).
class EditingEnvelope
{
public:
    EditingEnvelope(const services::ServiceEnvironment& environment,
                    const EventControlCheck& window,
                    const ProposalEditingRequest& request,
                    const std::string* sessionId,
                    std::string action);

    // Inside the transaction: what the body works with.
    struct Step
    {
        EditingEnvelope& envelope;
        const persistence::Transaction& transaction;
        // The event as the guard read it at the start of the command.
        EventState state;

        // The guard again, before a nested service's storage step.
        Result<EventState> guard() const;
        // After a nested service's step: "Event control was lost during the command.".
        Result<void> stillInControl() const;
        // A nested service's failure, unless control went meanwhile: a nested service may
        // notice the loss as a refusal of its own.
        Error nestedFailure(const Error& error) const;
        // The nested services share this transaction and hold their records back with ours.
        [[nodiscard]] NestedStep nested() const { return {transaction, envelope.m_held}; }
        // Stores the pending proposal again against the expected revision, advances the
        // revision and stores the runtime under the new one; answers the runtime as stored.
        Result<domain::RuntimeCheckpoint> storeRuntime(domain::RuntimeCheckpoint runtime) const;
    };

    using Body = std::function<Result<ProposalEditingResult>(Step&)>;

    // Runs the body in one transaction; "Event control was lost before commit." when control
    // went while it ran.
    Result<ProposalEditingResult> run(const Body& body);

    // For a command that runs its own transactions (rebuild): the outcome of the command,
    // logged and with the held-back records written or dropped.
    Result<ProposalEditingResult> finish(Result<ProposalEditingResult> outcome);

    [[nodiscard]] const services::ServiceEnvironment& environment() const { return m_environment; }
    [[nodiscard]] const RequestControl& control() const { return m_control; }
    [[nodiscard]] const diagnostics::OperationContext& operation() const
    {
        return m_log.operation();
    }
    [[nodiscard]] HeldBackLog& held() { return m_held; }
    [[nodiscard]] EditingFacts& facts() { return m_facts; }
    // The night before the command, for the outcome's record; set by the first guard.
    void noteBefore(const EventState& state);

private:
    void logOutcome(const ProposalEditingResult& result);
    Json baseContext() const;

    const services::ServiceEnvironment& m_environment;
    const ProposalEditingRequest& m_request;
    const std::string* m_sessionId;
    std::string m_action;
    RequestControl m_control;
    CommandLog m_log;
    HeldBackLog m_held;
    EditingFacts m_facts;
    std::optional<domain::RuntimeCheckpoint> m_before;
    std::optional<std::string> m_proposalId;
};

} // namespace qv::runtime
