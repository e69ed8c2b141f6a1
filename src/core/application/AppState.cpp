/*
 * Guards the application state with a mutex and passes changes on to listeners. update edits a
 * copy under the lock, stores it if it differs and calls notify once the lock is released.
 */
#include "AppState.h"

#include <vector>

namespace qv::application {

AppState AppStateStore::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void AppStateStore::update(const std::function<void(AppState&)>& change)
{
    AppState changed;
    {
        std::lock_guard lock(m_mutex);
        changed = m_state;
        change(changed);
        // A change that leaves the state equal wakes no listener.
        if (changed == m_state)
            return;
        m_state = changed;
    }
    notify(changed);
}

void AppStateStore::resetForBootstrap()
{
    update([](AppState& state) { state = AppState{}; });
}

std::function<void()> AppStateStore::subscribe(Listener listener)
{
    std::lock_guard lock(m_mutex);
    const auto id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return [this, id] {
        std::lock_guard unsubscribeLock(m_mutex);
        m_listeners.erase(id);
    };
}

void AppStateStore::notify(const AppState& state)
{
    // Listeners are copied under the lock and called outside it, so one may read the state or
    // unsubscribe while being called.
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, listener] : m_listeners)
            listeners.push_back(listener);
    }
    for (const auto& listener : listeners)
        listener(state);
}

} // namespace qv::application
