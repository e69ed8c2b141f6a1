#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>

namespace qv::app {

// Runs a function on the GUI thread, from any thread. When a context object is given and has
// been destroyed by the time the call would run, the call is dropped.
inline void postToGui(std::function<void()> function, QObject* context = nullptr)
{
    QObject* target = context ? context : QCoreApplication::instance();
    if (!target)
        return;
    QMetaObject::invokeMethod(target, std::move(function), Qt::QueuedConnection);
}

} // namespace qv::app
