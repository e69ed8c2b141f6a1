#pragma once

#include "diagnostics/Logger.h"
#include "diagnostics/OperationContext.h"
#include "domain/ProposedRound.h"
#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Worker.h"
#include "runtime/matching/MatchingAdapter.h"
#include "runtime/matching/MatchingDecision.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qv::runtime {

// What a caller tells the matching worker about the request it makes: the operation it belongs
// to and, when known, the round being prepared. Both only travel to the log.
struct MatchingRequestContext
{
    diagnostics::OperationContext operation;
    std::optional<std::int64_t> roundNumber;
};

enum class MatchingMethod
{
    GENERATE_ROUND,
    GET_NEXT_MATCH,
    VALIDATE_PROPOSED_GAME,
    EXPLAIN_PROPOSED_GAME
};

std::string_view methodName(MatchingMethod method);

// Why the worker is gone for good.
enum class MatchingWorkerError
{
    // The worker reported an error of its own.
    WORKER_ERROR,
    // A request or an answer could not be passed between the window and the worker.
    WORKER_MESSAGE_ERROR
};

enum class MatchingExecutorState
{
    INITIALIZING,
    AVAILABLE,
    UNAVAILABLE
};

// The window's side of the matching worker "quorvel-matching": a background thread with one
// matching adapter that answers requests one at a time, in arrival order. Each call blocks the
// caller until its answer is in and logs the request (started, completed or failed, with its
// duration on the monotonic clock).
//
// Two kinds of failure come back. The adapter's own refusal is its Result error (INVALID_SNAPSHOT,
// EVENT_MODE_MISMATCH, ...). A request the worker did not answer is WORKER_FAILED: the
// worker failed ("Matching worker failed.", details.reasonCode WORKER_ERROR or
// WORKER_MESSAGE_ERROR), was terminated, or the request itself failed inside it (a projection it
// could not make, an exception); details.reasonCode then holds that failure's code.
//
// A worker that fails is never restarted: the failure rejects every request in flight and every
// later one at once. Calls may come from several threads.
class MatchingExecutor final
{
public:
    struct Options
    {
        diagnostics::Logger* logger = nullptr;
        const platform::MonotonicClock* monotonic = nullptr;
        const platform::Clock* clock = nullptr;
        // Request ids are random UUIDs from here ("request-{ms}-{n}" without it).
        platform::Crypto* crypto = nullptr;
        // Runs on the worker thread before each request; lets a test stand in for a worker that
        // is busy or breaks (a platform::WorkerFatal thrown here is the worker's error event).
        std::function<void(MatchingMethod)> onWorkerRequest;
        // The matching emphasis the operator chose for an event; every request's snapshot
        // carries it. Without it a request keeps the snapshot's own policy.
        std::function<matching::MatchingPolicy(const std::string& eventId)> emphasisOf{};
    };

    explicit MatchingExecutor(Options options);
    ~MatchingExecutor();
    MatchingExecutor(const MatchingExecutor&) = delete;
    MatchingExecutor& operator=(const MatchingExecutor&) = delete;

    [[nodiscard]] Result<MatchingDecision>
    generateRound(const matching::MatchingSnapshot& snapshot,
                  const std::optional<matching::RoundSelection>& selection = std::nullopt,
                  const MatchingRequestContext& context = {});
    [[nodiscard]] Result<MatchingDecision> getNextMatch(const matching::MatchingSnapshot& snapshot,
                                                        const std::string& courtId,
                                                        const MatchingRequestContext& context = {});
    [[nodiscard]] Result<ProposalValidation>
    validateProposedGame(const matching::MatchingSnapshot& snapshot,
                         const domain::ProposedGame& game,
                         const std::optional<matching::ValidationPolicy>& policy = std::nullopt,
                         const MatchingRequestContext& context = {});
    [[nodiscard]] Result<matching::ProposalExplanation>
    explainProposedGame(const matching::MatchingSnapshot& snapshot,
                        const domain::ProposedGame& game,
                        const MatchingRequestContext& context = {});

    // The worker's error event: from now on every request fails with "Matching worker failed.".
    // Only the first report counts.
    void reportWorkerError(MatchingWorkerError error);

    [[nodiscard]] MatchingExecutorState state() const;

    // Stops the worker; requests still queued and every later one are rejected. Waits up to
    // `limit` for a search in progress. Safe to call more than once.
    bool terminate(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

private:
    struct Shared;
    template <typename T>
    Result<T>
    request(MatchingMethod method,
            const matching::MatchingSnapshot& snapshot,
            const MatchingRequestContext& context,
            bool traced,
            std::function<Result<T>(const MatchingAdapter&, matching::DiagnosticSummary*)> job);
    [[nodiscard]] matching::MatchingSnapshot
    emphasised(const matching::MatchingSnapshot& requested) const;
    std::string newRequestId();
    std::int64_t monotonicNow() const;

    Options m_options;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<platform::Worker> m_worker;
    std::atomic<std::int64_t> m_requestCounter{0};
};

// True for the failure of a request the worker did not answer (WORKER_FAILED).
bool isMatchingUnavailable(const Error& error);

} // namespace qv::runtime
