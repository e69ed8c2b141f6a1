#pragma once

#include "platform/Clock.h"
#include "runtime/control/EventSession.h"

#include <QPointer>
#include <QWidget>

namespace qv::ui {
class Heading;
class PlainLabel;
} // namespace qv::ui

namespace qv::ui::recovery {

class EventContinuationPanel;
class LifecycleDrawer;
class LifecycleFacade;
class RecoveryAlert;

// The recovery route of an event that is not a timed club night (a club night recovers on its
// Club Board): the event's name, the continuation panel (which hands its questions to Event
// Status & Controls), the recovery error, and the ways out: the drawer, a backup, diagnostics.
class EventRecoveryScreen final : public QWidget
{
    Q_OBJECT

public:
    EventRecoveryScreen(LifecycleFacade& facade,
                        const platform::Clock& clock,
                        QWidget* parent = nullptr);

    void setSession(const runtime::EventSessionState& session, const QString& recoveryError);
    [[nodiscard]] LifecycleDrawer* drawer() const;

signals:
    void restoreRequested();
    void diagnosticsRequested();
    void refreshRequested();

private:
    void openDrawer(bool continuationRequest);

    LifecycleFacade& m_facade;
    const platform::Clock& m_clock;
    runtime::EventSessionState m_session;
    QWidget* m_content;
    PlainLabel* m_name;
    EventContinuationPanel* m_panel;
    RecoveryAlert* m_error;
    QPointer<LifecycleDrawer> m_drawer;
};

} // namespace qv::ui::recovery
