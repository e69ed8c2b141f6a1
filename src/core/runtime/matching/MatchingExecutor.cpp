/*
 * Runs matching searches on one background worker and blocks each caller until an answer or a
 * rejection arrives. The public calls copy the snapshot, put the chosen emphasis into the copy and
 * hand a job to request(), which takes a ticket in the shared state, submits the job and waits on
 * a promise. The job and the shared fail() compete for that promise, and whichever settles it
 * first decides what the caller gets. The first failure is kept for good: it empties the table of
 * waiting tickets and turns later requests away before they reach the worker.
 */
#include "MatchingExecutor.h"

#include "domain/EnumText.h"
#include "matching/engine/EngineJson.h"

#include <future>
#include <map>
#include <new>
#include <set>

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;

constexpr const char* kCategory = "matching-worker";
constexpr const char* kWorkerFailed = "Matching worker failed.";

// Gives each failure to get an answer the one code that isMatchingUnavailable() tests for. The
// reason code in the details keeps the causes apart, and request() reads it back for its failure
// record.
Error unavailable(std::string message, std::string_view reasonCode)
{
    return Error::of(ErrorCode::WORKER_FAILED,
                     std::move(message),
                     Json{{"reasonCode", std::string(reasonCode)}});
}

std::string_view workerErrorName(MatchingWorkerError error)
{
    return error == MatchingWorkerError::WORKER_ERROR ? "WORKER_ERROR" : "WORKER_MESSAGE_ERROR";
}

std::string_view decisionName(MatchingDecisionType type)
{
    switch (type) {
    case MatchingDecisionType::MATCH:
        return "MATCH";
    case MatchingDecisionType::NO_MATCH:
        return "NO_MATCH";
    case MatchingDecisionType::ROUND:
        return "ROUND";
    case MatchingDecisionType::NO_ROUND:
        return "NO_ROUND";
    }
    // Reached only by a value outside the enum; the switch has no default case, so a compiler can
    // still warn about a missing enumerator.
    return "NO_MATCH";
}

Json priorityNames(const std::vector<matching::RulePriority>& priorities)
{
    Json names = Json::array();
    for (auto priority : priorities)
        names.push_back(std::string(matching::enumName(priority)));
    return names;
}

// The fields of request_completed that describe the answer.
void describeAnswer(const MatchingDecision& decision, Json& context)
{
    context["outcome"] = std::string(decisionName(decision.type));
    if (decision.reason)
        context["reasonCode"] = std::string(matching::enumName(*decision.reason));
    // A set, so a player who appears in two assignments is counted once.
    std::set<std::string> players;
    std::size_t assignments = 0;
    std::size_t unassigned = 0;
    std::vector<matching::RulePriority> relaxed;
    if (decision.round) {
        assignments = decision.round->assignments.size();
        unassigned = decision.round->unassignedCourtIds.size();
        for (const auto& game : decision.round->assignments)
            for (const auto& id : domain::playersOf(game.teams))
                players.insert(id);
        if (decision.roundMetadata)
            relaxed = decision.roundMetadata->relaxedPriorities;
    } else if (decision.game) {
        assignments = 1;
        for (const auto& id : domain::playersOf(decision.game->teams))
            players.insert(id);
        if (decision.gameMetadata)
            relaxed = decision.gameMetadata->relaxedPriorities;
    }
    // Written for a decision without a proposal too, as zeros and an empty list, so the record has
    // these fields whatever the outcome.
    context["assignmentCount"] = assignments;
    context["unassignedCourtCount"] = unassigned;
    context["selectedPlayerCount"] = players.size();
    context["relaxedPriorities"] = priorityNames(relaxed);
}

// The type of the answer picks the overload inside request(), so a new answer type needs an
// overload of its own.
void describeAnswer(const ProposalValidation& validation, Json& context)
{
    // A game with violations still counts as completed: the outcome says that the check ran, and
    // the count says what it found.
    context["outcome"] = "COMPLETED";
    context["violationCount"] = validation.violations.size();
}

void describeAnswer(const matching::ProposalExplanation&, Json& context)
{
    context["outcome"] = "COMPLETED";
}

} // namespace

std::string_view methodName(MatchingMethod method)
{
    switch (method) {
    case MatchingMethod::GENERATE_ROUND:
        return "GENERATE_ROUND";
    case MatchingMethod::GET_NEXT_MATCH:
        return "GET_NEXT_MATCH";
    case MatchingMethod::VALIDATE_PROPOSED_GAME:
        return "VALIDATE_PROPOSED_GAME";
    case MatchingMethod::EXPLAIN_PROPOSED_GAME:
        return "EXPLAIN_PROPOSED_GAME";
    }
    return "GENERATE_ROUND";
}

bool isMatchingUnavailable(const Error& error)
{
    return error.code == ErrorCode::WORKER_FAILED;
}

// State shared with the jobs on the worker thread, so that a job finishing after the executor
// gave up on it touches nothing that is gone.
struct MatchingExecutor::Shared
{
    // Kept here rather than in the executor, so a job that is still searching after the executor
    // is gone has its adapter.
    MatchingAdapter adapter;
    // Not owned. A late job can still log through it from fail(), so the logger has to outlive the
    // worker's last job.
    diagnostics::Logger* logger = nullptr;
    std::mutex mutex;
    // Set once and never cleared. The mutex guards it together with the table and the ticket
    // counter below.
    std::optional<Error> failure;
    // Rejections of the requests whose callers still wait, by ticket.
    std::map<std::uint64_t, std::function<void(const Error&)>> inFlight;
    std::uint64_t nextTicket = 0;
    // Atomic because state() and request() use it without taking the mutex.
    std::atomic<MatchingExecutorState> state{MatchingExecutorState::INITIALIZING};

    // Fails everything waiting and everything later; false when a failure was already set.
    // A worker error (not a termination) is logged as the worker becoming unavailable.
    bool fail(const Error& error, std::optional<std::string_view> workerError = std::nullopt)
    {
        std::map<std::uint64_t, std::function<void(const Error&)>> rejected;
        {
            // The callbacks are taken out under the lock but called after it is released. Each one
            // locks its own Pending and wakes a caller, who then needs this same mutex to erase
            // its ticket.
            std::lock_guard lock(mutex);
            if (failure)
                return false;
            failure = error;
            rejected.swap(inFlight);
        }
        // Stored before the callers are woken, so a caller that gets the rejection and asks for
        // the state already sees UNAVAILABLE.
        state.store(MatchingExecutorState::UNAVAILABLE);
        if (workerError) {
            diagnostics::logTo(logger,
                               {LogLevel::WARN, kCategory, "matching_worker.unavailable", {}, [&] {
                                    return Json{{"reasonCode", std::string(*workerError)}};
                                }});
        }
        // A job that is still running for one of these tickets may answer later; its Pending is
        // settled by then and ignores it.
        for (auto& [ticket, reject] : rejected)
            reject(error);
        return true;
    }
};

MatchingExecutor::MatchingExecutor(Options options)
    : m_options(std::move(options))
    , m_shared(std::make_shared<Shared>())
{
    // Read from m_options, because the parameter has already been moved from.
    m_shared->logger = m_options.logger;
    diagnostics::logTo(m_options.logger,
                       {LogLevel::DEBUG, kCategory, "matching_worker.initializing", {}, [] {
                            return Json::object();
                        }});
    // Creating the worker leaves the state at INITIALIZING; it becomes AVAILABLE with the first
    // request that gets an answer.
    m_worker = std::make_unique<platform::Worker>("quorvel-matching");
}

MatchingExecutor::~MatchingExecutor()
{
    // Uses the default limit, so destruction can wait for a search in progress. After an explicit
    // terminate() it has nothing left to do.
    terminate();
}

MatchingExecutorState MatchingExecutor::state() const
{
    return m_shared->state.load();
}

void MatchingExecutor::reportWorkerError(MatchingWorkerError error)
{
    const Error failure = unavailable(kWorkerFailed, workerErrorName(error));
    // Only the report that sets the failure is passed on to the worker; after an earlier failure
    // or a termination fail() returns false and nothing more happens.
    if (m_shared->fail(failure, workerErrorName(error)) && m_worker)
        m_worker->fail(failure);
}

bool MatchingExecutor::terminate(std::chrono::milliseconds limit)
{
    if (!m_worker)
        return true;
    // The waiting callers are rejected before the worker is stopped, so they need not sit out the
    // limit. No worker error is passed, so this is not logged as the worker becoming unavailable.
    m_shared->fail(unavailable("The matching worker was terminated.", "WORKER_FAILED"));
    const bool finished = m_worker->terminate(limit);
    m_worker.reset();
    return finished;
}

std::int64_t MatchingExecutor::monotonicNow() const
{
    // Without a clock each reading is 0, so the logged durations are 0 as well.
    return m_options.monotonic ? m_options.monotonic->nowMs() : 0;
}

std::string MatchingExecutor::newRequestId()
{
    if (m_options.crypto) {
        if (auto uuid = m_options.crypto->randomUuid())
            return *uuid;
    }
    // Used when there is no random source or it gives no id. The counter keeps ids apart within
    // one millisecond: with no clock either, the first two are "request-0-1" and "request-0-2".
    const std::int64_t now = m_options.clock ? m_options.clock->nowMs() : 0;
    return "request-" + std::to_string(now) + "-" + std::to_string(++m_requestCounter);
}

// Carries one call through to its answer, whatever its type. A rejected caller returns while its
// job may still be queued or running, so the job has to own everything it uses and must not refer
// to the caller's arguments.
template <typename T>
Result<T> MatchingExecutor::request(
    MatchingMethod method,
    const matching::MatchingSnapshot& snapshot,
    const MatchingRequestContext& context,
    bool traced,
    std::function<Result<T>(const MatchingAdapter&, matching::DiagnosticSummary*)> job)
{
    struct Answer
    {
        Result<T> result;
        // Filled only for a traced request whose search gave a result.
        std::optional<matching::DiagnosticSummary> trace;
    };
    // Settled once: by the worker's answer or by a rejection, whichever comes first.
    struct Pending
    {
        std::mutex mutex;
        // A promise throws when it is set a second time. The flag, checked under the mutex, turns
        // the later of two answers into a no-op.
        bool settled = false;
        std::promise<Answer> promise;
        void settle(Answer answer)
        {
            std::lock_guard lock(mutex);
            if (settled)
                return;
            settled = true;
            promise.set_value(std::move(answer));
        }
    };

    const std::string requestId = newRequestId();
    // The fields shared by the records of this request, so that they can be matched up in the log.
    Json base{{"method", std::string(methodName(method))},
              {"requestId", requestId},
              {"eventId", snapshot.event.id}};
    if (context.roundNumber)
        base["roundNumber"] = *context.roundNumber;
    const auto operation = diagnostics::operationIdsForWorker(context.operation);
    auto* logger = m_options.logger;
    diagnostics::logTo(
        logger, {LogLevel::DEBUG, kCategory, "matching_worker.request_started", operation, [&] {
                     return base;
                 }});
    const std::int64_t startedAt = monotonicNow();
    // Held at 0 or above, so a reading lower than the start never gives a negative duration.
    auto elapsed = [&] { return std::max<std::int64_t>(0, monotonicNow() - startedAt); };
    auto failed = [&](const Error& error) -> Result<T> {
        diagnostics::logTo(
            logger, {LogLevel::ERROR, kCategory, "matching_worker.request_failed", operation, [&] {
                         Json fields = base;
                         fields["durationMs"] = elapsed();
                         // Prefers the reason code in the details, which tells worker failures
                         // apart, and falls back to the error's own code name when there is none
                         // or it is not text.
                         const auto code =
                             error.details.is_object() && error.details.contains("reasonCode")
                                     && error.details["reasonCode"].is_string()
                                 ? error.details["reasonCode"].template get<std::string>()
                                 : std::string(error.codeName());
                         fields["reasonCode"] = diagnostics::reasonCodeOr(code, "RPC_REJECTED");
                         return fields;
                     }});
        return error;
    };

    auto pending = std::make_shared<Pending>();
    auto answer = pending->promise.get_future();
    std::uint64_t ticket = 0;
    {
        // The failure check and the ticket share one lock. Otherwise fail() could empty the table
        // between the two, and this caller would wait without anyone left to reject it.
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->failure)
            return failed(*m_shared->failure);
        ticket = m_shared->nextTicket++;
        m_shared->inFlight.emplace(ticket, [pending](const Error& error) {
            pending->settle(Answer{Result<T>(error), std::nullopt});
        });
    }

    // Copied into locals so that the job captures these and not the executor, which may be gone
    // when the job runs.
    auto shared = m_shared;
    auto hook = m_options.onWorkerRequest;
    (void)m_worker->submit<bool>(
        [shared, pending, hook, method, traced, job = std::move(job)]() -> Result<bool> {
            try {
                if (hook)
                    hook(method);
                matching::DiagnosticSummary summary;
                Result<T> result = job(shared->adapter, traced ? &summary : nullptr);
                if (!result && result.error().code == ErrorCode::MATCHING_REQUEST_FAILED) {
                    // A request the adapter could not even pose to the engine: a failed request,
                    // not an answer.
                    result = unavailable(result.error().message, "MATCHING_REQUEST_FAILED");
                }
                std::optional<matching::DiagnosticSummary> trace;
                if (traced && result)
                    trace = summary;
                pending->settle(Answer{std::move(result), std::move(trace)});
            } catch (const platform::WorkerFatal&) {
                // A fatal error rejects this request and the others waiting, then goes on to the
                // worker. The rejection comes first because nothing after the throw would settle
                // this Pending.
                shared->fail(unavailable(kWorkerFailed, "WORKER_ERROR"), "WORKER_ERROR");
                throw;
            } catch (const std::bad_alloc&) {
                // A worker out of memory cannot be trusted with another search.
                shared->fail(unavailable(kWorkerFailed, "WORKER_ERROR"), "WORKER_ERROR");
                // Turned into the worker's own fatal error. This handler has to stand before the
                // one for std::exception, the base class of bad_alloc, which would treat it as the
                // failure of a single request.
                throw platform::WorkerFatal(unavailable(kWorkerFailed, "WORKER_ERROR"));
            } catch (const std::exception& exception) {
                // An ordinary exception costs only this request: no shared failure is set, so
                // later requests are still accepted.
                pending->settle(Answer{
                    Result<T>(unavailable(exception.what(), "UNEXPECTED_FAILURE")), std::nullopt});
            }
            // Nobody reads this value; the answer has already travelled through Pending.
            return true;
        });

    Answer received = platform::awaitAnswer(std::move(answer));
    {
        // Drops the rejection of an answered request. After fail() the table has been emptied
        // already and the erase does nothing.
        std::lock_guard lock(m_shared->mutex);
        m_shared->inFlight.erase(ticket);
    }
    // Only a request without an answer leaves here. A refusal by the adapter goes on below: it
    // shows that the worker responds, so it can make the state AVAILABLE and is logged as
    // completed with the outcome MATCHING_ERROR.
    if (!received.result && isMatchingUnavailable(received.result.error()))
        return failed(received.result.error());

    if (received.trace) {
        diagnostics::logTo(
            logger, {LogLevel::TRACE, "matching", "matching.candidate_summary", operation, [&] {
                         Json fields = matching::toJson(*received.trace);
                         fields.update(base);
                         return fields;
                     }});
    }
    auto expected = MatchingExecutorState::INITIALIZING;
    // Succeeds only from INITIALIZING, so the record is written once, and an answer that arrives
    // after a failure cannot turn UNAVAILABLE back into AVAILABLE.
    if (m_shared->state.compare_exchange_strong(expected, MatchingExecutorState::AVAILABLE)) {
        diagnostics::logTo(logger,
                           {LogLevel::INFO, kCategory, "matching_worker.available", operation, [&] {
                                return Json{{"method", base["method"]}, {"requestId", requestId}};
                            }});
    }
    diagnostics::logTo(
        logger, {LogLevel::DEBUG, kCategory, "matching_worker.request_completed", operation, [&] {
                     Json fields = base;
                     fields["durationMs"] = elapsed();
                     if (received.result) {
                         describeAnswer(*received.result, fields);
                     } else {
                         fields["outcome"] = "MATCHING_ERROR";
                         fields["reasonCode"] = diagnostics::reasonCodeOr(
                             received.result.error().codeName(), "RPC_REJECTED");
                     }
                     return fields;
                 }});
    // The move is spelled out because a member of a local variable is not moved from implicitly on
    // return.
    return std::move(received.result);
}

Result<MatchingDecision>
MatchingExecutor::generateRound(const matching::MatchingSnapshot& requested,
                                const std::optional<matching::RoundSelection>& selection,
                                const MatchingRequestContext& context)
{
    // A summary is collected only if the log takes TRACE for matching and the request belongs to
    // an identified operation; otherwise the adapter gets a null trace pointer.
    const bool traced = m_options.logger && m_options.logger->enabled(LogLevel::TRACE, "matching")
                        && context.operation.operationId.has_value();
    // The capture is evaluated here, so emphasisOf runs on the caller's thread, and the job holds
    // its own snapshot and selection.
    return request<MatchingDecision>(
        MatchingMethod::GENERATE_ROUND,
        requested,
        context,
        traced,
        [snapshot = emphasised(requested), selection](const MatchingAdapter& adapter,
                                                      matching::DiagnosticSummary* trace) {
            return adapter.generateRound(snapshot, selection, trace);
        });
}

Result<MatchingDecision> MatchingExecutor::getNextMatch(const matching::MatchingSnapshot& requested,
                                                        const std::string& courtId,
                                                        const MatchingRequestContext& context)
{
    const bool traced = m_options.logger && m_options.logger->enabled(LogLevel::TRACE, "matching")
                        && context.operation.operationId.has_value();
    // The court id is captured by value, for the same reason as the snapshot: the job may outlast
    // this call.
    return request<MatchingDecision>(
        MatchingMethod::GET_NEXT_MATCH,
        requested,
        context,
        traced,
        [snapshot = emphasised(requested), courtId](const MatchingAdapter& adapter,
                                                    matching::DiagnosticSummary* trace) {
            return adapter.getNextMatch(snapshot, courtId, trace);
        });
}

Result<ProposalValidation>
MatchingExecutor::validateProposedGame(const matching::MatchingSnapshot& requested,
                                       const domain::ProposedGame& game,
                                       const std::optional<matching::ValidationPolicy>& policy,
                                       const MatchingRequestContext& context)
{
    // Never traced, so the job's trace pointer is null and the lambda leaves it unnamed.
    return request<ProposalValidation>(
        MatchingMethod::VALIDATE_PROPOSED_GAME,
        requested,
        context,
        false,
        [snapshot = emphasised(requested), game, policy](const MatchingAdapter& adapter,
                                                         matching::DiagnosticSummary*) {
            return adapter.validateProposedGame(snapshot, game, policy);
        });
}

Result<matching::ProposalExplanation>
MatchingExecutor::explainProposedGame(const matching::MatchingSnapshot& requested,
                                      const domain::ProposedGame& game,
                                      const MatchingRequestContext& context)
{
    // Takes the emphasis from the same source as generation, so a game is explained under the
    // choice in force now, even if the snapshot carries another policy.
    return request<matching::ProposalExplanation>(
        MatchingMethod::EXPLAIN_PROPOSED_GAME,
        requested,
        context,
        false,
        [snapshot = emphasised(requested), game](const MatchingAdapter& adapter,
                                                 matching::DiagnosticSummary*) {
            return adapter.explainProposedGame(snapshot, game);
        });
}

// Works on a copy, so the caller's snapshot keeps its policy. The choice is looked up anew for
// each request, and a change therefore counts from the next request on.
matching::MatchingSnapshot
MatchingExecutor::emphasised(const matching::MatchingSnapshot& requested) const
{
    matching::MatchingSnapshot snapshot = requested;
    if (m_options.emphasisOf)
        snapshot.policy = m_options.emphasisOf(snapshot.event.id);
    return snapshot;
}

} // namespace qv::runtime
