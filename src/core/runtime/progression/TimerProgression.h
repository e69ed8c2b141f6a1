#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventControlCheck.h"
#include "runtime/EventState.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/progression/AutoPick.h"
#include "runtime/progression/TimerDriver.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

// What a progression step did: nothing (both empty), or the revision it left and its status
// (PROPOSAL_EDITING, COMPLETENESS_VERIFIED, ALREADY_CHECKED, GENERATED, SKIPPED, or the
// round-start status STARTED / HOLD).
struct ProgressionOutcome
{
    std::optional<std::int64_t> revision;
    std::optional<std::string> status;

    [[nodiscard]] bool didSomething() const { return revision.has_value() || status.has_value(); }
    [[nodiscard]] std::optional<ProgressionStep> step() const
    {
        if (!didSomething())
            return std::nullopt;
        return ProgressionStep{revision, status};
    }
};

// What finishing a round did, in the transaction of the command that finished it.
struct RoundFinish
{
    std::int64_t finishedGames = 0;
    std::vector<AppliedDisposition> applied;
    // INVALID_PROPOSAL when the prepared next round no longer fits the night.
    std::optional<domain::HoldReason> hold;
};

// Whether finishing a round checks the pending next round against the night afterwards.
enum class Revalidate
{
    NO,
    YES
};

// Finishes a round inside the caller's transaction: every PLAYING game of the night becomes
// FINISHED at `finishedAt` (the planned end for a normal end, not the processing instant), the
// deferred dispositions of their players apply at that instant and, with Revalidate::YES, the
// pending ROUND proposal is checked against the night's records with no games playing (and
// stored again at the state's revision) unless proposal editing is open.
Result<RoundFinish> finishRound(const services::ServiceEnvironment& environment,
                                const EventState& state,
                                Instant finishedAt,
                                Revalidate revalidate,
                                const persistence::Transaction& transaction);

// Moves the clock of a timed night forward at its stored deadlines, in the window that controls
// it: the automatic pick of the next round, the cutoff check that makes the next round safe to
// start (and the block that stops an unsafe start), the end of play, and the scheduled start.
// Every step re-reads what it acts on and does nothing when the night moved on meanwhile.
// The timer driver runs advance through the controller's mutation gate, one step at a time.
class TimerProgression
{
public:
    TimerProgression(const services::ServiceEnvironment& environment,
                     MatchingExecutor& executor,
                     const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    // One step of the clock. PAUSED, READY and HOLD never move by themselves; nor does a
    // changeover while the proposal is being edited. The end of play is never held back.
    Result<ProgressionOutcome> advance(const std::string& eventId,
                                       bool allowStart,
                                       std::int64_t retryAttempt = 0,
                                       const diagnostics::OperationContext* parent = nullptr);

    // The recovery's "retry preparation": the cutoff check of the current round, generating the
    // next round through the proposals service when there is none.
    Result<ProgressionOutcome>
    retryPreparation(const std::string& eventId,
                     const diagnostics::OperationContext* parent = nullptr);

    // The automatic pick these steps use (also the recovery's pick on reopening).
    [[nodiscard]] AutoPick autoPick() const
    {
        return AutoPick(m_environment, m_executor, m_control);
    }

private:
    // How the cutoff check gets a next round when none is pending: by the automatic pick while
    // the round plays and the pick has not run, or by generating one at once (the recovery's
    // retry, a changeover).
    enum class Generation
    {
        AUTO_PICK,
        GENERATE
    };

    // The step dispatcher (TimerProgression.cpp).
    Result<ProgressionOutcome> changeover(const EventState& state,
                                          bool allowStart,
                                          std::int64_t retryAttempt,
                                          const diagnostics::OperationContext& operation);
    Result<ProgressionOutcome> roundPlaying(const EventState& state,
                                            std::int64_t retryAttempt,
                                            const diagnostics::OperationContext& operation);
    Result<ProgressionOutcome> holdLateStart(const EventState& state,
                                             const diagnostics::OperationContext& operation);
    Result<ProgressionOutcome> lockRound(const EventState& state,
                                         const diagnostics::OperationContext& operation);
    // The end of play (RoundFinish.cpp).
    Result<ProgressionOutcome> endRound(const EventState& state,
                                        const diagnostics::OperationContext& operation);
    // The cutoff check and its block (CutoffCheck.cpp).
    Result<ProgressionOutcome> checkCutoff(const std::string& eventId,
                                           const std::optional<std::string>& key,
                                           Generation generation,
                                           std::int64_t retryAttempt,
                                           const diagnostics::OperationContext& operation);
    Result<ProgressionOutcome> blockNextRound(const std::string& eventId,
                                              const std::string& key,
                                              const std::string& message,
                                              const std::string& reasonCode,
                                              std::int64_t retryAttempt,
                                              const diagnostics::OperationContext& operation);
    void noteEditing(const EventState& state, const diagnostics::OperationContext& operation);
    void log(diagnostics::LogLevel level,
             const char* event,
             Json context,
             const diagnostics::OperationContext& operation,
             const char* category = "timer") const;

    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
    // The editing session (id and status) last seen per event, to log suppression once.
    std::optional<std::string> m_editingSeen;
};

} // namespace qv::runtime
