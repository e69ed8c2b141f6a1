/*
 * Shows where the event stands, what comes next and the buttons that fit, and sends the operator's
 * answer to the facade. update() rebuilds the whole display from the stored state, control mode,
 * busy flag, details flag and time; it runs each second and after changes to them. A click checks
 * canAct(), then runs a callback, opens the confirmation dialog or calls runContinue(), which
 * allows one call at a time. The dialog keeps the revision it was opened on and blocks confirming
 * once another is shown. Results are kept with a revision so that update() can drop them when the
 * event moves on.
 */
#include "recovery/EventContinuationPanel.h"

#include "recovery/LifecycleFacade.h"
#include "recovery/RecoveryAlert.h"
#include "recovery/RecoveryText.h"
#include "runtime/recovery/ContinuationTexts.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui::recovery {

using runtime::ContinuationStep;

namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// An attendance counts unless its status is LEFT. An empty list, or one where all have left, gives
// false, which keeps the first start disabled in update().
bool anyoneCheckedIn(const runtime::EventState& state)
{
    return std::any_of(
        state.attendance.begin(), state.attendance.end(), [](const domain::Attendance& a) {
            return a.status != domain::AttendanceStatus::LEFT;
        });
}

} // namespace

// The widgets inside the details box take m_detailsBox as their parent, so it has to be
// initialised before them. Members are initialised in the order the class declares them, not in
// the order of this list. The closing update() touches nearly all the widgets, so it must stay
// after their creation.
EventContinuationPanel::EventContinuationPanel(LifecycleFacade* facade,
                                               const platform::Clock& clock,
                                               ContinuationCallbacks callbacks,
                                               QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_clock(clock)
    , m_callbacks(std::move(callbacks))
    , m_tick(new QTimer(this))
    , m_now(new PlainLabel(this))
    , m_next(new PlainLabel(this))
    , m_guidance(new RecoveryAlert(this))
    , m_resultAlert(new RecoveryAlert(this))
    , m_observer(new PlainLabel(tr("Only the controlling operator can change this Event."), this))
    , m_continue(new ActionButton(ActionButton::Variant::Warning, tr("Continue Event"), this))
    , m_review(new ActionButton(ActionButton::Variant::Warning, tr("Review Assignments"), this))
    , m_start(new ActionButton(ActionButton::Variant::Primary, QString(), this))
    , m_pause(new ActionButton(ActionButton::Variant::Secondary, tr("Pause Event"), this))
    , m_startNow(new ActionButton(ActionButton::Variant::Primary, tr("Start Now"), this))
    , m_viewDetails(
          new ActionButton(ActionButton::Variant::Warning, tr("View Recovery Details"), this))
    , m_detailsBox(new QWidget(this))
    , m_savedRounds(new PlainLabel(m_detailsBox))
    , m_back(new ActionButton(
          ActionButton::Variant::Secondary, tr("Back to Event status"), m_detailsBox))
    , m_reassess(new ActionButton(
          ActionButton::Variant::Primary, tr("Reassess Saved Records"), m_detailsBox))
    , m_inspect(new ActionButton(
          ActionButton::Variant::Secondary, tr("Inspect Event diagnostics"), m_detailsBox))
    , m_inspectHint(new PlainLabel(
          tr("Use Event diagnostics or export a backup to inspect these records."), m_detailsBox))
{
    setObjectName(QStringLiteral("eventContinuationPanel"));
    setAccessibleName(tr("Event continuation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceS);
    layout->addWidget(new Heading(tr("Event continuation"), 3, this));
    m_now->setObjectName(QStringLiteral("continuationNow"));
    m_now->setWordWrap(true);
    m_now->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
    m_next->setObjectName(QStringLiteral("continuationNext"));
    m_next->setWordWrap(true);
    m_next->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
    layout->addWidget(m_now);
    layout->addWidget(m_next);
    m_guidance->setObjectName(QStringLiteral("continuationGuidance"));
    m_resultAlert->setObjectName(QStringLiteral("continuationResult"));
    layout->addWidget(m_guidance);
    layout->addWidget(m_resultAlert);
    m_observer->setObjectName(QStringLiteral("continuationObserver"));
    m_observer->setWordWrap(true);
    m_observer->setTextRole(TextRole::Muted);
    layout->addWidget(m_observer);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(theme::kSpaceS);
    // The order of the rows is also the order of the buttons from left to right; update() decides
    // which of them are visible.
    const std::pair<ActionButton*, const char*> named[] = {
        {m_continue, "continueEventButton"},
        {m_review, "reviewAssignmentsButton"},
        {m_start, "startNextRoundButton"},
        {m_pause, "pauseEventButton"},
        {m_startNow, "startNowButton"},
        {m_viewDetails, "viewRecoveryDetailsButton"}};
    for (const auto& [button, name] : named) {
        button->setObjectName(QLatin1String(name));
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_detailsBox->setObjectName(QStringLiteral("savedRoundsAndCourts"));
    auto* details = new QVBoxLayout(m_detailsBox);
    details->setContentsMargins(0, 0, 0, 0);
    details->addWidget(new Heading(tr("Saved rounds and courts"), 4, m_detailsBox));
    m_savedRounds->setObjectName(QStringLiteral("savedRoundsList"));
    m_savedRounds->setWordWrap(true);
    m_savedRounds->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(m_savedRounds);
    auto* detailButtons = new QHBoxLayout;
    for (auto* button : {m_back, m_reassess, m_inspect}) {
        button->setMinimumHeight(44);
        detailButtons->addWidget(button);
    }
    m_back->setObjectName(QStringLiteral("backToStatusButton"));
    m_reassess->setObjectName(QStringLiteral("reassessButton"));
    m_inspect->setObjectName(QStringLiteral("inspectDiagnosticsButton"));
    detailButtons->addStretch(1);
    details->addLayout(detailButtons);
    m_inspectHint->setWordWrap(true);
    m_inspectHint->setTextRole(TextRole::Muted);
    details->addWidget(m_inspectHint);
    layout->addWidget(m_detailsBox);

    connect(m_continue, &QPushButton::clicked, this, &EventContinuationPanel::continueClicked);
    // openFlow takes precedence when the owner supplies it; reviewAssignments is the fallback, and
    // with neither set the click does nothing.
    connect(m_review, &QPushButton::clicked, this, [this] {
        if (!canAct())
            return;
        if (m_callbacks.openFlow)
            m_callbacks.openFlow();
        else if (m_callbacks.reviewAssignments)
            m_callbacks.reviewAssignments();
    });
    connect(m_start, &QPushButton::clicked, this, [this] {
        if (canAct() && m_callbacks.startRound)
            m_callbacks.startRound();
    });
    // Runs the same callback as m_start. The two differ in when update() shows them: m_start for a
    // manual start, this one to cut a changeover short.
    connect(m_startNow, &QPushButton::clicked, this, [this] {
        if (canAct() && m_callbacks.startRound)
            m_callbacks.startRound();
    });
    connect(m_pause, &QPushButton::clicked, this, [this] {
        if (canAct() && m_callbacks.pauseEvent)
            m_callbacks.pauseEvent();
    });
    connect(m_viewDetails, &QPushButton::clicked, this, [this] {
        if (!canAct())
            return;
        if (m_callbacks.openFlow)
            m_callbacks.openFlow();
        else
            enterDetails();
    });
    // Leaving the details changes nothing in the event, so this needs no canAct().
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_details = false;
        update();
    });
    // Sends the current revision with no confirmation: the operator asks for a new look at the
    // records and claims nothing about play on court.
    connect(m_reassess, &QPushButton::clicked, this, [this] {
        if (canAct() && m_state)
            runContinue(m_state->revision, std::nullopt);
    });
    // Not limited to the controller, since canAct() is not asked here; an observer can use it too.
    connect(m_inspect, &QPushButton::clicked, this, [this] {
        if (m_callbacks.inspectRecords)
            m_callbacks.inspectRecords();
    });

    m_tick->setInterval(1000);
    // The assessment and the texts depend on the time, so they can change without a new state
    // arriving.
    connect(m_tick, &QTimer::timeout, this, &EventContinuationPanel::update);
    m_tick->start();
    update();
}

EventContinuationPanel::~EventContinuationPanel()
{
    if (m_dialog)
        m_dialog->deleteLater();
}

std::int64_t EventContinuationPanel::now() const
{
    return m_fixedNow ? *m_fixedNow : m_clock.nowMs();
}

// An empty mode does not equal CONTROLLER, so the panel stays read-only until the mode is known.
bool EventContinuationPanel::isController() const
{
    return m_mode == runtime::ControlMode::CONTROLLER;
}

// The common gate for actions that change the event. Code that passes it may use m_facade and
// m_state without further null checks.
bool EventContinuationPanel::canAct() const
{
    return isController() && !m_busy && m_facade && m_state;
}

// Gives 0 when there is no event or the event has no timer; the dialog texts receive that value as
// it is.
std::int64_t EventContinuationPanel::changeoverSeconds() const
{
    if (!m_state || !m_state->event.configuration.timer)
        return 0;
    return m_state->event.configuration.timer->changeoverDurationSeconds;
}

void EventContinuationPanel::setFixedNow(std::optional<std::int64_t> now)
{
    m_fixedNow = now;
    // With a fixed time the ticks would show the same thing again, so the timer rests until the
    // real clock is back.
    if (now)
        m_tick->stop();
    else
        m_tick->start();
    update();
}

runtime::ContinuationAssessment EventContinuationPanel::assessment() const
{
    if (!m_state)
        return {};
    const bool held = m_state->runtime && m_state->runtime->phase == domain::RuntimePhase::HOLD;
    // HOLD selects OPERATOR and anything else, including a missing runtime, selects LIVE. Keep
    // this in step with BoardRecoveryControls::assessment().
    return runtime::assessContinuation(*m_state,
                                       now(),
                                       held ? runtime::DeadlineAssessment::OPERATOR
                                            : runtime::DeadlineAssessment::LIVE);
}

void EventContinuationPanel::setEvent(const std::optional<runtime::EventState>& state,
                                      std::optional<runtime::ControlMode> mode)
{
    // Has to be worked out before m_state is overwritten. It is also true when either side is
    // empty, so opening the first event or closing the current one clears the old result and
    // details as well.
    const bool otherEvent = !state || !m_state || state->event.id != m_state->event.id;
    m_state = state;
    m_mode = mode;
    if (otherEvent) {
        // Nothing said about one night carries over to another.
        if (m_dialog)
            m_dialog->reject();
        m_details = false;
        m_result.reset();
    }
    // Tells an open dialog about the new state; if its own revision differs, it blocks confirming.
    if (m_dialog && m_state)
        m_dialog->setShownRevision(m_state->revision);
    update();
}

void EventContinuationPanel::update()
{
    // Without an event everything is hidden and the function returns, because the rest
    // dereferences the state and the assessment would be empty.
    if (!m_state) {
        m_now->setText(QString());
        m_next->setText(QString());
        m_guidance->hide();
        m_resultAlert->hide();
        for (auto* button : {m_continue, m_review, m_start, m_pause, m_startNow, m_viewDetails})
            button->hide();
        m_detailsBox->hide();
        m_observer->hide();
        return;
    }
    const auto& state = *m_state;
    const runtime::ContinuationAssessment assessed = assessment();
    runtime::ContinuationView view;
    // The view borrows the state by pointer and is used only within this call.
    view.state = &state;
    view.assessment = assessed;
    view.now = now();
    view.formatTime = [](domain::Instant at) { return formatInstantStd(at); };
    view.detailsMode = m_details;

    m_now->setText(tr("Now: ") + fromStd(runtime::continuationNowText(view)));
    m_next->setText(tr("Next: ") + fromStd(runtime::continuationNextText(view)));
    const QString guidance = fromStd(runtime::continuationGuidanceText(view));
    m_guidance->show(runtime::isGuidanceWarning(view) ? Toast::Severity::Warning
                                                      : Toast::Severity::Info,
                     guidance);

    // A result stands until the night moves past it.
    if (m_result && state.revision > m_result->revision)
        m_result.reset();
    // A result that repeats the guidance word for word is not shown a second time.
    if (m_result && m_result->text != guidance)
        m_resultAlert->show(m_result->severity, m_result->text);
    else
        m_resultAlert->hide();

    const bool controller = isController();
    m_observer->setVisible(!controller);
    const bool ready = canAct();
    const ContinuationStep step = assessed.step;
    const bool firstStart = runtime::isFirstStart(view);
    const auto& runtime = state.runtime;
    const bool held = runtime && runtime->phase == domain::RuntimePhase::HOLD;
    const bool editing = runtime && runtime->proposalEditing.has_value();
    // Empty when the runtime, its completeness record or the reason itself is missing.
    const std::optional<std::string> blockReason =
        runtime && runtime->completeness ? runtime->completeness->blockedReason : std::nullopt;
    // True when the assessment gives no reason beyond the block already stored. With a stored
    // reason A, the codes {A, A} pass and {A, B} do not. The test for an empty list is needed
    // because all_of is true for one.
    const bool onlyStoredBlock =
        blockReason && !assessed.reasonCodes.empty()
        && std::all_of(assessed.reasonCodes.begin(),
                       assessed.reasonCodes.end(),
                       [&](const std::string& reason) { return reason == *blockReason; });

    bool showContinue = false;
    bool showReview = false;
    // Picks between Continue and Review; at most one of them is set. The steps that set neither
    // are served by the other buttons below.
    switch (step) {
    case ContinuationStep::CONFIRM_FINISHED:
    case ContinuationStep::CONFIRM_NOT_STARTED:
    case ContinuationStep::RESUME:
    case ContinuationStep::PREPARE_ASSIGNMENTS:
        showContinue = true;
        break;
    case ContinuationStep::REVIEW_ASSIGNMENTS:
        // A held night gets Continue. Otherwise Continue needs both no open edit and no reason but
        // the stored block; an edit in progress or any further reason leads to Review.
        showContinue = held || (!editing && onlyStoredBlock);
        showReview = !showContinue;
        break;
    case ContinuationStep::NONE:
    case ContinuationStep::INSPECT_RECORDS:
    case ContinuationStep::START_MANUALLY:
        break;
    }
    // The assessment names the round before the one to start: with roundNumber 3 the button reads
    // "Start Round 4".
    const std::int64_t next = assessed.roundNumber + 1;
    m_continue->setVisible(!m_details && showContinue);
    // The very first start also needs someone checked in. Later continuations do not look at
    // attendance here.
    m_continue->setEnabled(ready && !(firstStart && !anyoneCheckedIn(state)));
    m_continue->setVariant(firstStart ? ActionButton::Variant::Primary
                                      : ActionButton::Variant::Warning);
    m_review->setVisible(!m_details && showReview);
    m_review->setEnabled(ready);
    m_start->setLabel(tr("Start Round %1").arg(next));
    // A missing callback hides the button instead of leaving one that does nothing. Pause and
    // Start Now below follow the same rule.
    m_start->setVisible(!m_details && step == ContinuationStep::START_MANUALLY
                        && m_callbacks.startRound);
    m_start->setEnabled(ready);
    // When no step is needed, the play state decides: PLAYING offers Pause, CHANGEOVER offers
    // Start Now, and other values offer neither.
    m_pause->setVisible(!m_details && step == ContinuationStep::NONE
                        && assessed.play == runtime::ContinuationPlay::PLAYING
                        && m_callbacks.pauseEvent);
    m_pause->setEnabled(ready);
    m_startNow->setVisible(!m_details && step == ContinuationStep::NONE
                           && assessed.play == runtime::ContinuationPlay::CHANGEOVER
                           && m_callbacks.startRound);
    m_startNow->setEnabled(ready);
    m_viewDetails->setVisible(!m_details && step == ContinuationStep::INSPECT_RECORDS);
    m_viewDetails->setEnabled(ready);

    // Details mode hides the action buttons above and stays on until Back is pressed or another
    // event arrives, even if the assessed step changes meanwhile.
    m_detailsBox->setVisible(m_details);
    if (m_details) {
        m_savedRounds->setText(savedRoundsLines(state).join(QLatin1Char('\n')));
        m_back->setEnabled(!m_busy);
        // Reassessing makes sense only while the records still need inspection, so the button goes
        // once the step has changed, while the list stays readable.
        m_reassess->setVisible(step == ContinuationStep::INSPECT_RECORDS);
        m_reassess->setEnabled(ready);
        m_inspect->setVisible(static_cast<bool>(m_callbacks.inspectRecords));
        // The hint takes the place of the button when no inspection callback was given.
        m_inspectHint->setVisible(!m_callbacks.inspectRecords);
    }
}

// Opens the confirmation directly, without going through openFlow as continueClicked() does. For
// steps that need no confirmation it does nothing, so it never sends a call by itself.
void EventContinuationPanel::requestContinuation()
{
    if (!canAct())
        return;
    const ContinuationStep step = assessment().step;
    if (step == ContinuationStep::CONFIRM_FINISHED)
        openConfirmation(runtime::Confirmation::ROUND_FINISHED);
    else if (step == ContinuationStep::CONFIRM_NOT_STARTED)
        openConfirmation(runtime::Confirmation::NEXT_ROUND_NOT_STARTED);
}

void EventContinuationPanel::continueClicked()
{
    if (!canAct())
        return;
    // Assessed again at the click, because time may have passed a deadline since the last tick.
    const ContinuationStep step = assessment().step;
    if (step == ContinuationStep::CONFIRM_FINISHED
        || step == ContinuationStep::CONFIRM_NOT_STARTED) {
        if (m_callbacks.openFlow)
            m_callbacks.openFlow();
        else
            openConfirmation(step == ContinuationStep::CONFIRM_FINISHED
                                 ? runtime::Confirmation::ROUND_FINISHED
                                 : runtime::Confirmation::NEXT_ROUND_NOT_STARTED);
        return;
    }
    // The remaining steps, such as RESUME, ask nothing about what happened on court, so the call
    // goes out at once without a confirmation.
    runContinue(m_state->revision, std::nullopt);
}

// Builds a new dialog for each question, since its texts, round number and revision are fixed at
// construction.
void EventContinuationPanel::openConfirmation(runtime::Confirmation confirmation)
{
    if (!m_state)
        return;
    if (m_dialog)
        m_dialog->deleteLater();
    const runtime::ContinuationAssessment assessed = assessment();
    auto* dialog = new ContinuationDialog(fromStd(m_state->event.name),
                                          confirmation,
                                          assessed.roundNumber,
                                          changeoverSeconds(),
                                          assessed.automaticStart,
                                          m_state->revision,
                                          this);
    m_dialog = dialog;
    // A replaced dialog lives on until its deferred deletion runs, so its signal counts only while
    // it is still the current one. The revision sent is the dialog's own: the answer belongs to
    // the state the question was asked about.
    connect(dialog, &ContinuationDialog::confirmed, this, [this, dialog] {
        if (m_dialog == dialog)
            runContinue(dialog->revision(), dialog->confirmationAsked());
    });
    // Being unsure sends nothing to the facade; it closes the dialog and shows the saved rounds.
    connect(dialog, &ContinuationDialog::notSure, this, [this, dialog] {
        dialog->reject();
        enterDetails();
    });
    // open() returns at once; the answer arrives through the signals connected above.
    dialog->open();
}

void EventContinuationPanel::enterDetails()
{
    m_details = true;
    update();
}

// The dialog is told first, so that by the time busyChanged is emitted the dialog, the buttons and
// the flag agree.
void EventContinuationPanel::setBusy(bool busy)
{
    m_busy = busy;
    if (m_dialog)
        m_dialog->setBusy(busy);
    update();
    emit busyChanged(busy);
}

void EventContinuationPanel::publish(Toast::Severity severity, const QString& message) const
{
    if (m_callbacks.publish)
        m_callbacks.publish(severity, message);
}

// Sends one continuation request. The busy flag set here makes canAct() false, which turns away a
// second request until the callback clears it. A confirmation is passed on only when the operator
// answered a question.
void EventContinuationPanel::runContinue(std::int64_t revision,
                                         std::optional<runtime::Confirmation> confirmation)
{
    if (!canAct())
        return;
    // Set before the call, so that a callback that runs immediately still clears the flag last.
    setBusy(true);
    // Kept by value, since another event may replace m_state before the answer arrives.
    const std::string eventId = m_state->event.id;
    // The panel may be destroyed while the call runs; the guarded pointer lets the callback notice
    // this and return.
    QPointer<EventContinuationPanel> self(this);
    m_facade->continueEvent(
        revision,
        confirmation,
        [self, eventId, revision](Result<runtime::ContinuationOutcome> result) {
            if (!self)
                return;
            // Comes before anything that closes the dialog, because ContinuationDialog::done()
            // ignores requests while busy.
            self->setBusy(false);
            const bool sameEvent = self->m_state && self->m_state->event.id == eventId;
            if (!result) {
                const QString message = fromStd(result.error().message);
                // The message is published even when another event is now open, so the operator
                // still learns how the call ended. The panel's own result and the dialog are left
                // alone in that case.
                self->publish(Toast::Severity::Error, message);
                if (!sameEvent)
                    return;
                self->m_result = ShownResult{message, Toast::Severity::Error, revision};
                const auto code = result.error().code;
                // A stale revision or lost control cannot be cured by confirming again, so those
                // two lock the button. Other errors show the message and leave the button usable
                // for another try.
                if (self->m_dialog)
                    self->m_dialog->setRefused(message,
                                               code == ErrorCode::STALE_REVISION
                                                   || code == ErrorCode::NOT_EVENT_CONTROLLER);
                self->update();
                return;
            }
            const runtime::ContinuationStatus status = result->status;
            const QString text =
                fromStd(runtime::continuationResultText(status, result->assessment, self->now()));
            // Warnings are tested first, a round that is ready for a manual start is information,
            // and the rest count as success.
            const Toast::Severity severity =
                runtime::isResultWarning(status) ? Toast::Severity::Warning
                : status == runtime::ContinuationStatus::MANUAL_START_READY
                    ? Toast::Severity::Info
                    : Toast::Severity::Success;
            self->publish(severity, text);
            if (!sameEvent)
                return;
            // Stored with the revision from the outcome, not the one sent. If 7 was sent and the
            // outcome carries 8, the text survives the arrival of state 8 and is dropped at 9.
            self->m_result = ShownResult{text, severity, result->revision};
            if (self->m_dialog)
                self->m_dialog->accept();
            self->update();
        });
}

// The confirmation dialog.

ContinuationDialog::ContinuationDialog(const QString& eventName,
                                       runtime::Confirmation confirmation,
                                       std::int64_t roundNumber,
                                       std::int64_t changeoverSeconds,
                                       runtime::AutomaticStart automaticStart,
                                       std::int64_t revision,
                                       QWidget* parent)
    : QDialog(parent)
    , m_confirmation(confirmation)
    , m_revision(revision)
    , m_warning(new RecoveryAlert(this))
    , m_error(new RecoveryAlert(this))
    , m_cancel(new ActionButton(ActionButton::Variant::Secondary, tr("Cancel"), this))
    , m_notSure(new ActionButton(ActionButton::Variant::Secondary, tr("I'm not sure"), this))
    , m_confirm(new ActionButton(
          ActionButton::Variant::Primary,
          fromStd(runtime::confirmationButtonLabel(confirmation, changeoverSeconds)),
          this))
{
    setObjectName(QStringLiteral("continuationDialog"));
    const QString title = tr("Continue %1").arg(eventName);
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    setProperty("modalDialog", true);
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(new Heading(title, 2, this));
    auto* question =
        new PlainLabel(fromStd(runtime::confirmationQuestion(confirmation, roundNumber)), this);
    question->setObjectName(QStringLiteral("continuationQuestion"));
    question->setWordWrap(true);
    question->setFont(theme::font(theme::kFontHeading2, QFont::Bold));
    layout->addWidget(question);
    auto* explanation = new PlainLabel(
        fromStd(runtime::confirmationExplanation(confirmation, changeoverSeconds, automaticStart)),
        this);
    explanation->setObjectName(QStringLiteral("continuationExplanation"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    m_warning->setObjectName(QStringLiteral("continuationChanged"));
    m_error->setObjectName(QStringLiteral("continuationError"));
    layout->addWidget(m_warning);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_notSure->setObjectName(QStringLiteral("notSureButton"));
    m_confirm->setObjectName(QStringLiteral("confirmContinuationButton"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_notSure);
    connect(m_notSure, &QPushButton::clicked, this, &ContinuationDialog::notSure);
    // This button exists for one of the questions only, which is why updateState() tests it for
    // null. "It started" emits notSure as well: the answer contradicts the confirmation, so the
    // panel shows the records instead of sending anything.
    if (confirmation == runtime::Confirmation::NEXT_ROUND_NOT_STARTED) {
        m_started = new ActionButton(ActionButton::Variant::Secondary, tr("It started"), this);
        m_started->setObjectName(QStringLiteral("itStartedButton"));
        buttons->addWidget(m_started);
        connect(m_started, &QPushButton::clicked, this, &ContinuationDialog::notSure);
    }
    buttons->addWidget(m_confirm);
    // Runs after the last button is created, so the optional one gets the same height.
    for (auto* button : findChildren<ActionButton*>())
        button->setMinimumHeight(44);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checks the same flags that updateState() uses to enable the button, so confirmed() is not
    // emitted in a blocked state.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!m_busy && !m_moved && !m_refused)
            emit confirmed();
    });
    updateState();
}

// m_moved is set here and not cleared again. A dialog opened on 12 that is shown 13 stays blocked
// even if 12 is shown afterwards; it has to be opened anew.
void ContinuationDialog::setShownRevision(std::int64_t revision)
{
    if (revision != m_revision)
        m_moved = true;
    updateState();
}

// Only a stale refusal locks the confirm button; otherwise the error is shown and the dialog can
// be confirmed again.
void ContinuationDialog::setRefused(const QString& message, bool stale)
{
    if (stale)
        m_refused = true;
    m_error->show(Toast::Severity::Error, message);
    updateState();
}

void ContinuationDialog::setBusy(bool busy)
{
    m_busy = busy;
    updateState();
}

// accept(), reject(), Escape and the window's close button all end up here, so this one test keeps
// the dialog open during a call.
void ContinuationDialog::done(int result)
{
    // A confirmation in flight cannot be abandoned halfway.
    if (m_busy)
        return;
    QDialog::done(result);
}

void ContinuationDialog::updateState()
{
    if (m_moved || m_refused)
        m_warning->show(
            Toast::Severity::Warning,
            tr("The Event changed. Cancel and review the latest state before confirming."));
    else
        m_warning->hide();
    m_confirm->setEnabled(!m_busy && !m_moved && !m_refused);
    m_cancel->setEnabled(!m_busy);
    m_notSure->setEnabled(!m_busy);
    if (m_started)
        m_started->setEnabled(!m_busy);
}

} // namespace qv::ui::recovery
