/*
 * Decides whether the board shows its attention button, and with which label and colour, from a
 * stored copy of the session and the current time. setSession() replaces that copy, passes it to
 * the finish control and to the drawer if there is one, then calls update(), which a timer also
 * repeats once a second. A click opens the drawer, which is built on first use and kept for later.
 * The time comes from the clock unless a fixed value is set, and the drawer is given the same
 * value.
 */
#include "recovery/BoardRecoveryControls.h"

#include "recovery/EventContinuationPanel.h"
#include "recovery/FinishRoundNowControl.h"
#include "recovery/LifecycleDrawer.h"
#include "recovery/LifecycleFacade.h"
#include "recovery/RecoveryText.h"
#include "runtime/recovery/ContinuationTexts.h"
#include "widgets/ActionButton.h"

#include <QTimer>

namespace qv::ui::recovery {

// The finish control takes publish from m_hooks, not from the parameter: hooks has already been
// moved from by then and may be empty.
BoardRecoveryControls::BoardRecoveryControls(LifecycleFacade& facade,
                                             const platform::Clock& clock,
                                             BoardRecoveryHooks hooks,
                                             QWidget* board)
    : QObject(board)
    , m_facade(facade)
    , m_clock(clock)
    , m_hooks(std::move(hooks))
    , m_board(board)
    , m_primary(new ActionButton(ActionButton::Variant::Warning, tr("Continue Event"), board))
    , m_finish(new FinishRoundNowControl(&facade, clock, m_hooks.publish, board))
    , m_tick(new QTimer(this))
{
    m_primary->setObjectName(QStringLiteral("primaryAttentionButton"));
    m_primary->setMinimumHeight(44);
    m_primary->hide();
    // After a failed refresh the button reads "Refresh Event data", so the drawer opens without a
    // continuation request.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        openDrawer(!m_session.refreshError.has_value());
    });
    connect(m_finish, &FinishRoundNowControl::finished, this, [this] {
        if (m_hooks.showCourts)
            m_hooks.showCourts();
    });
    // Attention follows the clock as well as the records: check every second.
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &BoardRecoveryControls::update);
    m_tick->start();
}

BoardRecoveryControls::~BoardRecoveryControls()
{
    // m_drawer is a QPointer and reads null if the drawer has already been destroyed, so it is not
    // deleted twice.
    if (m_drawer)
        m_drawer->deleteLater();
}

std::int64_t BoardRecoveryControls::now() const
{
    return m_fixedNow ? *m_fixedNow : m_clock.nowMs();
}

void BoardRecoveryControls::setFixedNow(std::optional<std::int64_t> now)
{
    m_fixedNow = now;
    // A drawer built later picks the fixed time up in openDrawer().
    if (m_drawer)
        m_drawer->setFixedNow(now);
    update();
}

runtime::ContinuationAssessment BoardRecoveryControls::assessment() const
{
    if (!m_session.openEvent)
        return {};
    const auto& state = *m_session.openEvent;
    const bool held = state.runtime && state.runtime->phase == domain::RuntimePhase::HOLD;
    // A held night is assessed as OPERATOR, a running one as LIVE.
    // EventContinuationPanel::assessment() makes the same choice; if the two differ, the board
    // button and the panel can disagree about the next step.
    return runtime::assessContinuation(state,
                                       now(),
                                       held ? runtime::DeadlineAssessment::OPERATOR
                                            : runtime::DeadlineAssessment::LIVE);
}

bool BoardRecoveryControls::attentionNeeded() const
{
    // Tested before the event itself, so a failed refresh asks for attention even with no event
    // open.
    if (m_session.refreshError)
        return true;
    if (!m_session.openEvent || !m_session.openEvent->event.configuration.timer
        || m_session.openEvent->event.status != domain::EventStatus::RUNNING)
        return false;
    const auto& runtime = m_session.openEvent->runtime;
    const auto assessed = assessment();
    using runtime::ContinuationStep;
    if (assessed.step == ContinuationStep::NONE
        || assessed.step == ContinuationStep::START_MANUALLY)
        return false;
    // Editing the next round is the operator's own doing, not a problem, unless the night is held.
    const bool held = runtime && runtime->phase == domain::RuntimePhase::HOLD;
    // With REVIEW_ASSIGNMENTS and proposalEditing set, the button stays away while the phase is
    // not HOLD and appears when it is.
    if (assessed.step == ContinuationStep::REVIEW_ASSIGNMENTS && runtime && runtime->proposalEditing
        && !held)
        return false;
    return true;
}

QString BoardRecoveryControls::heldNotice() const
{
    if (!m_session.openEvent)
        return {};
    runtime::ContinuationView view;
    // Points into m_session, so the view must not be kept beyond this call.
    view.state = &*m_session.openEvent;
    view.assessment = assessment();
    view.now = now();
    view.formatTime = [](domain::Instant at) { return formatInstantStd(at); };
    const QString where = QString::fromStdString(runtime::continuationNowText(view));
    if (view.assessment.step == runtime::ContinuationStep::CONFIRM_FINISHED
        || view.assessment.step == runtime::ContinuationStep::CONFIRM_NOT_STARTED)
        return tr("Play is held: %1 Select Continue Event and confirm what happened on court.")
            .arg(where);
    return tr("Play is held: %1 Select Continue Event to see what is needed.").arg(where);
}

void BoardRecoveryControls::setSession(const runtime::EventSessionState& session)
{
    m_session = session;
    m_finish->setEvent(session.openEvent, session.mode);
    if (m_drawer)
        m_drawer->setSession(session);
    update();
}

void BoardRecoveryControls::update()
{
    const bool attention = attentionNeeded();
    m_primary->setVisible(attention);
    if (!attention)
        return;
    const auto assessed = assessment();
    const bool firstStart =
        m_session.openEvent && runtime::isFirstRoundState(*m_session.openEvent, assessed);
    // A refresh error outranks the assessed step, because that step rests on data that could not
    // be refreshed.
    if (m_session.refreshError)
        m_primary->setLabel(tr("Refresh Event data"));
    else if (assessed.step == runtime::ContinuationStep::REVIEW_ASSIGNMENTS)
        m_primary->setLabel(tr("Review Assignments"));
    else
        m_primary->setLabel(tr("Continue Event"));
    m_primary->setVariant(!m_session.refreshError && firstStart ? ActionButton::Variant::Primary
                                                                : ActionButton::Variant::Warning);
}

void BoardRecoveryControls::openDrawer(bool continuationRequest)
{
    // The hooks are copied into the drawer once, here; a hook added to BoardRecoveryHooks reaches
    // the drawer only if it is also copied below.
    if (!m_drawer) {
        LifecycleDrawerCallbacks callbacks;
        callbacks.publish = m_hooks.publish;
        callbacks.refresh = m_hooks.refresh;
        callbacks.startRound = m_hooks.startRound;
        callbacks.pauseEvent = m_hooks.pauseEvent;
        callbacks.showBoard = m_hooks.showCourts;
        callbacks.inspectDiagnostics = m_hooks.inspectDiagnostics;
        callbacks.restoreBackup = m_hooks.restoreBackup;
        callbacks.returnToWaiting = m_hooks.returnToWaiting;
        m_drawer = new LifecycleDrawer(&m_facade, m_clock, std::move(callbacks), m_board);
        if (m_fixedNow)
            m_drawer->setFixedNow(m_fixedNow);
    }
    // Needed before open(): setSession() skips a drawer that does not exist yet, so a new one has
    // seen no session.
    m_drawer->setSession(m_session);
    m_drawer->open(continuationRequest);
}

LifecycleDrawer* BoardRecoveryControls::drawer() const
{
    return m_drawer;
}

} // namespace qv::ui::recovery
