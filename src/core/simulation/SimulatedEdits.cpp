/*
 * Plays the operator's editing sessions as a small state machine driven by a caller's loop: nextAt
 * plans an instant, and act carries out the step due at it. The step and the planned instant carry
 * a session from one call to the next, through opening and swapping, approval and, for a late
 * approval, the choice of when to start. The service commands go through the controller's mutation
 * gate. Failures are collected for the report rather than returned, so a refused command does not
 * stop the simulated night.
 */
#include "simulation/SimulatedEdits.h"

#include "runtime/EventReader.h"
#include "runtime/editing/EditingRequests.h"

#include <algorithm>

namespace qv::simulation {

namespace {

using domain::Instant;
using domain::RuntimePhase;
using runtime::EditingCommandStatus;

// Instants count milliseconds, so the review and choice times are 30'000 each.
constexpr Instant kSecond = 1000;
// The operator approves this long after opening a session that is to end on time.
constexpr Instant kReviewTime = 30 * kSecond;
// and chooses when to start this long after a late approval.
constexpr Instant kChoiceTime = 30 * kSecond;
// The wait before approval is tried again after a refused approval or start choice.
constexpr Instant kRetryTime = 10 * kSecond;

// Only a proposal that holds a round and carries the generation key the runtime expects counts;
// one left from another generation is ignored. The runtime is dereferenced untested, so callers
// have to check it first, as nextAt does.
bool pendingFor(const runtime::EventState& night)
{
    return night.pendingProposal && night.pendingProposal->round() != nullptr
           && night.runtime->nextPickGenerationKey == night.pendingProposal->generationKey;
}

} // namespace

SimulatedEdits::SimulatedEdits(application::ApplicationServices& app,
                               const platform::Clock& clock,
                               std::string actorUserId,
                               std::string eventId,
                               int sessions)
    : m_app(app)
    , m_clock(clock)
    , m_actor(std::move(actorUserId))
    , m_eventId(std::move(eventId))
    , m_sessions(sessions)
{}

std::function<bool()> SimulatedEdits::stillControls() const
{
    // Control is asked for anew at each call, not fixed when the request is built. The function
    // captures this object and must not outlive it.
    return [this] { return m_app.eventController().isController(m_eventId); };
}

std::optional<Instant> SimulatedEdits::nextAt(const runtime::EventState* night)
{
    // A plan once made is returned unchanged until act clears it, so the caller may ask as often
    // as it likes.
    if (m_plannedAt)
        return m_plannedAt;
    if (m_begun >= m_sessions || night == nullptr || !night->runtime)
        return std::nullopt;
    // Requiring a round number above m_lastRound allows one session per round. As m_lastRound
    // begins at 0, nothing is opened before round 1.
    const auto& runtime = *night->runtime;
    if (runtime.proposalEditing || runtime.roundNumber <= m_lastRound || !pendingFor(*night)
        || !runtime.nextRoundStartsAt)
        return std::nullopt;
    const Instant now = m_clock.nowMs();
    // begin has not yet counted this session, so m_begun is used as it is; mode() subtracts one
    // because it is asked afterwards. For the first session both give 0, ON_TIME.
    const auto upcoming = static_cast<Mode>(m_begun % 3);
    // An on-time session needs more than 60 seconds before the start: with 61 left, approval after
    // 30 comes 31 seconds early. The late modes open only during the changeover, with more than
    // one second left, since their approval is planned from the due start.
    if (upcoming == Mode::ON_TIME) {
        // Reviewed and approved well before the round is due.
        if ((runtime.phase != RuntimePhase::ROUND_PLAYING
             && runtime.phase != RuntimePhase::CHANGEOVER)
            || now + 2 * kReviewTime >= *runtime.nextRoundStartsAt)
            return std::nullopt;
    } else if (runtime.phase != RuntimePhase::CHANGEOVER
               || now + kSecond >= *runtime.nextRoundStartsAt) {
        return std::nullopt;
    }
    m_step = Step::BEGIN;
    m_plannedAt = now;
    return m_plannedAt;
}

int SimulatedEdits::act()
{
    // Cleared before the step runs, so a step that plans nothing further ends the session and
    // leaves nextAt free to look for the next one.
    m_plannedAt.reset();
    auto night = runtime::EventReader(m_app.environment()).openEvent(m_eventId);
    if (!night || !night->runtime || !night->pendingProposal) {
        noteFailure("EDIT_READ",
                    night ? Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND) : night.error());
        return 0;
    }
    switch (m_step) {
    case Step::BEGIN:
        begin(*night);
        return 0;
    case Step::APPROVE:
        return approve(*night);
    case Step::CHOOSE:
        return choose(*night);
    }
    return 0;
}

Result<runtime::ProposalEditingResult>
SimulatedEdits::mutate(const std::function<Result<runtime::ProposalEditingResult>()>& command)
{
    return m_app.eventController().runMutation<runtime::ProposalEditingResult>(m_eventId, command);
}

void SimulatedEdits::begin(const runtime::EventState& night)
{
    // Counted before anything can fail, so a session that cannot be opened still uses up its turn
    // and its round and is not tried again in that round.
    ++m_begun;
    m_lastRound = night.runtime->roundNumber;
    auto base = runtime::editingRequestFor(
        night, m_actor, runtime::ControlMode::CONTROLLER, stillControls());
    if (!base)
        return noteFailure("EDIT_BEGIN", base.error());
    runtime::BeginEditingRequest request;
    // Assigning through the base reference fills in the shared request fields and leaves those of
    // the derived request alone.
    static_cast<runtime::ProposalEditingRequest&>(request) = *base;
    request.entrySource = domain::EditingEntrySource::HEADER;
    auto begun = mutate([&] { return m_app.proposalEditing().beginProposalEditing(request); });
    if (!begun)
        return noteFailure("EDIT_BEGIN", begun.error());

    // The operator swaps the first player of the first two proposed courts.
    const auto& games = night.pendingProposal->round()->assignments;
    // With fewer than two games there is nobody to exchange, and the draft goes to approval
    // unchanged. The players come from the proposal as read before the session opened.
    if (games.size() >= 2) {
        runtime::AdjustEditingRequest swap;
        static_cast<runtime::ProposalEditingRequest&>(swap) = *base;
        // The revision comes from the answer to the opening command, because the one in base was
        // read before that command ran.
        swap.expectedRevision = begun->revision;
        swap.editingSessionId = begun->runtime.proposalEditing->sessionId;
        swap.adjustment = runtime::ProposalAdjustment::swap(games[0].courtId,
                                                            games[0].teams[0].playerIds[0],
                                                            games[1].courtId,
                                                            games[1].teams[0].playerIds[0]);
        auto swapped = mutate([&] { return m_app.proposalEditing().adjustProposalEditing(swap); });
        // A refused swap is only noted; the session goes on to approval either way.
        if (swapped)
            ++m_swaps;
        else
            noteFailure("EDIT_SWAP", swapped.error());
    }

    m_step = Step::APPROVE;
    const Instant dueAt = *night.runtime->nextRoundStartsAt;
    // With the round due at 20:00:00, the two late modes approve at 20:00:00 and 20:00:30. The
    // on-time mode counts its 30 seconds from now instead.
    switch (mode()) {
    case Mode::ON_TIME:
        m_plannedAt = m_clock.nowMs() + kReviewTime;
        break;
    case Mode::LATE_START_NOW:
        // Exactly at the due start: already late.
        m_plannedAt = dueAt;
        break;
    case Mode::LATE_START_AFTER_CHANGEOVER:
        m_plannedAt = dueAt + kReviewTime;
        break;
    }
}

int SimulatedEdits::approve(const runtime::EventState& night)
{
    auto request = runtime::sessionRequestFor(night,
                                              m_actor,
                                              runtime::ControlMode::CONTROLLER,
                                              stillControls(),
                                              runtime::kApprovalNeedsSession);
    // noteFailure returns nothing, so the comma operator supplies the 0. No new instant is
    // planned, which ends the session here.
    if (!request)
        return noteFailure("EDIT_APPROVE", request.error()), 0;
    auto approved =
        mutate([&] { return m_app.proposalEditing().approveProposalEditing(*request); });
    if (!approved) {
        // The draft no longer fits the night (somebody left): rebuild it and try again.
        noteFailure("EDIT_APPROVE", approved.error());
        // m_step is still APPROVE, so the retry ten seconds later comes back to this method with
        // the night read afresh. It is planned even if the rebuild fails.
        rebuild(night);
        m_plannedAt = m_clock.nowMs() + kRetryTime;
        return 0;
    }
    // Only this status leads on to a start choice. STARTED answers 1 so that the caller can count
    // the round, and any other status is counted as approved on time.
    if (approved->status == EditingCommandStatus::AWAITING_START_CHOICE) {
        ++m_approvedLate;
        m_step = Step::CHOOSE;
        m_plannedAt = m_clock.nowMs() + kChoiceTime;
        return 0;
    }
    if (approved->status == EditingCommandStatus::STARTED) {
        ++m_startedNow;
        return 1;
    }
    ++m_approvedOnTime;
    return 0;
}

int SimulatedEdits::choose(const runtime::EventState& night)
{
    auto session = runtime::sessionRequestFor(
        night, m_actor, runtime::ControlMode::CONTROLLER, stillControls(), runtime::kNoStartChoice);
    if (!session)
        return noteFailure("EDIT_START_CHOICE", session.error()), 0;
    runtime::StartChoiceRequest request;
    static_cast<runtime::EditingSessionRequest&>(request) = *session;
    // An on-time session that nevertheless has to choose also takes the second branch and starts
    // after a changeover.
    request.startChoice = mode() == Mode::LATE_START_NOW
                              ? runtime::StartChoice::START_NOW
                              : runtime::StartChoice::START_AFTER_CHANGEOVER;
    auto chosen =
        mutate([&] { return m_app.proposalEditing().resolveProposalStartChoice(request); });
    if (!chosen) {
        // Back to editing, a fresh draft, and approval again.
        noteFailure("EDIT_START_CHOICE", chosen.error());
        runtime::BeginEditingRequest again;
        static_cast<runtime::ProposalEditingRequest&>(again) = *session;
        if (auto reopened =
                mutate([&] { return m_app.proposalEditing().beginProposalEditing(again); });
            !reopened)
            noteFailure("EDIT_BEGIN", reopened.error());
        // The night is read again because the copy passed in predates the reopening. If that read
        // fails, the rebuild is skipped, but approval is still planned.
        if (auto reread = runtime::EventReader(m_app.environment()).openEvent(m_eventId))
            rebuild(*reread);
        m_step = Step::APPROVE;
        m_plannedAt = m_clock.nowMs() + kRetryTime;
        return 0;
    }
    if (chosen->status == EditingCommandStatus::STARTED) {
        ++m_startedNow;
        return 1;
    }
    ++m_startedAfterChangeover;
    return 0;
}

void SimulatedEdits::rebuild(const runtime::EventState& night)
{
    auto request = runtime::sessionRequestFor(night,
                                              m_actor,
                                              runtime::ControlMode::CONTROLLER,
                                              stillControls(),
                                              runtime::kRebuildNeedsSession);
    if (!request)
        return noteFailure("EDIT_REBUILD", request.error());
    auto rebuilt = mutate([&] { return m_app.proposalEditing().rebuildProposalEditing(*request); });
    if (!rebuilt)
        return noteFailure("EDIT_REBUILD", rebuilt.error());
    // Only a rebuild that succeeded is counted; the callers go on to plan an approval in either
    // case.
    ++m_rebuilds;
}

void SimulatedEdits::noteFailure(const char* action, const Error& error)
{
    Json failure{{"action", action}, {"code", error.codeName()}, {"message", error.message}};
    if (error.details.is_object() && error.details.contains("reasonCode"))
        failure["reasonCode"] = error.details["reasonCode"];
    m_failures.push_back(std::move(failure));
}

Json SimulatedEdits::report() const
{
    // The counters overlap: a session approved late and then started at once raises both
    // approvedLate and startedNow. Sessions include those that failed to open, so the outcomes
    // need not add up to them.
    return {{"sessions", m_begun},
            {"swaps", m_swaps},
            {"approvedOnTime", m_approvedOnTime},
            {"approvedLate", m_approvedLate},
            {"startedNow", m_startedNow},
            {"startedAfterChangeover", m_startedAfterChangeover},
            {"rebuilds", m_rebuilds},
            {"failures", m_failures}};
}

} // namespace qv::simulation
