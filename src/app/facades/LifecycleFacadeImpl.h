#pragma once

#include "recovery/LifecycleFacade.h"

#include <QObject>

namespace qv::app {

class WindowController;

// Continue Event and the recovery actions on the real services, for the window's open event.
// Each call runs on the window's service thread with the signed-in user as actor, checks the
// revision the screen saw and that this window controls the night, runs the command through the
// event controller's mutation gate (so other windows hear of it), and reads the event again
// before it answers, which also moves the window in and out of recovery.
class LifecycleFacadeImpl final : public QObject, public ui::recovery::LifecycleFacade
{
    Q_OBJECT

public:
    explicit LifecycleFacadeImpl(WindowController& controller, QObject* parent = nullptr);

    void continueEvent(std::int64_t expectedRevision,
                       std::optional<runtime::Confirmation> confirmation,
                       Done<runtime::ContinuationOutcome> done) override;
    void execute(runtime::RecoveryAction action,
                 std::int64_t expectedRevision,
                 Done<runtime::RecoveryActionResult> done) override;

private:
    WindowController& m_controller;
};

} // namespace qv::app
