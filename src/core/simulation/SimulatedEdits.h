#pragma once

#include "application/ApplicationServices.h"
#include "foundation/Json.h"
#include "platform/Clock.h"
#include "runtime/EventState.h"
#include "runtime/editing/ProposalEditing.h"

#include <optional>
#include <string>

namespace qv::simulation {

// The operator's proposal-editing sessions during a simulated timed night, one per round at
// most, through the editing service and the controller's mutation gate as the board runs them.
// Each session swaps two proposed players and approves the draft; the sessions take turns:
// approved before the round is due (the schedule goes on), approved exactly at the due start and
// started at once, and approved after it and started after a fresh changeover. A draft that can
// no longer be approved (a player left meanwhile) is rebuilt and approved again.
class SimulatedEdits
{
public:
    SimulatedEdits(application::ApplicationServices& app,
                   const platform::Clock& clock,
                   std::string actorUserId,
                   std::string eventId,
                   int sessions);

    // When the operator next acts, given the night as the window shows it; nothing when no
    // session is due.
    std::optional<domain::Instant> nextAt(const runtime::EventState* night);

    // Acts at the planned instant; answers how many rounds the action started (0 or 1).
    int act();

    // sessions, swaps, approvals on time and late, starts now and after a changeover,
    // rebuilds, and the failures met.
    [[nodiscard]] Json report() const;

private:
    enum class Mode
    {
        ON_TIME,
        LATE_START_NOW,
        LATE_START_AFTER_CHANGEOVER
    };
    enum class Step
    {
        BEGIN,
        APPROVE,
        CHOOSE
    };

    Result<runtime::ProposalEditingResult>
    mutate(const std::function<Result<runtime::ProposalEditingResult>()>& command);
    void begin(const runtime::EventState& night);
    int approve(const runtime::EventState& night);
    int choose(const runtime::EventState& night);
    void rebuild(const runtime::EventState& night);
    void noteFailure(const char* action, const Error& error);
    std::function<bool()> stillControls() const;
    [[nodiscard]] Mode mode() const { return static_cast<Mode>((m_begun - 1) % 3); }

    application::ApplicationServices& m_app;
    const platform::Clock& m_clock;
    std::string m_actor;
    std::string m_eventId;
    int m_sessions;
    int m_begun = 0;
    std::int64_t m_lastRound = 0;
    std::optional<domain::Instant> m_plannedAt;
    Step m_step = Step::BEGIN;
    int m_swaps = 0;
    int m_approvedOnTime = 0;
    int m_approvedLate = 0;
    int m_startedNow = 0;
    int m_startedAfterChangeover = 0;
    int m_rebuilds = 0;
    Json m_failures = Json::array();
};

} // namespace qv::simulation
