#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/EnumText.h"
#include "foundation/Result.h"
#include "runtime/EventControlCheck.h"
#include "runtime/control/EventController.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/recovery/ContinuationAssessment.h"
#include "runtime/recovery/PhysicalConfirmation.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv::runtime {

// Where Continue Event left the night.
enum class ContinuationStatus
{
    // A round is playing.
    RUNNING,
    // The next round starts by itself when the changeover is over.
    COUNTDOWN,
    // The next round is ready; the operator starts it.
    MANUAL_START_READY,
    // The operator must say what happened on court first.
    NEEDS_CONFIRMATION,
    // The saved records must be inspected; nothing was guessed.
    NEEDS_INSPECTION,
    // The next round's assignments must be prepared or corrected; the automatic start is held.
    NEEDS_ASSIGNMENTS
};

struct ContinuationRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    std::optional<Confirmation> confirmation;
    ControlMode controllerMode = ControlMode::OBSERVER;
    // Asked around every storage step; without one, control is taken as held.
    std::function<bool()> controllerStillActive;
    const diagnostics::OperationContext* parent = nullptr;
};

struct ContinuationOutcome
{
    std::int64_t revision = 0;
    bool changed = false;
    ContinuationStatus status = ContinuationStatus::NEEDS_INSPECTION;
    // The night as it stands afterwards.
    ContinuationAssessment assessment;
};

// Continue Event: the guided way back to a night that cannot go on by itself. It repairs the
// timer from the saved games, applies the one physical confirmation the night needs (and asks
// for it when missing), resumes a paused timer, prepares and checks the next round, and hands
// back to the timer with a fresh changeover where one is owed.
//
// Failures: NOT_EVENT_CONTROLLER "Current Event control is required.", AUTHENTICATION_REQUIRED
// "An authenticated operator is required.", USER_INACTIVE, UNAUTHORIZED, NOT_FOUND,
// STALE_REVISION "The Event changed. Review its current status before continuing." (details:
// actualRevision, assessment) / "The Event changed during continuation." / "The upcoming round
// changed during continuation.", INVALID_RUNTIME_STATE "A running timer Club Event is
// required.", RECOVERY_REQUIRED "This confirmation does not match the current Event boundary."
// (details: assessment), a failure of a preparation step that is not about the proposal, and
// PERSISTENCE_ERROR "Continuation could not be committed; the previous Event is preserved.".
class EventContinuation
{
public:
    EventContinuation(const services::ServiceEnvironment& environment,
                      MatchingExecutor& executor,
                      const EventControlCheck& control = EventControlCheck::allowAll())
        : m_environment(environment)
        , m_executor(executor)
        , m_control(control)
    {}

    Result<ContinuationOutcome> continueEvent(const ContinuationRequest& request) const;

private:
    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
    const EventControlCheck& m_control;
};

} // namespace qv::runtime

namespace qv::domain {

template <>
struct EnumNames<runtime::ContinuationStatus>
{
    static constexpr std::array values{
        std::pair{runtime::ContinuationStatus::RUNNING, std::string_view{"RUNNING"}},
        std::pair{runtime::ContinuationStatus::COUNTDOWN, std::string_view{"COUNTDOWN"}},
        std::pair{runtime::ContinuationStatus::MANUAL_START_READY,
                  std::string_view{"MANUAL_START_READY"}},
        std::pair{runtime::ContinuationStatus::NEEDS_CONFIRMATION,
                  std::string_view{"NEEDS_CONFIRMATION"}},
        std::pair{runtime::ContinuationStatus::NEEDS_INSPECTION,
                  std::string_view{"NEEDS_INSPECTION"}},
        std::pair{runtime::ContinuationStatus::NEEDS_ASSIGNMENTS,
                  std::string_view{"NEEDS_ASSIGNMENTS"}},
    };
};

} // namespace qv::domain
