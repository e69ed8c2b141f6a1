/*
 * Turns board gestures, buttons and court selectors into asynchronous facade calls, and their
 * answers into notices. setSession() takes in each new state of the night and brings the drag
 * view, the start dialog and the selector choices into line with it. Calls on the session as a
 * whole go through run(), which holds m_callInFlight, while single changes to the draft go through
 * apply(), which holds m_adjusting; busy() joins the two flags so that one kind excludes the
 * other. The answers do not alter the stored session: new state comes in through setSession().
 */
#include "editing/BoardProposalEditing.h"

#include "editing/ProposalStartDialog.h"

#include <QWidget>

#include <algorithm>

namespace qv::ui::editing {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// Marked for translation here and translated later by tr(), so the context string has to stay
// equal to the full class name or the lookup finds nothing.
const char* const kSelected =
    QT_TRANSLATE_NOOP("qv::ui::editing::BoardProposalEditing",
                      "Player selected. Choose a waiting player or another proposed player, then "
                      "press Enter.");

} // namespace

BoardProposalEditing::BoardProposalEditing(ProposalEditingFacade* facade,
                                           Publish publish,
                                           QWidget* board)
    : QObject(board)
    , m_facade(facade)
    , m_publish(std::move(publish))
    , m_board(board)
{}

// The dialog belongs to the board, not to this object, so it would stay behind if this object went
// first. If the dialog went first, the QPointer is null.
BoardProposalEditing::~BoardProposalEditing()
{
    if (m_dialog)
        m_dialog->deleteLater();
}

bool BoardProposalEditing::controller() const
{
    return m_session.mode == runtime::ControlMode::CONTROLLER;
}

// Says nothing about the controlling window or a call under way; callers test controller() and
// busy() separately.
bool BoardProposalEditing::possible() const
{
    return m_facade != nullptr && m_session.openEvent && m_drag.view().permitted();
}

// A refusal from the drag view takes precedence over the absent facade. Without an open event the
// text is empty although possible() is false, so an empty text alone does not mean that editing
// can begin.
QString BoardProposalEditing::refusal() const
{
    if (!m_session.openEvent)
        return {};
    if (const auto& refusal = m_drag.view().refusal)
        return fromStd(*refusal);
    if (!m_facade)
        return tr("Proposal editing is unavailable.");
    return {};
}

bool BoardProposalEditing::awaitingStartChoice() const
{
    const auto& session = m_drag.view().session;
    return session && session->status == domain::ProposalEditingStatus::AWAITING_START_CHOICE;
}

board::EventRef BoardProposalEditing::eventRef() const
{
    if (!m_session.openEvent)
        return {};
    return {m_session.openEvent->event.id, m_session.openEvent->revision};
}

// The drag view has to be replaced first: session(), awaitingStartChoice() and the dialog handling
// below all read from it. The busy state is then passed on again for the new view.
void BoardProposalEditing::setSession(const runtime::EventSessionState& session,
                                      std::optional<domain::Role> role)
{
    m_session = session;
    if (!m_session.openEvent) {
        m_drag.setView({});
        emit changed();
        return;
    }
    const auto& state = *m_session.openEvent;
    m_drag.setView(editingView(state, role, m_session.mode));
    m_drag.setBusy(busy());

    const auto& editing = m_drag.view().session;
    // A session this board finds on opening the night was left by an earlier run or window.
    if (m_shownEventId != state.event.id) {
        m_shownEventId = state.event.id;
        if (editing && m_announced.insert(editing->sessionId).second)
            m_publish(Toast::Severity::Info,
                      tr("Saved proposal editing restored. Next-round automation is suspended; "
                         "current-round time continues."));
    } else if (editing) {
        // A session that appears while its night is on show was not restored, so its id is
        // recorded without a notice. If session S begins on night A and the board goes to night B
        // and back, the insert above finds S already present and stays silent.
        m_announced.insert(editing->sessionId);
    }
    // Selector choices last as long as the session id, so a new revision of the same draft keeps a
    // half-filled court. A different session, or none, clears them.
    if (!editing || editing->sessionId != m_fillSessionId) {
        m_fill.clear();
        m_fillSessionId = editing ? editing->sessionId : std::string();
    }

    const std::optional<domain::ProposalEditingStatus> status =
        editing ? std::optional(editing->status) : std::nullopt;
    // True only on the step into the waiting status, which is why it is worked out before
    // m_lastStatus is overwritten. Later updates with the same status do not reopen a dialog the
    // operator has dismissed; headerAction() does that.
    const bool becameAwaiting =
        status == domain::ProposalEditingStatus::AWAITING_START_CHOICE && m_lastStatus != status;
    m_lastStatus = status;
    if (becameAwaiting && controller())
        openStartDialog();
    else if (m_dialog && !awaitingStartChoice() && !m_dialog->busy())
        m_dialog->reject();
    updateDialog();
    emit changed();
}

// Refused while the night is paused or a game is still being played. A night without games passes,
// because none_of is true for an empty list, and a night without runtime state does not count as
// paused.
bool BoardProposalEditing::canStartNow() const
{
    if (!m_session.openEvent)
        return false;
    const auto& state = *m_session.openEvent;
    if (state.runtime && state.runtime->phase == domain::RuntimePhase::PAUSED)
        return false;
    return std::none_of(state.games.begin(), state.games.end(), [](const domain::Game& game) {
        return game.status == domain::GameStatus::PLAYING;
    });
}

void BoardProposalEditing::updateDialog()
{
    if (!m_dialog)
        return;
    m_dialog->setCanStartNow(canStartNow());
    m_dialog->setFailure(m_lastFailure);
    m_dialog->setBusy(m_callInFlight);
}

void BoardProposalEditing::openStartDialog()
{
    if (!controller() || !awaitingStartChoice())
        return;
    // WA_DeleteOnClose destroys the dialog once closed and the QPointer then becomes null, so a
    // later opening builds a new one. Connecting only on creation keeps a reused dialog from
    // calling choose() twice for one choice.
    if (!m_dialog) {
        m_dialog = new ProposalStartDialog(m_board);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_dialog, &ProposalStartDialog::chosen, this, &BoardProposalEditing::choose);
    }
    updateDialog();
    m_dialog->open();
}

// The single place where the flag changes, so that the drag controller, the dialog and the board's
// listeners learn of it together.
void BoardProposalEditing::setCallInFlight(bool inFlight)
{
    m_callInFlight = inFlight;
    m_drag.setBusy(busy());
    updateDialog();
    emit changed();
}

// The message is kept as well as published, so the start dialog goes on showing it until a later
// call through run() succeeds.
void BoardProposalEditing::fail(const QString& message)
{
    m_lastFailure = message;
    m_publish(Toast::Severity::Error, message);
    updateDialog();
}

// Shared frame of begin(), approve(), rebuild() and choose(). `call` starts the facade operation
// with the completion it is handed; `onSuccess` runs only for an outcome that is neither an error
// nor a wait for the start choice. A request that arrives while another is under way is dropped,
// not queued.
void BoardProposalEditing::run(
    std::function<void(ProposalEditingFacade::Done<EditingOutcome>)> call,
    std::function<void(const EditingOutcome&)> onSuccess)
{
    if (!controller() || !m_facade || busy() || !m_session.openEvent)
        return;
    // Raised before the call, so that an answer delivered at once still finds the flag set and
    // lowers it.
    setCallInFlight(true);
    QPointer<BoardProposalEditing> self(this);
    const std::string eventId = m_session.openEvent->event.id;
    call([self, eventId, onSuccess = std::move(onSuccess)](Result<EditingOutcome> result) {
        if (!self)
            return;
        // Lowered before the night is compared; otherwise an answer that comes after a switch to
        // another night would leave editing locked. Only the event id is compared, so a newer
        // revision of the same night still gets its answer reported.
        self->setCallInFlight(false);
        // An answer about a night the board no longer shows is not reported here.
        if (self->eventRef().eventId != eventId)
            return;
        if (!result) {
            self->fail(fromStd(result.error().message));
            return;
        }
        self->m_lastFailure.clear();
        for (const auto& warning : result->warnings)
            self->m_publish(Toast::Severity::Warning, fromStd(warning));
        // Handled here for every call, in place of onSuccess. openStartDialog() checks the status
        // in the view: if the answer comes before the matching session state, it does nothing yet,
        // and setSession() opens the dialog when that state arrives.
        if (result->status == EditingStatus::AWAITING_START_CHOICE) {
            self->m_publish(Toast::Severity::Info,
                            tr("Proposals approved. Choose when the next round starts."));
            self->openStartDialog();
            return;
        }
        onSuccess(*result);
        self->updateDialog();
    });
}

// Checks possible() itself because run() does not look at the adjustment permission.
// `afterSuccess` is skipped when the call fails or ends in the start choice.
void BoardProposalEditing::begin(domain::EditingEntrySource source,
                                 std::function<void()> afterSuccess)
{
    if (!possible())
        return;
    const board::EventRef event = eventRef();
    // `this` can be captured bare: the first function runs inside run(), the second only after
    // run() has found its QPointer still set.
    run([this, event, source](auto done) { m_facade->begin(event, source, std::move(done)); },
        [this, afterSuccess = std::move(afterSuccess)](const EditingOutcome&) {
            m_publish(Toast::Severity::Success,
                      tr("Editing next-round proposals. Next-round automation is suspended; "
                         "current-round time continues."));
            if (afterSuccess)
                afterSuccess();
        });
}

void BoardProposalEditing::approve()
{
    const board::EventRef event = eventRef();
    run([this, event](auto done) { m_facade->approve(event, std::move(done)); },
        [this](const EditingOutcome& outcome) {
            // AWAITING_START_CHOICE has already been dealt with in run(), so this only separates a
            // round that started from a plain approval.
            m_publish(Toast::Severity::Success,
                      outcome.status == EditingStatus::STARTED
                          ? tr("Proposals approved. Next round started.")
                          : tr("Proposals approved."));
        });
}

void BoardProposalEditing::rebuild()
{
    const board::EventRef event = eventRef();
    run([this, event](auto done) { m_facade->rebuild(event, std::move(done)); },
        [this](const EditingOutcome&) {
            m_publish(Toast::Severity::Success, tr("Proposals rebuilt."));
        });
}

void BoardProposalEditing::choose(StartChoice choice)
{
    const board::EventRef event = eventRef();
    run([this, event, choice](auto done) { m_facade->chooseStart(event, choice, std::move(done)); },
        [this](const EditingOutcome&) {
            m_publish(Toast::Severity::Success, tr("Round start choice saved."));
            // setSession() leaves a busy dialog open, so when the new status arrives ahead of this
            // answer, the closing is done here.
            if (m_dialog) {
                m_dialog->setBusy(false);
                m_dialog->accept();
            }
        });
}

void BoardProposalEditing::headerAction()
{
    if (!possible() || busy())
        return;
    // Tested before session(), because a session waiting for its start choice is also present
    // there and would otherwise be approved a second time.
    if (awaitingStartChoice())
        openStartDialog();
    else if (session())
        approve();
    else
        begin(domain::EditingEntrySource::HEADER);
}

void BoardProposalEditing::rebuildFromBoard()
{
    if (!controller() || busy())
        return;
    if (sessionEditing()) {
        rebuild();
        return;
    }
    // Two calls in a row: run() has lowered m_callInFlight by the time this function is called, so
    // the rebuild is not turned away as busy. It also reads eventRef() anew instead of reusing the
    // revision that begin() sent.
    QPointer<BoardProposalEditing> self(this);
    begin(domain::EditingEntrySource::HEADER, [self] {
        if (self)
            self->rebuild();
    });
}

// Drag and keyboard.

void BoardProposalEditing::select(const EditItem& item, bool keyboard)
{
    if (!controller() || !possible() || !m_drag.interactive())
        return;
    // Taken before a session is opened, as a mark of this attempt. If the mark is 7 and a second
    // drag has moved the counter to 8 by the time the answer comes, the late answer selects
    // nothing.
    const std::uint64_t start = m_drag.nextStart();
    if (sessionEditing()) {
        makeSelection(item, keyboard);
        return;
    }
    // Without a session, an item that cannot be moved must not cause one to be opened.
    if (!m_drag.isSource(item))
        return;
    QPointer<BoardProposalEditing> self(this);
    begin(keyboard ? domain::EditingEntrySource::KEYBOARD : domain::EditingEntrySource::DRAG,
          [self, item, keyboard, start] {
              // A newer drag or selection (or the end of this drag) came first.
              if (self && self->m_drag.counter() == start)
                  self->makeSelection(item, keyboard);
          });
}

// Both routes of select() end here, at once or after begin(). The selection carries the proposal,
// session and revision that apply() sends later.
void BoardProposalEditing::makeSelection(const EditItem& item, bool keyboard)
{
    auto selection = m_drag.selectionFor(item);
    if (!selection)
        return;
    if (keyboard) {
        m_drag.setKeyboardSelection(selection);
        m_publish(Toast::Severity::Info, tr(kSelected));
    } else {
        m_drag.setDragSource(selection);
    }
    emit changed();
}

void BoardProposalEditing::startDrag(const EditItem& item)
{
    select(item, false);
}

void BoardProposalEditing::endDrag()
{
    m_drag.endDrag();
    emit changed();
}

bool BoardProposalEditing::canDrop(const EditItem& target) const
{
    const auto& source = m_drag.dragSource();
    return controller() && source && m_drag.allowed(*source, target);
}

bool BoardProposalEditing::drop(const EditItem& target)
{
    if (!canDrop(target))
        return false;
    // A copy, since apply() clears the controller's selections before it reads the one it is
    // given. The dereference below relies on allowed() having accepted this pair.
    const Selection source = *m_drag.dragSource();
    apply(source, *adjustmentFor(source.item, target));
    return true;
}

// The first Enter picks an item up and the second one places it. Enter on the same item cancels;
// on an ineligible one it drops the selection with an error, so the operator starts again from the
// first step.
void BoardProposalEditing::enter(const EditItem& item)
{
    if (!controller())
        return;
    const auto selection = m_drag.keyboardSelection();
    if (!selection) {
        select(item, true);
        return;
    }
    if (selection->item == item) {
        escape();
        return;
    }
    if (!m_drag.allowed(*selection, item)) {
        m_drag.clearSelections();
        emit changed();
        m_publish(Toast::Severity::Error,
                  tr("This player is not an eligible target for that adjustment."));
        return;
    }
    apply(*selection, *adjustmentFor(selection->item, item));
}

void BoardProposalEditing::escape()
{
    if (!m_drag.keyboardSelection())
        return;
    m_drag.setKeyboardSelection(std::nullopt);
    emit changed();
    m_publish(Toast::Severity::Info, tr("Selection cancelled."));
}

bool BoardProposalEditing::isSelected(const EditItem& item) const
{
    const auto& selection = m_drag.keyboardSelection();
    // The selection must also match the current view, so one made on a draft that has since been
    // replaced is not outlined.
    return selection && selection->item == item && m_drag.view().matches(*selection);
}

void BoardProposalEditing::apply(const Selection& selection,
                                 const runtime::ProposalAdjustment& adjustment)
{
    if (!controller() || !m_facade || busy() || !m_session.openEvent)
        return;
    // Adjustments bypass run() and use their own flag, leaving the start dialog and m_lastFailure
    // untouched. The selection is given up before the answer, so after a failure the player has to
    // be picked again.
    m_adjusting = true;
    m_drag.clearSelections();
    m_drag.setBusy(true);
    emit changed();
    QPointer<BoardProposalEditing> self(this);
    const std::string eventId = m_session.openEvent->event.id;
    // The revision is the selection's, not that of m_session: the request refers to the draft the
    // operator was looking at when picking the player up.
    m_facade->adjust({eventId, selection.revision},
                     selection.proposalId,
                     selection.sessionId,
                     adjustment,
                     [self, eventId](Result<EditingOutcome> result) {
                         if (!self)
                             return;
                         self->m_adjusting = false;
                         self->m_drag.setBusy(self->busy());
                         emit self->changed();
                         if (self->eventRef().eventId != eventId)
                             return;
                         if (!result) {
                             self->m_publish(Toast::Severity::Error,
                                             fromStd(result.error().message));
                             return;
                         }
                         for (const auto& warning : result->warnings)
                             self->m_publish(Toast::Severity::Warning, fromStd(warning));
                         self->m_publish(Toast::Severity::Success, tr("Proposal updated."));
                     });
}

// Filling an empty court.

int BoardProposalEditing::fillSlots() const
{
    return m_drag.view().format == domain::EventFormat::SINGLES ? 2 : 4;
}

// Looks the court up without adding it to the map; a court with no choices yet gives a row of
// empty slots.
std::vector<std::string> BoardProposalEditing::fillChoice(const std::string& courtId) const
{
    auto found = m_fill.find(courtId);
    if (found == m_fill.end())
        return std::vector<std::string>(static_cast<std::size_t>(fillSlots()));
    return found->second;
}

void BoardProposalEditing::setFillChoice(const std::string& courtId,
                                         int slot,
                                         const std::string& playerId)
{
    auto& chosenIds = m_fill[courtId];
    // Pads a new entry with empty ids, and trims or extends an old one if the format has changed.
    // For singles there are 2 slots, so slot 2 is ignored below.
    chosenIds.resize(static_cast<std::size_t>(fillSlots()));
    if (slot < 0 || slot >= fillSlots())
        return;
    chosenIds[static_cast<std::size_t>(slot)] = playerId;
    emit changed();
}

bool BoardProposalEditing::canFill(const std::string& courtId) const
{
    if (!controller() || !m_drag.interactive() || !sessionEditing())
        return false;
    const auto chosenIds = fillChoice(courtId);
    const auto& candidates = m_drag.view().fillCandidates;
    std::set<std::string> distinct;
    for (const auto& id : chosenIds) {
        if (id.empty() || std::find(candidates.begin(), candidates.end(), id) == candidates.end())
            return false;
        distinct.insert(id);
    }
    // Players must differ: choices a, b, b, c give 3 distinct ids for 4 slots and are refused.
    return distinct.size() == chosenIds.size();
}

void BoardProposalEditing::fill(const std::string& courtId)
{
    if (!canFill(courtId))
        return;
    const auto chosenIds = fillChoice(courtId);
    // apply() expects a selection, so one is built from the current view with the first chosen
    // player standing for the group. canFill() has confirmed an editing session, on which
    // session()-> depends.
    auto selection = Selection{EditItem::waiting(chosenIds.front()),
                               m_drag.view().proposalId.value_or(std::string()),
                               m_drag.view().revision,
                               session()->sessionId};
    if (!m_drag.view().matches(selection))
        return;
    domain::ProposedGame game;
    game.courtId = courtId;
    game.format = m_drag.view().format;
    game.source = domain::ProposalSource::MANUAL;
    // The first half of the slots forms one team: a, b, c, d becomes a and b against c and d, and
    // in singles a against b.
    const std::size_t half = chosenIds.size() / 2;
    game.teams = {
        domain::Team{{chosenIds.begin(), chosenIds.begin() + static_cast<std::ptrdiff_t>(half)}},
        domain::Team{{chosenIds.begin() + static_cast<std::ptrdiff_t>(half), chosenIds.end()}}};
    apply(selection, runtime::ProposalAdjustment::fill(std::move(game)));
}

} // namespace qv::ui::editing
