#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"
#include "runtime/EventCommand.h"
#include "runtime/EventControlCheck.h"
#include "runtime/matching/MatchingExecutor.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

enum class RoundStartStatus
{
    // The pending round became playing games and the timer moved to the new round.
    STARTED,
    // Something about the proposal stopped the start; the timer now holds with the reason.
    HOLD,
    // Nothing to do now (reason AUTO_START_DISABLED, PROPOSAL_EDITING, ALREADY_STARTED,
    // AUTO_START_PAUSED or NOT_DUE); nothing changed.
    SKIPPED
};

struct RoundStartResult
{
    RoundStartStatus status = RoundStartStatus::SKIPPED;
    std::vector<std::string> gameIds;
    // The event revision after a start or hold; absent when skipped.
    std::optional<std::int64_t> revision;
    // HOLD: the hold reason, and a finer reason code where there is one.
    std::optional<domain::HoldReason> holdReason;
    std::optional<std::string> reasonCode;
    // SKIPPED: why.
    std::optional<std::string> skipReason;
};

struct RoundStartRequest
{
    std::string actorUserId;
    std::string eventId;
    const diagnostics::OperationContext* parent = nullptr;
    // Set when the start is one step of a proposal-editing command.
    const NestedStep* nested = nullptr;
};

// What the timer saw when it decided the round was due; the start happens only on exactly that.
struct AutoStartExpectation
{
    std::int64_t revision = 0;
    std::int64_t roundNumber = 0;
    std::string generationKey;
    domain::Instant nextRoundStartsAt = 0;
};

// Starting the next round of a timed night from its pending ROUND proposal, in one transaction:
// by an operator (accept, OPERATE_EVENT; also early during the changeover) or by the timer
// (autoStart). Every problem with the proposal holds the timer instead of failing: no proposal
// (MISSING_PROPOSAL), a proposal older than the event's last change while the round is not
// locked or of another round (STALE_PROPOSAL), a player going away or leaving
// (PLAYER_STATE_CHANGED, NEXT_ROUND_PLAYER_UNAVAILABLE), a player or court that can no longer
// play (PLAYER_STATE_CHANGED / COURT_STATE_CHANGED), a generated game matching refuses now
// (INVALID_PROPOSAL), an automatic start more than five seconds late (MISSED_ROUND_START).
//
// Failures: NOT_FOUND, EVENT_NOT_RUNNING "Round acceptance requires a running Event.",
// INVALID_RUNTIME_STATE "Round acceptance requires a Timer-Based Event." / "Round acceptance
// requires a READY or CHANGEOVER runtime." / "CHANGEOVER runtime requires a next-round start
// deadline.", NOT_EVENT_CONTROLLER "Current Event control is required." / "Event control was
// lost during validation.", STALE_REVISION "The timer changed before automatic start.",
// PROPOSAL_INVALID "Club round completeness is blocked: {reason}" / "Club round completeness
// needs a fresh durable check before start.".
class RoundAcceptance
{
public:
    // Without an executor the games are not validated by matching.
    RoundAcceptance(const services::ServiceEnvironment& environment,
                    MatchingExecutor* executor,
                    const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    Result<RoundStartResult> accept(const RoundStartRequest& request) const;
    Result<RoundStartResult> autoStart(const std::string& eventId,
                                       const AutoStartExpectation& expectation,
                                       const diagnostics::OperationContext* parent = nullptr) const;

private:
    Result<RoundStartResult> start(const std::string& eventId,
                                   const std::optional<std::string>& actorUserId,
                                   const std::optional<AutoStartExpectation>& expectation,
                                   const diagnostics::OperationContext* parent,
                                   const NestedStep* nested) const;

    const services::ServiceEnvironment& m_environment;
    MatchingExecutor* m_executor;
    const EventControlCheck& m_control;
};

} // namespace qv::runtime
