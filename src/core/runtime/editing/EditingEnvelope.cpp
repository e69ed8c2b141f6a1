/*
 * Runs one editing command inside a transaction and logs how it went. The constructor logs the
 * request. run() then guards the session, notes the state before the command, calls the body with
 * a Step and checks control once more before the transaction ends. finish() works on the outcome
 * afterwards: it commits or discards what m_held keeps and writes the failure or success record.
 * The Step methods give the body its guard, control check and storing under the same transaction.
 */
#include "EditingEnvelope.h"

#include "runtime/ControlGuards.h"

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;

constexpr const char* kStorageFault =
    "The editing command could not be saved. The previous draft is preserved.";

Error controlLost(std::string message)
{
    return Error::of(ErrorCode::NOT_EVENT_CONTROLLER, std::move(message));
}

// The record a successful command is logged as; nothing for a begin that found its session.
std::optional<std::string> outcomeEvent(std::string_view action,
                                        const ProposalEditingResult& result)
{
    if (action == "beginProposalEditing")
        return result.changed ? std::optional<std::string>("proposal.editing_entered")
                              : std::nullopt;
    if (action == "rebuildProposalEditing")
        return "proposal.editing_rebuilt";
    // An approval has two possible records, because it can end with the start choice still open.
    if (action == "approveProposalEditing")
        return result.status == EditingCommandStatus::AWAITING_START_CHOICE
                   ? "proposal.start_choice_required"
                   : "proposal.editing_approved";
    if (action == "resolveProposalStartChoice")
        return "proposal.start_choice_resolved";
    // Any action not named above is logged as an adjustment, so a new kind of command needs its
    // own branch if it should be told apart.
    return "proposal.editing_adjusted";
}

Json stringsOf(const std::vector<std::string>& values)
{
    Json array = Json::array();
    for (const auto& value : values)
        array.push_back(value);
    return array;
}

} // namespace

// The session id is kept as a pointer, so its string must outlive the envelope. Null means the
// command has none, and the id is then left out of the log context.
EditingEnvelope::EditingEnvelope(const services::ServiceEnvironment& environment,
                                 const EventControlCheck& window,
                                 const ProposalEditingRequest& request,
                                 const std::string* sessionId,
                                 std::string action)
    : m_environment(environment)
    , m_request(request)
    , m_sessionId(sessionId)
    , m_action(std::move(action))
    , m_control(window, request.controllerStillActive)
    , m_log(environment, "matching", request.parent)
    , m_held(environment, m_log.operation())
{
    Json context = baseContext();
    context["beforeRevision"] = request.expectedRevision;
    m_log.log(LogLevel::DEBUG, "proposal.editing_requested", std::move(context));
}

Json EditingEnvelope::baseContext() const
{
    Json context{{"eventId", m_request.eventId},
                 {"actorUserId", m_request.actorUserId},
                 {"generationKey", m_request.generationKey},
                 {"action", m_action}};
    if (m_sessionId)
        context["editingSessionId"] = *m_sessionId;
    return context;
}

void EditingEnvelope::noteBefore(const EventState& state)
{
    // Once a runtime has been noted, later calls change nothing, so the success record compares
    // with the state the command started from.
    if (m_before)
        return;
    m_before = state.runtime;
    if (state.pendingProposal)
        m_proposalId = state.pendingProposal->id;
}

Result<EventState> EditingEnvelope::Step::guard() const
{
    return guardSession(envelope.m_environment,
                        envelope.m_request,
                        envelope.m_sessionId,
                        envelope.m_control,
                        transaction);
}

Result<void> EditingEnvelope::Step::stillInControl() const
{
    if (!envelope.m_control.stillControls(envelope.m_request.eventId))
        return controlLost("Event control was lost during the command.");
    return success();
}

// Lost control takes precedence over the error of a nested step. If a step fails and control is
// gone as well, the caller gets NOT_EVENT_CONTROLLER and not the step's own error.
Error EditingEnvelope::Step::nestedFailure(const Error& error) const
{
    if (auto controlled = stillInControl(); !controlled)
        return controlled.error();
    return error;
}

Result<domain::RuntimeCheckpoint>
EditingEnvelope::Step::storeRuntime(domain::RuntimeCheckpoint runtime) const
{
    const auto& env = envelope.m_environment;
    const std::int64_t expected = envelope.m_request.expectedRevision;
    auto pending =
        env.persistence.pendingProposals.findRound(envelope.m_request.eventId, transaction);
    if (!pending)
        return pending.error();
    // A stored draft is saved again with the expected revision as its base before the runtime is
    // stored. With expectedRevision 12, the draft gets baseRevision 12 whatever it had before. An
    // event without a draft skips this. Both writes use the command's transaction.
    if (pending->has_value()) {
        domain::PendingProposal again = **pending;
        again.baseRevision = expected;
        if (auto saved = env.persistence.pendingProposals.save(again, transaction); !saved)
            return saved.error();
    }
    auto next =
        storeAtNextRevision(env, envelope.m_request.eventId, expected, runtime, transaction);
    if (!next)
        return next.error();
    // The parameter is this method's own copy. It gets the revision just stored, so the body can
    // return a checkpoint that matches the event without reading it again.
    runtime.revision = *next;
    runtime.updatedAt = env.now();
    return runtime;
}

Result<ProposalEditingResult> EditingEnvelope::run(const Body& body)
{
    auto outcome = m_environment.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<ProposalEditingResult> {
            Step step{*this, tx, {}};
            auto guarded = step.guard();
            if (!guarded)
                return guarded.error();
            // Must come before the move on the next line, which takes the runtime and the proposal
            // out of the guarded state.
            noteBefore(*guarded);
            step.state = std::move(*guarded);
            auto result = body(step);
            if (!result)
                return result;
            // Control can be lost while the body works. Testing here, still inside the
            // transaction, turns a finished command into an error before it is committed; a test
            // after run() would come too late.
            if (!m_control.stillControls(m_request.eventId))
                return controlLost("Event control was lost before commit.");
            return result;
        },
        m_log.operation());
    // Called only when the transaction has ended, so a failure of the commit itself is logged as a
    // failure and not as a success.
    return finish(std::move(outcome));
}

Result<ProposalEditingResult> EditingEnvelope::finish(Result<ProposalEditingResult> outcome)
{
    if (!outcome) {
        m_held.discard();
        // The error passes through storageFaultAs with the editing text, and both the log record
        // and the caller use the result.
        Error error = storageFaultAs(outcome.error(), kStorageFault);
        Json context = baseContext();
        context["beforeRevision"] = m_request.expectedRevision;
        if (m_facts.startChoice)
            context["startChoice"] = *m_facts.startChoice;
        // The type is tested first because get<std::string>() throws on a JSON value that is not a
        // string. Without a usable reasonCode in the details, the code is derived from the error
        // itself.
        const bool namesReason = error.details.is_object() && error.details.contains("reasonCode")
                                 && error.details["reasonCode"].is_string();
        context["reasonCode"] =
            namesReason ? diagnostics::reasonCodeOr(error.details["reasonCode"].get<std::string>(),
                                                    services::reasonCodeOf(error))
                        : services::reasonCodeOf(error);
        context["durationMs"] = m_log.durationMs();
        m_log.log(LogLevel::WARN, "proposal.editing_failed", std::move(context));
        return error;
    }
    m_held.commit();
    logOutcome(*outcome);
    return outcome;
}

void EditingEnvelope::logOutcome(const ProposalEditingResult& result)
{
    // A begin that changed nothing leaves here, so neither the success record nor the timer record
    // below is written.
    const auto event = outcomeEvent(m_action, result);
    if (!event)
        return;
    const domain::RuntimeCheckpoint& after = result.runtime;
    Json context = baseContext();
    context["roundNumber"] = after.roundNumber;
    if (m_proposalId)
        context["proposalId"] = *m_proposalId;
    // The session in the resulting runtime replaces the id from the request, and supplies it when
    // the request had none. If the command ended the session, the id from the base context
    // remains.
    if (after.proposalEditing) {
        const auto& session = *after.proposalEditing;
        context["editingSessionId"] = session.sessionId;
        context["entrySource"] = std::string(domain::enumName(session.entrySource));
        context["enteredAt"] = session.enteredAt;
    }
    context["editingStatus"] = std::string(domain::enumName(result.status));
    context["beforeRevision"] = m_request.expectedRevision;
    context["afterRevision"] = result.revision;
    // The phase before is left out when the event had no runtime at the start, while the phase
    // after is always there because the result carries a checkpoint.
    if (m_before)
        context["beforePhase"] = std::string(domain::enumName(m_before->phase));
    context["afterPhase"] = std::string(domain::enumName(after.phase));
    if (after.playingEndsAt)
        context["playingEndsAt"] = *after.playingEndsAt;
    if (after.nextRoundStartsAt)
        context["nextRoundStartsAt"] = *after.nextRoundStartsAt;
    if (after.nextRoundLockAt)
        context["nextRoundLockAt"] = *after.nextRoundLockAt;
    // Empty lists and unset values are left out of the record, so a missing key means there was
    // nothing to report.
    if (!m_facts.playerIds.empty())
        context["playerIds"] = stringsOf(m_facts.playerIds);
    if (!m_facts.warningCodes.empty())
        context["warningCodes"] = stringsOf(m_facts.warningCodes);
    if (m_facts.startChoice)
        context["startChoice"] = *m_facts.startChoice;
    if (!result.gameIds.empty())
        context["assignmentCount"] = result.gameIds.size();
    context["durationMs"] = m_log.durationMs();
    m_log.log(LogLevel::INFO, *event, std::move(context));

    // True only when the command ended an editing session: one was there before and none is left.
    // A command that keeps its session open, or began without one, writes no timer record.
    if (m_before && m_before->proposalEditing && !after.proposalEditing) {
        Json resumed{{"eventId", m_request.eventId},
                     {"action", m_action},
                     {"generationKey", m_request.generationKey},
                     {"revision", result.revision},
                     {"phase", std::string(domain::enumName(after.phase))}};
        // Logged straight through the environment's logger because the record belongs to the
        // "timer" component, but under the same operation, which ties it to the editing command.
        // The lambda holds its own copy of the context.
        m_environment.logger.log(diagnostics::LogRequest{LogLevel::INFO,
                                                         "timer",
                                                         "timer.proposal_automation_resumed",
                                                         m_log.operation(),
                                                         [resumed] { return resumed; }});
    }
}

} // namespace qv::runtime
