#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace qv::application {

// A value that listeners follow: every change is reported, with a copy, to every listener.
// Changed on the service thread; listeners must not block (the GUI adapter posts the copy to
// the GUI thread).
template <typename T>
class StateStore
{
public:
    using Listener = std::function<void(const T&)>;

    [[nodiscard]] T state() const
    {
        std::lock_guard lock(m_mutex);
        return m_state;
    }

    // Applies a change; listeners hear about it only when something changed.
    void update(const std::function<void(T&)>& change)
    {
        T changed;
        {
            std::lock_guard lock(m_mutex);
            changed = m_state;
            change(changed);
            if (changed == m_state)
                return;
            m_state = changed;
        }
        std::vector<Listener> listeners;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& [id, listener] : m_listeners)
                listeners.push_back(listener);
        }
        for (const auto& listener : listeners)
            listener(changed);
    }

    // Answers the function that removes the listener again.
    std::function<void()> subscribe(Listener listener)
    {
        std::lock_guard lock(m_mutex);
        const auto id = m_nextListener++;
        m_listeners.emplace(id, std::move(listener));
        return [this, id] {
            std::lock_guard unsubscribeLock(m_mutex);
            m_listeners.erase(id);
        };
    }

private:
    mutable std::mutex m_mutex;
    T m_state{};
    std::map<std::uint64_t, Listener> m_listeners;
    std::uint64_t m_nextListener = 1;
};

} // namespace qv::application
