/*
 * Turns each editing command from the board into one guarded call of the proposal editing service
 * and answers with a status, a revision, game ids and warning texts. A facade method copies its
 * arguments into a closure, run() takes that closure to the window's session, and the matching
 * function in editing_commands does the work there. Those functions share one order: shownFor vets
 * the event, a request is built from the state it returned, and gated runs the service. A failure
 * at any step ends the command, and its error reaches the caller unchanged.
 */
#include "facades/ProposalEditingFacadeImpl.h"

#include "runtime/editing/EditingRequests.h"
#include "window/WindowController.h"

#include <QPointer>

#include <exception>

namespace qv::app {

namespace editing_commands {
namespace {

// Wraps a refusal text in NOT_EVENT_CONTROLLER. A window without the event open and a window
// without control both answer with this code, so only the message tells them apart.
Error unavailable(std::string_view message)
{
    return Error::of(ErrorCode::NOT_EVENT_CONTROLLER, std::string(message));
}

// The event the window shows when it is the one the caller saw, and what the command needs of
// it; refusals read the event again where it moved on.
struct Shown
{
    // A copy, so the request can still be built from it whatever happens to the session's open
    // event afterwards.
    runtime::EventState state;
    // Asks the controller afresh on each call instead of repeating the first answer. It goes into
    // the request, so control can be tested again after shownFor has passed.
    std::function<bool()> stillControls;
};

// The checks run from cheapest to most specific: a session with this event open, then the
// revision, then control. Every command must pass here before it builds a request.
Result<Shown> shownFor(ServiceSession& s, const ui::board::EventRef& event)
{
    // The order matters: the session and its open event are tested before the id is read through
    // them.
    if (!s.eventSession || !s.eventSession->state().openEvent
        || s.eventSession->state().openEvent->event.id != event.eventId)
        return unavailable(runtime::kEditingEntryUnavailable);
    const runtime::EventState& state = *s.eventSession->state().openEvent;
    // The match must be exact in both directions. A caller that saw revision 7 while the window
    // holds 8 is refused, and so is one that claims 9.
    if (state.revision != event.expectedRevision) {
        s.eventSession->refresh();
        return Error::of(
            ErrorCode::STALE_REVISION,
            "The Event changed. Review the board and try again.",
            Json{{"expectedRevision", event.expectedRevision}, {"actualRevision", state.revision}});
    }
    auto& controller = s.services.eventController();
    const std::string eventId = event.eventId;
    if (!controller.isController(eventId))
        return unavailable("Current Event control is required.");
    // The closure owns its copy of the event id but only refers to the controller, so it must not
    // be kept longer than the session's services.
    return Shown{state, [&controller, eventId] { return controller.isController(eventId); }};
}

// Runs one service call through the mutation gate and reads the event again when it committed
// or found the event or its draft changed.
const char* const kNotSaved = "Could not save proposal editing. Refresh and try again.";

// The command gets a service built for this call alone, and it runs inside runMutation, never
// directly. The notSaved text is used only when something throws; errors returned by the service
// pass through as they are.
Outcome gated(ServiceSession& s,
              const std::string& eventId,
              const std::function<Outcome(const runtime::ProposalEditing&)>& command,
              const char* notSaved = kNotSaved)
{
    auto& controller = s.services.eventController();
    const runtime::ProposalEditing service(
        s.services.environment(), s.services.matchingExecutor(), controller);
    // Gives result a value to start from. It is never returned: either runMutation replaces it or
    // the catch block leaves first.
    Outcome result = Error::of(ErrorCode::PERSISTENCE_ERROR);
    try {
        result = controller.runMutation<runtime::ProposalEditingResult>(
            eventId, [&] { return command(service); });
    } catch (const std::exception&) {
        // After an exception it is unknown here how far the command got, so the event is read
        // again before the failure is reported. The exception's own text is dropped in favour of
        // notSaved.
        s.eventSession->refresh();
        return Error::of(ErrorCode::PERSISTENCE_ERROR, notSaved);
    }
    // Other errors leave the shown event as it is, since they do not say that it moved on.
    if (result || result.error().code == ErrorCode::STALE_REVISION
        || result.error().code == ErrorCode::PROPOSAL_STALE)
        s.eventSession->refresh();
    return result;
}

// The shared start of the commands that work on a session already open. The callers differ only in
// the text they pass as missing.
Result<runtime::EditingSessionRequest>
sessionRequest(ServiceSession& s, const Shown& shown, std::string_view missing)
{
    return runtime::sessionRequestFor(
        shown.state, s.actorUserId, runtime::ControlMode::CONTROLLER, shown.stillControls, missing);
}

} // namespace

// The one command that builds its request with editingRequestFor instead of sessionRequest,
// because it is the one that enters editing.
Outcome
begin(ServiceSession& s, const ui::board::EventRef& event, domain::EditingEntrySource source)
{
    auto shown = shownFor(s, event);
    if (!shown)
        return shown.error();
    auto common = runtime::editingRequestFor(
        shown->state, s.actorUserId, runtime::ControlMode::CONTROLLER, shown->stillControls);
    if (!common)
        return common.error();
    runtime::BeginEditingRequest request;
    // Fills only the base part of the request through a base reference. The field that belongs to
    // this request type is set on the next line.
    static_cast<runtime::ProposalEditingRequest&>(request) = std::move(*common);
    request.entrySource = source;
    // Capturing the request by reference is sound because gated returns only once the command has
    // given its result.
    return gated(s, event.eventId, [&](const runtime::ProposalEditing& service) {
        return service.beginProposalEditing(request);
    });
}

Outcome adjust(ServiceSession& s,
               const ui::board::EventRef& event,
               const std::string& proposalId,
               const std::string& sessionId,
               const runtime::ProposalAdjustment& adjustment)
{
    auto shown = shownFor(s, event);
    if (!shown)
        return shown.error();
    const auto& state = shown->state;
    // Pointers and optionals are tested before they are read. Both ids must match: the right
    // proposal with session "s1" is still refused when the event now holds "s2".
    const bool sameDraft = state.pendingProposal && state.pendingProposal->id == proposalId
                           && state.runtime && state.runtime->proposalEditing
                           && state.runtime->proposalEditing->sessionId == sessionId;
    if (!sameDraft) {
        s.eventSession->refresh();
        return Error::of(ErrorCode::PROPOSAL_STALE,
                         "The editing session changed. Select the player again.");
    }
    auto common = sessionRequest(s, *shown, runtime::kEditingEntryUnavailable);
    if (!common)
        return common.error();
    runtime::AdjustEditingRequest request;
    static_cast<runtime::EditingSessionRequest&>(request) = std::move(*common);
    request.adjustment = adjustment;
    // Passes its own failure text in place of kNotSaved, so a thrown error is reported as a failed
    // adjustment.
    return gated(
        s,
        event.eventId,
        [&](const runtime::ProposalEditing& service) {
            return service.adjustProposalEditing(request);
        },
        "Could not adjust the proposal. Refresh before trying again.");
}

// Takes no proposal or session id, unlike adjust. The session comes from the open event, and the
// revision check ties it to what the caller saw.
Outcome rebuild(ServiceSession& s, const ui::board::EventRef& event)
{
    auto shown = shownFor(s, event);
    if (!shown)
        return shown.error();
    auto request = sessionRequest(s, *shown, runtime::kRebuildNeedsSession);
    if (!request)
        return request.error();
    return gated(s, event.eventId, [&](const runtime::ProposalEditing& service) {
        return service.rebuildProposalEditing(*request);
    });
}

Outcome approve(ServiceSession& s, const ui::board::EventRef& event)
{
    auto shown = shownFor(s, event);
    if (!shown)
        return shown.error();
    // Built from the state that passed the revision check, so the approval concerns the draft the
    // caller had on screen.
    auto request = sessionRequest(s, *shown, runtime::kApprovalNeedsSession);
    if (!request)
        return request.error();
    return gated(s, event.eventId, [&](const runtime::ProposalEditing& service) {
        return service.approveProposalEditing(*request);
    });
}

// Follows the same path as the other session commands and adds the caller's choice to the request
// before the service sees it.
Outcome
chooseStart(ServiceSession& s, const ui::board::EventRef& event, runtime::StartChoice choice)
{
    auto shown = shownFor(s, event);
    if (!shown)
        return shown.error();
    auto common = sessionRequest(s, *shown, runtime::kNoStartChoice);
    if (!common)
        return common.error();
    runtime::StartChoiceRequest request;
    static_cast<runtime::EditingSessionRequest&>(request) = std::move(*common);
    request.startChoice = choice;
    return gated(s, event.eventId, [&](const runtime::ProposalEditing& service) {
        return service.resolveProposalStartChoice(request);
    });
}

} // namespace editing_commands

namespace {

ui::editing::EditingStatus statusOf(runtime::EditingCommandStatus status)
{
    using ui::editing::EditingStatus;
    switch (status) {
    case runtime::EditingCommandStatus::EDITING:
        return EditingStatus::EDITING;
    case runtime::EditingCommandStatus::APPROVED:
        return EditingStatus::APPROVED;
    case runtime::EditingCommandStatus::AWAITING_START_CHOICE:
        return EditingStatus::AWAITING_START_CHOICE;
    case runtime::EditingCommandStatus::STARTED:
        return EditingStatus::STARTED;
    case runtime::EditingCommandStatus::SCHEDULED:
        return EditingStatus::SCHEDULED;
    }
    // Reached only by a value outside the listed statuses, which is then shown as still editing.
    return EditingStatus::EDITING;
}

const QString kUnavailable = QStringLiteral("Proposal editing is unavailable.");

} // namespace

ProposalEditingFacadeImpl::ProposalEditingFacadeImpl(WindowController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{}

// Carries any command to the session and translates its result for the screen. When there is no
// session to work on, the answer carries kUnavailable.
void ProposalEditingFacadeImpl::run(std::function<editing_commands::Outcome(ServiceSession&)> work,
                                    Done<ui::editing::EditingOutcome> done)
{
    m_controller.withSession<ui::editing::EditingOutcome>(
        this,
        kUnavailable,
        [work = std::move(work)](ServiceSession& s) -> Result<ui::editing::EditingOutcome> {
            auto result = work(s);
            if (!result)
                return result.error();
            ui::editing::EditingOutcome outcome;
            outcome.status = statusOf(result->status);
            outcome.revision = result->revision;
            outcome.gameIds = result->gameIds;
            // Only the message of each warning is kept, in the service's order.
            for (const auto& warning : result->warnings)
                outcome.warnings.push_back(warning.message);
            return outcome;
        },
        std::move(done));
}

void ProposalEditingFacadeImpl::begin(const ui::board::EventRef& event,
                                      domain::EditingEntrySource source,
                                      Done<ui::editing::EditingOutcome> done)
{
    // A refused second begin is answered at once, inside this call, and leaves the flag to the
    // begin that set it.
    if (m_entryPending) {
        done(Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                       std::string(runtime::kEditingEntryUnavailable)));
        return;
    }
    m_entryPending = true;
    // The facade may be destroyed before the answer arrives, so the callback holds a guarded
    // pointer and not this.
    QPointer<ProposalEditingFacadeImpl> self(this);
    run([event, source](ServiceSession& s) { return editing_commands::begin(s, event, source); },
        [self, done = std::move(done)](Result<ui::editing::EditingOutcome> result) {
            // Cleared after success and failure alike, and before done runs, so done itself may
            // start another begin. The caller is answered even when the facade is gone.
            if (self)
                self->m_entryPending = false;
            done(std::move(result));
        });
}

void ProposalEditingFacadeImpl::adjust(const ui::board::EventRef& event,
                                       const std::string& proposalId,
                                       const std::string& sessionId,
                                       const runtime::ProposalAdjustment& adjustment,
                                       Done<ui::editing::EditingOutcome> done)
{
    // The arguments are captured by value because the work runs later, when the caller's
    // references may have ended.
    run(
        [event, proposalId, sessionId, adjustment](ServiceSession& s) {
            return editing_commands::adjust(s, event, proposalId, sessionId, adjustment);
        },
        std::move(done));
}

void ProposalEditingFacadeImpl::rebuild(const ui::board::EventRef& event,
                                        Done<ui::editing::EditingOutcome> done)
{
    run([event](ServiceSession& s) { return editing_commands::rebuild(s, event); },
        std::move(done));
}

void ProposalEditingFacadeImpl::approve(const ui::board::EventRef& event,
                                        Done<ui::editing::EditingOutcome> done)
{
    run([event](ServiceSession& s) { return editing_commands::approve(s, event); },
        std::move(done));
}

void ProposalEditingFacadeImpl::chooseStart(const ui::board::EventRef& event,
                                            ui::editing::StartChoice choice,
                                            Done<ui::editing::EditingOutcome> done)
{
    // Any choice other than START_NOW becomes START_AFTER_CHANGEOVER.
    const runtime::StartChoice core = choice == ui::editing::StartChoice::START_NOW
                                          ? runtime::StartChoice::START_NOW
                                          : runtime::StartChoice::START_AFTER_CHANGEOVER;
    run([event, core](ServiceSession& s) { return editing_commands::chooseStart(s, event, core); },
        std::move(done));
}

} // namespace qv::app
