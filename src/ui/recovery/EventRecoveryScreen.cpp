/*
 * Keeps the recovery view of one event in step with the session its host passes in. Each session
 * is stored and spread to the name, the continuation panel and, if it exists, the drawer; the
 * drawer is built on first opening and gets the stored session then. Acting on the event is left
 * to the panel and the drawer, while backup, diagnostics and refresh requests leave as signals for
 * the host.
 */
#include "recovery/EventRecoveryScreen.h"

#include "recovery/EventContinuationPanel.h"
#include "recovery/LifecycleDrawer.h"
#include "recovery/RecoveryAlert.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qv::ui::recovery {

EventRecoveryScreen::EventRecoveryScreen(LifecycleFacade& facade,
                                         const platform::Clock& clock,
                                         QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_clock(clock)
    , m_content(new QWidget(this))
    , m_name(new PlainLabel(m_content))
    , m_panel(nullptr)
    , m_error(new RecoveryAlert(m_content))
{
    setObjectName(QStringLiteral("eventRecoveryScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(new Heading(tr("Event recovery"), 1, this));
    layout->addWidget(m_content);
    layout->addStretch(1);

    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(theme::kSpaceM);
    m_name->setObjectName(QStringLiteral("recoveryEventName"));
    m_name->setFont(theme::font(theme::kFontHeading2, QFont::DemiBold));
    content->addWidget(m_name);
    ContinuationCallbacks callbacks;
    // The true makes the drawer raise the physical question on its own panel as soon as it is
    // open, whereas the status button passes false and opens the drawer plain.
    callbacks.openFlow = [this] { openDrawer(true); };
    m_panel = new EventContinuationPanel(&m_facade, m_clock, std::move(callbacks), m_content);
    content->addWidget(m_panel);
    m_error->setObjectName(QStringLiteral("recoveryError"));
    content->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    auto* status = new ActionButton(
        ActionButton::Variant::Secondary, tr("Event Status & Controls"), m_content);
    status->setObjectName(QStringLiteral("eventStatusButton"));
    auto* restore =
        new ActionButton(ActionButton::Variant::Secondary, tr("Restore from backup"), m_content);
    auto* diagnostics =
        new ActionButton(ActionButton::Variant::Secondary, tr("Event diagnostics"), m_content);
    for (auto* button : {status, restore, diagnostics}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    content->addLayout(buttons);
    connect(status, &QPushButton::clicked, this, [this] { openDrawer(false); });
    connect(restore, &QPushButton::clicked, this, &EventRecoveryScreen::restoreRequested);
    connect(diagnostics, &QPushButton::clicked, this, &EventRecoveryScreen::diagnosticsRequested);
    m_content->hide();
}

void EventRecoveryScreen::setSession(const runtime::EventSessionState& session,
                                     const QString& recoveryError)
{
    // Kept because the drawer may be created long after this call and must then start from the
    // latest session.
    m_session = session;
    // While the event loads only the title shows.
    m_content->setVisible(session.openEvent.has_value());
    if (session.openEvent)
        m_name->setText(QString::fromStdString(session.openEvent->event.name));
    // Runs without an open event too, so that the panel lets go of the one shown before.
    m_panel->setEvent(session.openEvent, session.mode);
    if (recoveryError.isEmpty())
        m_error->hide();
    else
        m_error->show(Toast::Severity::Error, recoveryError);
    if (m_drawer)
        m_drawer->setSession(session);
}

void EventRecoveryScreen::openDrawer(bool continuationRequest)
{
    // The drawer is a child of the screen and is reused on later openings. The QPointer turns null
    // if it is destroyed, and the next call then builds a new one.
    if (!m_drawer) {
        LifecycleDrawerCallbacks callbacks;
        callbacks.refresh = [this] { emit refreshRequested(); };
        callbacks.restoreBackup = [this] { emit restoreRequested(); };
        callbacks.inspectDiagnostics = [this] { emit diagnosticsRequested(); };
        m_drawer = new LifecycleDrawer(&m_facade, m_clock, std::move(callbacks), this);
    }
    // Must come before open: with a continuation request, open puts the question at once, and the
    // panel works on the event it was last given.
    m_drawer->setSession(m_session);
    m_drawer->open(continuationRequest);
}

LifecycleDrawer* EventRecoveryScreen::drawer() const
{
    return m_drawer;
}

} // namespace qv::ui::recovery
