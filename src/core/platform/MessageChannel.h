#pragma once

#include "foundation/Json.h"
#include "platform/Channel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qv::platform {

// A broadcast channel that carries one kind of message. Received JSON is read with
// Message::fromJson and anything that does not parse is dropped silently; listeners run on the
// dispatcher the endpoint was opened with. After close() nothing is sent or delivered.
template <typename Message>
class MessageChannel
{
public:
    using Listener = std::function<void(const Message&)>;

    explicit MessageChannel(std::shared_ptr<ChannelEndpoint> endpoint)
        : m_endpoint(std::move(endpoint))
        , m_listeners(std::make_shared<Listeners>())
    {
        // The endpoint may deliver after this channel is gone; the listeners outlive it safely.
        m_endpoint->setListener([weak = std::weak_ptr<Listeners>(m_listeners)](const Json& value) {
            const auto message = Message::fromJson(value);
            auto listeners = weak.lock();
            if (!message || !listeners)
                return;
            std::vector<Listener> current;
            {
                std::lock_guard lock(listeners->mutex);
                if (listeners->closed)
                    return;
                for (const auto& [id, listener] : listeners->byId)
                    current.push_back(listener);
            }
            for (const auto& listener : current)
                listener(*message);
        });
    }
    ~MessageChannel() { close(); }
    MessageChannel(const MessageChannel&) = delete;
    MessageChannel& operator=(const MessageChannel&) = delete;

    void publish(const Message& message)
    {
        {
            std::lock_guard lock(m_listeners->mutex);
            if (m_listeners->closed)
                return;
        }
        m_endpoint->post(message.toJson());
    }

    // Answers the function that removes exactly this listener.
    std::function<void()> subscribe(Listener listener)
    {
        std::lock_guard lock(m_listeners->mutex);
        if (m_listeners->closed)
            return [] {};
        const std::uint64_t id = m_listeners->nextId++;
        m_listeners->byId.emplace(id, std::move(listener));
        return [weak = std::weak_ptr<Listeners>(m_listeners), id] {
            if (auto listeners = weak.lock()) {
                std::lock_guard guard(listeners->mutex);
                listeners->byId.erase(id);
            }
        };
    }

    // Drops every listener and leaves the channel. Idempotent.
    void close()
    {
        {
            std::lock_guard lock(m_listeners->mutex);
            if (m_listeners->closed)
                return;
            m_listeners->closed = true;
            m_listeners->byId.clear();
        }
        m_endpoint->close();
    }

private:
    struct Listeners
    {
        std::mutex mutex;
        std::map<std::uint64_t, Listener> byId;
        std::uint64_t nextId = 1;
        bool closed = false;
    };

    std::shared_ptr<ChannelEndpoint> m_endpoint;
    std::shared_ptr<Listeners> m_listeners;
};

} // namespace qv::platform
