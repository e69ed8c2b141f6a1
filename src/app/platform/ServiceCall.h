#pragma once

#include "platform/GuiDispatcher.h"
#include "platform/ServiceLoop.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace qv::app {

// Runs `job` on the window's service thread and hands its answer to `onResult` on the GUI
// thread. When `context` is destroyed first, the answer is dropped: a closed dialog never
// receives a late result. The GUI thread never waits.
template <typename R>
void callService(platform::ServiceLoop& loop,
                 QObject* context,
                 std::function<R()> job,
                 std::function<void(R)> onResult)
{
    QPointer<QObject> guard(context);
    loop.post([guard, job = std::move(job), onResult = std::move(onResult)]() mutable {
        auto answer = std::make_shared<R>(job());
        // The guard is only read on the GUI thread, where the context object lives.
        postToGui([guard, answer, onResult = std::move(onResult)] {
            if (guard)
                onResult(std::move(*answer));
        });
    });
}

} // namespace qv::app
