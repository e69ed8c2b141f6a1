/*
 * Turns an absolute instant into a single-shot timer owned by the scheduler, and returns a handle
 * that can stop it.
 */
#include "widgets/GuiScheduler.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace qv::ui {

GuiScheduler::GuiScheduler(const platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{}

platform::CancelHandle GuiScheduler::scheduleAt(std::int64_t instantMs,
                                                std::function<void()> action)
{
    // An instant already past gives a delay of 0: the action still waits for the event loop and
    // does not run inside scheduleAt.
    const std::int64_t delay =
        std::clamp<std::int64_t>(instantMs - m_clock.nowMs(), 0, std::numeric_limits<int>::max());
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start(static_cast<int>(delay));
    // A fired timer deletes itself, so a late cancel finds a null guard and does nothing.
    QPointer<QTimer> guard(timer);
    return platform::CancelHandle([guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    });
}

} // namespace qv::ui
