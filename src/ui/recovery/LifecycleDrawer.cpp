/*
 * Shows where an event stands and lets the controlling operator run recovery actions on it, one
 * call at a time. The host's session is stored and passed to the continuation panel; update then
 * redraws from it, again every second while the drawer is open, since availability depends on the
 * clock. A chosen action goes through selectAction, a confirmation if it needs one, and runAction
 * to the facade, whose answer becomes a notice and the last message. The busy flag, joined with
 * the panel's, blocks closing and new actions until the answer is in.
 */
#include "recovery/LifecycleDrawer.h"

#include "recovery/ActionConfirmDialog.h"
#include "recovery/EventContinuationPanel.h"
#include "recovery/LifecycleFacade.h"
#include "recovery/LockedRoundAttention.h"
#include "recovery/RecoveryAlert.h"
#include "recovery/RecoveryText.h"
#include "runtime/recovery/ContinuationTexts.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui::recovery {

using runtime::RecoveryAction;

namespace {

QString fromStd(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Approval counts for one proposal. If the approved id is p1 and the pending proposal is p2, the
// result is false, so a newly prepared proposal does not inherit the approval of its predecessor.
bool approvedProposalPending(const runtime::EventState& state)
{
    const auto& runtime = state.runtime;
    return state.pendingProposal && runtime && runtime->completeness
           && runtime->completeness->approvedProposalId
           && *runtime->completeness->approvedProposalId == state.pendingProposal->id;
}

PlainLabel* detailLine(QWidget* parent, const char* name)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The panel and the locked-round box are made in the body, once their callbacks are assembled. The
// detail labels take m_details as their parent in the initialiser list, so that member must be
// declared ahead of them: members initialise in declaration order, not in the order written here.
LifecycleDrawer::LifecycleDrawer(LifecycleFacade* facade,
                                 const platform::Clock& clock,
                                 LifecycleDrawerCallbacks callbacks,
                                 QWidget* host)
    : SideDrawer(tr("Event Status & Controls"), 460, host)
    , m_facade(facade)
    , m_clock(clock)
    , m_callbacks(std::move(callbacks))
    , m_tick(new QTimer(this))
    , m_refreshAlert(new RecoveryAlert(this))
    , m_refreshButton(
          new ActionButton(ActionButton::Variant::Warning, tr("Refresh Event data"), this))
    , m_locked(nullptr)
    , m_completenessError(new RecoveryAlert(this))
    , m_detailsToggle(
          new ActionButton(ActionButton::Variant::Secondary, tr("Technical details"), this))
    , m_details(new QWidget(this))
    , m_summary(detailLine(m_details, "technicalSummary"))
    , m_activeGames(detailLine(m_details, "activeGames"))
    , m_savedRounds(detailLine(m_details, "technicalSavedRounds"))
    , m_timer(detailLine(m_details, "technicalTimer"))
    , m_proposal(detailLine(m_details, "technicalProposal"))
    , m_editing(detailLine(m_details, "technicalEditing"))
    , m_autoStart(detailLine(m_details, "technicalAutoStart"))
    , m_lastMessage(detailLine(m_details, "lastActionMessage"))
    , m_blockers(new RecoveryAlert(m_details))
    , m_inspect(new ActionButton(
          ActionButton::Variant::Secondary, tr("Inspect Event diagnostics"), m_details))
    , m_restore(
          new ActionButton(ActionButton::Variant::Secondary, tr("Restore from backup"), m_details))
{
    setObjectName(QStringLiteral("lifecycleDrawer"));
    setAccessibleName(tr("Event Status & Controls"));
    auto* body = bodyLayout();
    body->setSpacing(theme::kSpaceM);

    m_refreshAlert->setObjectName(QStringLiteral("refreshErrorAlert"));
    m_refreshButton->setObjectName(QStringLiteral("drawerRefreshButton"));
    m_refreshButton->setMinimumHeight(44);
    body->addWidget(m_refreshAlert);
    body->addWidget(m_refreshButton);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] {
        if (m_callbacks.refresh)
            m_callbacks.refresh();
    });

    // openFlow stays empty: this drawer is the place that flow leads to, so the panel acts here.
    ContinuationCallbacks panelCallbacks;
    panelCallbacks.startRound = m_callbacks.startRound;
    panelCallbacks.pauseEvent = m_callbacks.pauseEvent;
    panelCallbacks.reviewAssignments = [this] { reviewAssignments(); };
    panelCallbacks.inspectRecords = m_callbacks.inspectDiagnostics;
    panelCallbacks.publish = m_callbacks.publish;
    m_panel = new EventContinuationPanel(m_facade, m_clock, std::move(panelCallbacks), this);
    body->addWidget(m_panel);
    connect(m_panel, &EventContinuationPanel::busyChanged, this, [this] { update(); });

    LockedRoundCallbacks locked;
    // Wraps a callback so that the drawer closes and the board shows before it runs. The callback
    // is copied into the inner lambda, which outlives this constructor.
    auto toBoard = [this](const std::function<void()>& then) {
        return [this, then] {
            closeToBoard();
            if (then)
                then();
        };
    };
    // The wrapper is itself a callable, so wrapping an absent callback would make it look present
    // to the locked-round box. The tests keep an absent one empty.
    if (m_callbacks.beginEditing)
        locked.beginEditing = toBoard(m_callbacks.beginEditing);
    if (m_callbacks.rebuildRound)
        locked.rebuild = toBoard(m_callbacks.rebuildRound);
    locked.returnToWaiting = m_callbacks.returnToWaiting;
    m_locked = new LockedRoundAttention(std::move(locked), this);
    body->addWidget(m_locked);
    m_completenessError->setObjectName(QStringLiteral("completenessBlocked"));
    body->addWidget(m_completenessError);

    m_detailsToggle->setObjectName(QStringLiteral("technicalDetailsToggle"));
    m_detailsToggle->setCheckable(true);
    m_detailsToggle->setMinimumHeight(44);
    body->addWidget(m_detailsToggle);
    connect(
        m_detailsToggle, &QPushButton::toggled, this, [this](bool on) { setDetailsExpanded(on); });

    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(theme::kSpaceS);
    for (auto* line : {m_summary,
                       m_activeGames,
                       m_savedRounds,
                       m_timer,
                       m_proposal,
                       m_editing,
                       m_autoStart,
                       m_lastMessage})
        details->addWidget(line);
    m_blockers->setObjectName(QStringLiteral("currentBlockers"));
    details->addWidget(m_blockers);
    auto* links = new QHBoxLayout;
    m_inspect->setObjectName(QStringLiteral("drawerInspectButton"));
    m_restore->setObjectName(QStringLiteral("restoreBackupButton"));
    for (auto* button : {m_inspect, m_restore}) {
        button->setMinimumHeight(44);
        links->addWidget(button);
    }
    links->addStretch(1);
    details->addLayout(links);
    connect(m_inspect, &QPushButton::clicked, this, [this] {
        if (m_callbacks.inspectDiagnostics)
            m_callbacks.inspectDiagnostics();
    });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (m_callbacks.restoreBackup)
            m_callbacks.restoreBackup();
    });

    details->addWidget(new Heading(tr("Recovery actions"), 4, m_details));
    const auto& order = runtime::recoveryActionsInDisplayOrder();
    // Row i belongs to order[i], here and in update. Both loops stop at the shorter of the two
    // sizes, so an action beyond the capacity of m_rows gets no row.
    for (std::size_t i = 0; i < order.size() && i < m_rows.size(); ++i) {
        const RecoveryAction action = order[i];
        auto* row = new QFrame(m_details);
        row->setObjectName(QStringLiteral("recoveryAction_")
                           + fromStd(runtime::recoveryActionName(action)));
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, theme::kSpaceXs, 0, theme::kSpaceXs);
        rowLayout->setSpacing(theme::kSpaceXs);
        auto* button = new ActionButton(runtime::recoveryActionNeedsConfirmation(action)
                                            ? ActionButton::Variant::Warning
                                            : ActionButton::Variant::Secondary,
                                        fromStd(runtime::recoveryActionLabel(action)),
                                        row);
        button->setObjectName(QStringLiteral("actionButton"));
        button->setMinimumHeight(44);
        auto* effect = new PlainLabel(fromStd(runtime::recoveryActionEffect(action)), row);
        effect->setWordWrap(true);
        effect->setTextRole(TextRole::Muted);
        auto* unavailable = new PlainLabel(row);
        unavailable->setObjectName(QStringLiteral("unavailableReason"));
        unavailable->setWordWrap(true);
        rowLayout->addWidget(button, 0, Qt::AlignLeft);
        rowLayout->addWidget(effect);
        rowLayout->addWidget(unavailable);
        details->addWidget(row);
        m_rows[i] = {button, unavailable};
        connect(button, &QPushButton::clicked, this, [this, action] { selectAction(action); });
    }
    body->addWidget(m_details);
    body->addStretch(1);

    // A confirmation must not outlive the drawer's time on screen, and the tick has nothing to
    // redraw while the drawer is closed.
    connect(this, &SideDrawer::closed, this, [this] {
        m_tick->stop();
        if (m_dialog)
            m_dialog->reject();
    });
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &LifecycleDrawer::update);
    // Comes last because it leads to update, which uses the panel, the locked-round box and the
    // alerts, so these have to exist by now.
    setDetailsExpanded(false);
}

std::int64_t LifecycleDrawer::now() const
{
    return m_fixedNow ? *m_fixedNow : m_clock.nowMs();
}

bool LifecycleDrawer::isController() const
{
    return m_session.mode == runtime::ControlMode::CONTROLLER;
}

// Two kinds of call can be in flight: a recovery action from this drawer or a continuation call
// from the panel. Either one blocks closing and new actions.
bool LifecycleDrawer::busy() const
{
    return m_actionBusy || m_panel->busy();
}

// The panel gets the same fixed time, or its assessment and the one made here could disagree about
// a deadline.
void LifecycleDrawer::setFixedNow(std::optional<std::int64_t> now)
{
    m_fixedNow = now;
    m_panel->setFixedNow(now);
    update();
}

// On HOLD the deadlines are judged in OPERATOR mode, in the other phases and without a runtime in
// LIVE mode. Without an open event the result is a default assessment; unavailableReason and
// update test for the event before they ask.
runtime::RecoveryAssessment LifecycleDrawer::assessment() const
{
    if (!m_session.openEvent)
        return {};
    const auto& state = *m_session.openEvent;
    const bool held = state.runtime && state.runtime->phase == domain::RuntimePhase::HOLD;
    return runtime::assessRecovery(state,
                                   now(),
                                   held ? runtime::DeadlineAssessment::OPERATOR
                                        : runtime::DeadlineAssessment::LIVE);
}

void LifecycleDrawer::setSession(const runtime::EventSessionState& session)
{
    m_session = session;
    m_panel->setEvent(session.openEvent, session.mode);
    if (m_dialog && session.openEvent)
        m_dialog->setShownRevision(session.openEvent->revision);
    update();
}

// Works from the session last given to setSession, so that call comes first. The question is
// requested after openDrawer, so that it comes up over a drawer already open.
void LifecycleDrawer::open(bool continuationRequest)
{
    setDetailsExpanded(false);
    update();
    openDrawer();
    m_tick->start();
    if (continuationRequest)
        m_panel->requestContinuation();
}

// Runs in two passes when the state changes. A call with true on an unchecked toggle just checks
// it; the toggled signal calls again with true, and now the states agree and the box is shown. A
// click on the toggle enters at the second pass. Thus the button and the box cannot drift apart,
// and the recursion ends after one step.
void LifecycleDrawer::setDetailsExpanded(bool expanded)
{
    if (m_detailsToggle->isChecked() != expanded) {
        m_detailsToggle->setChecked(expanded); // comes back through toggled
        return;
    }
    m_details->setVisible(expanded);
    m_detailsToggle->setLabel(expanded ? tr("Hide technical details") : tr("Technical details"));
    update();
}

// Returns no value when the action may run, otherwise the text to show. The order matters: the
// later steps read the open event, so it is tested first, and the general obstacles win over the
// reasons of a single action.
std::optional<QString> LifecycleDrawer::unavailableReason(RecoveryAction action) const
{
    if (!isController())
        return tr("Only the controlling operator can perform this action.");
    if (!m_facade)
        return tr("Lifecycle services are unavailable.");
    if (!m_session.openEvent)
        return tr("Lifecycle services are unavailable.");
    // Checked ahead of the assessment, so a missing approval is named even if the records give
    // another reason.
    if (action == RecoveryAction::START_NEXT_ROUND_NOW
        && !approvedProposalPending(*m_session.openEvent))
        return tr("PROPOSAL_APPROVAL_REQUIRED \u2014 edit and approve the next round first.");
    const runtime::RecoveryAssessment records = assessment();
    const auto& availability = records.action(action);
    if (availability.available)
        return std::nullopt;
    return fromStd(
        runtime::reasonWithExplanation(availability.reasonCode.value_or("RECOVERY_REQUIRED")));
}

void LifecycleDrawer::update()
{
    const bool callRunning = busy();
    closeButton()->setEnabled(!callRunning);
    if (m_session.refreshError) {
        m_refreshAlert->show(Toast::Severity::Warning,
                             fromStd(*m_session.refreshError)
                                 + tr(" Review refreshed records before making another change."));
        m_refreshButton->show();
    } else {
        m_refreshAlert->hide();
        m_refreshButton->hide();
    }
    m_detailsToggle->setEnabled(!m_panel->busy());
    if (!m_session.openEvent) {
        m_locked->hide();
        m_completenessError->hide();
        return;
    }
    const auto& state = *m_session.openEvent;
    const auto& runtime = state.runtime;
    m_locked->setEvent(state, isController() && !callRunning);
    const bool timed = state.event.configuration.timer.has_value();
    // For untimed events. A block recorded for another generation is ignored: with generationKey
    // g1 and nextPickGenerationKey g2 the alert stays hidden; it appears when both are g2.
    if (!timed && runtime && runtime->completeness && runtime->completeness->blockedReason
        && runtime->completeness->generationKey
               == runtime->nextPickGenerationKey.value_or(std::string()))
        m_completenessError->show(Toast::Severity::Error,
                                  tr("Round completion is blocked: %1")
                                      .arg(fromStd(*runtime->completeness->blockedReason)));
    else
        m_completenessError->hide();

    // The rest is worth computing while the details can be seen. An open confirmation needs it as
    // well, even with the details folded, because the last lines pass it the current availability.
    if (!m_details->isVisible() && !m_dialog)
        return;
    const auto records = assessment();
    const std::int64_t round = runtime ? runtime->roundNumber : 0;
    const QString phase =
        runtime ? fromStd(domain::enumName(runtime->phase)) : QStringLiteral("MISSING");
    m_summary->setText(tr("%1 · Round %2 · Revision %3").arg(phase).arg(round).arg(state.revision));
    const auto active =
        std::count_if(state.games.begin(), state.games.end(), [](const domain::Game& g) {
            return g.status == domain::GameStatus::PLAYING;
        });
    m_activeGames->setText(tr("Active games: %1").arg(active));
    m_savedRounds->setText(tr("Saved rounds and courts") + QLatin1Char('\n')
                           + savedRoundsLines(state).join(QLatin1Char('\n')));
    const QString none = tr("Not scheduled");
    m_timer->setText(tr("Playing ends: ")
                     + formatInstant(runtime ? runtime->playingEndsAt : std::nullopt, none)
                     + QLatin1Char('\n') + tr("Next preparation: ")
                     + formatInstant(runtime ? runtime->nextPickAt : std::nullopt, none)
                     + QLatin1Char('\n') + tr("Proposal locks: ")
                     + formatInstant(runtime ? runtime->nextRoundLockAt : std::nullopt, none)
                     + QLatin1Char('\n') + tr("Next start: ")
                     + formatInstant(runtime ? runtime->nextRoundStartsAt : std::nullopt, none));
    // The pending proposal is for the round after the current one: in round 3 the line reads Round
    // 4, and without a runtime, where round is 0, it reads Round 1. A pending proposal of another
    // type shows as Missing.
    const bool roundProposal =
        state.pendingProposal
        && std::holds_alternative<domain::ProposedRound>(state.pendingProposal->proposal);
    m_proposal->setText(roundProposal ? tr("Proposal: Round %1 · Prepared %2")
                                            .arg(round + 1)
                                            .arg(formatInstant(state.pendingProposal->createdAt))
                                      : tr("Proposal: ") + tr("Missing"));
    const QString editing = runtime && runtime->proposalEditing
                                ? fromStd(domain::enumName(runtime->proposalEditing->status))
                                : tr("Inactive");
    const QString lock = runtime && runtime->nextRoundLockedAt
                             ? formatInstant(runtime->nextRoundLockedAt)
                             : tr("Unlocked");
    m_editing->setText(
        tr("Editing: %1 · Lock: %2 · Approved: %3")
            .arg(editing, lock, approvedProposalPending(state) ? tr("Yes") : tr("No")));
    // Taken from the panel, so the drawer and the panel report the same state. Disabled is the
    // fallback for whatever is neither PAUSED nor ENABLED.
    const auto continuation = m_panel->assessment();
    QString autoStart = tr("Disabled");
    if (continuation.automaticStart == runtime::AutomaticStart::PAUSED)
        autoStart = tr("Intentionally paused");
    else if (continuation.automaticStart == runtime::AutomaticStart::ENABLED)
        autoStart = tr("Enabled");
    m_autoStart->setText(tr("Automatic start: ") + autoStart);
    m_lastMessage->setText(m_lastMessageText);
    m_lastMessage->setVisible(!m_lastMessageText.isEmpty());
    if (records.blockers.empty()) {
        m_blockers->show(Toast::Severity::Success, tr("No lifecycle blockers detected."));
    } else {
        QStringList lines;
        for (const auto& blocker : records.blockers)
            lines << fromStd(runtime::reasonWithExplanation(blocker));
        lines << tr("Use the available actions below. If round identity is unresolved, inspect the "
                    "saved records using "
                    "diagnostics or a backup before retrying.");
        m_blockers->show(
            Toast::Severity::Warning, lines.join(QLatin1Char('\n')), tr("Current blockers"));
    }
    m_inspect->setVisible(static_cast<bool>(m_callbacks.inspectDiagnostics));
    m_restore->setVisible(static_cast<bool>(m_callbacks.restoreBackup));

    const auto& order = runtime::recoveryActionsInDisplayOrder();
    for (std::size_t i = 0; i < order.size() && i < m_rows.size(); ++i) {
        const auto reason = unavailableReason(order[i]);
        // A running call disables the button without giving a reason, as that passes by itself;
        // the text below is for obstacles that last beyond the call.
        m_rows[i].button->setEnabled(!reason && !callRunning);
        m_rows[i].unavailable->setText(reason ? tr("Unavailable: ") + *reason : QString());
        m_rows[i].unavailable->setVisible(reason.has_value());
    }
    // Availability can lapse while the operator reads the confirmation, for example when a
    // deadline passes, so each tick tells the dialog again.
    if (m_dialog && m_dialogAction)
        m_dialog->setAvailable(!unavailableReason(*m_dialogAction));
}

// Starts an action from its row. Those that need no confirmation run at once on the revision
// shown; the others run when the dialog is confirmed. A refusal is both published and kept as the
// last message, so it can still be read in the details.
void LifecycleDrawer::selectAction(RecoveryAction action)
{
    if (busy() || !m_session.openEvent)
        return;
    if (const auto reason = unavailableReason(action)) {
        setLastMessage(*reason);
        publish(Toast::Severity::Error, *reason);
        return;
    }
    const auto& state = *m_session.openEvent;
    if (!runtime::recoveryActionNeedsConfirmation(action)) {
        runAction(action, state.revision);
        return;
    }
    const auto active =
        std::count_if(state.games.begin(), state.games.end(), [](const domain::Game& g) {
            return g.status == domain::GameStatus::PLAYING;
        });
    const QStringList text{
        fromStd(runtime::recoveryActionEffect(action)),
        tr("Round %1; %2 active games. Attendance/dispositions and timer changes commit together "
           "when confirming completion.")
            .arg(state.runtime ? state.runtime->roundNumber : 0)
            .arg(active)};
    // Deleted later rather than at once, so that a dialog still handling an event is not destroyed
    // under its own code.
    if (m_dialog)
        m_dialog->deleteLater();
    auto* dialog = new ActionConfirmDialog(fromStd(runtime::recoveryActionLabel(action)),
                                           text,
                                           tr("Confirm action"),
                                           state.revision,
                                           this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->showMessage(m_lastMessageText.isEmpty() ? QString() : m_lastMessageText);
    m_dialog = dialog;
    m_dialogAction = action;
    connect(dialog, &ActionConfirmDialog::confirmed, this, [this, dialog, action] {
        // The revision comes from the dialog, not from m_session, which may have been replaced
        // since the dialog opened.
        runAction(action, dialog->revision());
    });
    dialog->open();
}

void LifecycleDrawer::runAction(RecoveryAction action, std::int64_t revision)
{
    if (m_actionBusy || !m_facade)
        return;
    // Asked again although selectAction has asked: between opening the dialog and confirming it,
    // time has passed and the session may have changed.
    if (const auto reason = unavailableReason(action)) {
        setLastMessage(*reason);
        publish(Toast::Severity::Error, *reason);
        if (m_dialog)
            m_dialog->showMessage(*reason);
        return;
    }
    // Set before execute, so that an answer given during the call finds the flag up and can clear
    // it; the other order would leave the drawer busy.
    setActionBusy(true);
    QPointer<LifecycleDrawer> self(this);
    QPointer<ActionConfirmDialog> dialog = m_dialog;
    m_facade->execute(
        action, revision, [self, dialog, action](Result<runtime::RecoveryActionResult> result) {
            if (!self)
                return;
            // Has to come before closeToBoard, which does nothing while the drawer is busy.
            self->setActionBusy(false);
            if (!result) {
                QString message = QString::fromStdString(result.error().message);
                const auto& details = result.error().details;
                // The code is added when the details carry one as text: the message Not possible
                // with reasonCode MISSING_PROPOSAL becomes Not possible (MISSING_PROPOSAL). The
                // type tests come first because reading a non-string as a string throws.
                if (details.is_object() && details.contains("reasonCode")
                    && details["reasonCode"].is_string())
                    message += QStringLiteral(" (%1)").arg(
                        QString::fromStdString(details["reasonCode"].get<std::string>()));
                self->publish(Toast::Severity::Error, message);
                self->setLastMessage(message);
                if (dialog)
                    dialog->showMessage(message);
                return;
            }
            self->publish(Toast::Severity::Info,
                          tr("Saved Event state refreshed. Review any remaining blockers in Event "
                             "Status & Controls."));
            self->setLastMessage(
                tr("Saved Event state refreshed. Review any remaining blockers below."));
            if (dialog)
                dialog->accept();
            // These three continue on the board, where the next round is edited or reviewed. After
            // the others the drawer stays open on the remaining blockers.
            if (action == RecoveryAction::EDIT_NEXT_ROUND
                || action == RecoveryAction::REBUILD_NEXT_ROUND
                || action == RecoveryAction::FINISH_ROUND_NOW)
                self->closeToBoard();
        });
}

// Leads to the board with editing switched on. If proposalEditing is already set there is nothing
// to request and the drawer just closes; otherwise EDIT_NEXT_ROUND is sent with the current
// revision, and the drawer closes on success alone. After a failure it stays open and the error is
// published.
void LifecycleDrawer::reviewAssignments()
{
    if (busy() || !m_session.openEvent || !isController())
        return;
    const auto& state = *m_session.openEvent;
    if (state.runtime && state.runtime->proposalEditing) {
        closeToBoard();
        return;
    }
    if (!m_facade)
        return;
    setActionBusy(true);
    QPointer<LifecycleDrawer> self(this);
    m_facade->execute(
        RecoveryAction::EDIT_NEXT_ROUND,
        state.revision,
        [self](Result<runtime::RecoveryActionResult> result) {
            if (!self)
                return;
            self->setActionBusy(false);
            if (!result) {
                self->publish(Toast::Severity::Error,
                              QString::fromStdString(result.error().message));
                return;
            }
            self->publish(Toast::Severity::Success,
                          tr("Editing next-round proposals. Next-round automation is suspended; "
                             "current-round time continues."));
            self->closeToBoard();
        });
}

// Both sides follow the flag: an open dialog is told directly, and update locks or unlocks the
// close button and the action rows.
void LifecycleDrawer::setActionBusy(bool busy)
{
    m_actionBusy = busy;
    if (m_dialog)
        m_dialog->setBusy(busy);
    update();
}

void LifecycleDrawer::setLastMessage(const QString& message)
{
    m_lastMessageText = message;
    update();
}

// Refuses while a call runs, so callers clear the busy flag first. On closing, the closed signal
// stops the tick and rejects an open confirmation.
void LifecycleDrawer::closeToBoard()
{
    if (busy())
        return;
    closeDrawer();
    if (m_callbacks.showBoard)
        m_callbacks.showBoard();
}

void LifecycleDrawer::publish(Toast::Severity severity, const QString& message) const
{
    if (m_callbacks.publish)
        m_callbacks.publish(severity, message);
}

// Swallows Escape while a call runs, in line with the disabled close button. Other keys, and
// Escape at rest, go on to SideDrawer.
void LifecycleDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && busy()) {
        event->accept();
        return;
    }
    SideDrawer::keyPressEvent(event);
}

} // namespace qv::ui::recovery
