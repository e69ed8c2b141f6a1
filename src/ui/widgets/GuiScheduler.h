#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QObject>

namespace qv::ui {

// Runs actions at wall-clock instants on the GUI thread with a precise single-shot Qt timer per
// action. The delay is worked out from the clock when the action is armed, so a caller that
// re-arms from the clock after every firing never drifts; actions die with the scheduler.
class GuiScheduler final : public QObject, public platform::Scheduler
{
    Q_OBJECT

public:
    explicit GuiScheduler(const platform::Clock& clock, QObject* parent = nullptr);

    platform::CancelHandle scheduleAt(std::int64_t instantMs,
                                      std::function<void()> action) override;

private:
    const platform::Clock& m_clock;
};

} // namespace qv::ui
