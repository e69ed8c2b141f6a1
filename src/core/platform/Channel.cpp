/*
 * Passes messages between endpoints in the same process that share a profile and channel name. The
 * hub maps each key to weak references, so callers keep their endpoints alive, while the endpoints
 * keep the shared map alive. post collects the receivers under the hub lock, then hands each one a
 * task through its dispatcher, and the listener is looked up only when that task runs.
 */
#include "Channel.h"

#include <map>
#include <mutex>
#include <vector>

namespace qv::platform {

namespace {

class Endpoint;

} // namespace

struct ChannelHub::Impl
{
    std::mutex mutex;
    std::map<std::string, std::vector<std::weak_ptr<Endpoint>>> channels;
};

namespace {

class Endpoint final : public ChannelEndpoint, public std::enable_shared_from_this<Endpoint>
{
public:
    Endpoint(std::shared_ptr<ChannelHub::Impl> hub, std::string key, Dispatcher dispatcher)
        : m_hub(std::move(hub))
        , m_key(std::move(key))
        , m_dispatcher(std::move(dispatcher))
    {}

    void post(const Json& message) override
    {
        std::vector<std::shared_ptr<Endpoint>> receivers;
        {
            std::lock_guard lock(m_hub->mutex);
            if (closed())
                return;
            auto& endpoints = m_hub->channels[m_key];
            for (auto& weak : endpoints) {
                auto endpoint = weak.lock();
                if (endpoint && endpoint.get() != this)
                    receivers.push_back(std::move(endpoint));
            }
        }
        // Runs after the hub lock is released: a dispatcher may run its task at once, and a
        // listener that then posts or closes would lock the same mutex again.
        for (auto& receiver : receivers)
            receiver->deliver(message);
    }

    void setListener(std::function<void(const Json&)> listener) override
    {
        std::lock_guard lock(m_stateMutex);
        m_listener = std::make_shared<std::function<void(const Json&)>>(std::move(listener));
    }

    void close() override
    {
        {
            // This lock is released before the hub's is taken. post takes them in the order hub,
            // then state, so holding both here in reverse could deadlock.
            std::lock_guard lock(m_stateMutex);
            m_closed = true;
            m_listener.reset();
        }
        std::lock_guard lock(m_hub->mutex);
        auto& endpoints = m_hub->channels[m_key];
        // Also sweeps out entries whose endpoints were destroyed without close.
        std::erase_if(endpoints, [this](const std::weak_ptr<Endpoint>& weak) {
            auto endpoint = weak.lock();
            return !endpoint || endpoint.get() == this;
        });
    }

    ~Endpoint() override = default;

private:
    bool closed()
    {
        std::lock_guard lock(m_stateMutex);
        return m_closed;
    }

    void deliver(const Json& message)
    {
        // A queued task must not keep its endpoint alive; if the endpoint is gone by then, the
        // message is dropped.
        std::weak_ptr<Endpoint> weakSelf = shared_from_this();
        Json copy = message; // each receiver gets its own copy, as a structured clone would
        m_dispatcher([weakSelf, copy = std::move(copy)] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            std::shared_ptr<std::function<void(const Json&)>> listener;
            {
                std::lock_guard lock(self->m_stateMutex);
                // Checked again at run time, so a message queued before close is not delivered
                // after it.
                if (self->m_closed)
                    return;
                // Sharing the function lets it run without the lock and survive a listener that
                // replaces itself or closes the endpoint.
                listener = self->m_listener;
            }
            if (listener && *listener)
                (*listener)(copy);
        });
    }

    std::shared_ptr<ChannelHub::Impl> m_hub;
    std::string m_key;
    Dispatcher m_dispatcher;
    std::mutex m_stateMutex;
    bool m_closed = false;
    std::shared_ptr<std::function<void(const Json&)>> m_listener;
};

} // namespace

ChannelHub::ChannelHub()
    : m_impl(std::make_shared<Impl>())
{}

ChannelHub& ChannelHub::instance()
{
    static ChannelHub hub;
    return hub;
}

std::shared_ptr<ChannelEndpoint> ChannelHub::open(const std::string& profileKey,
                                                  const std::string& channelName,
                                                  Dispatcher dispatcher)
{
    // The newline keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise share a key.
    // The registration below must use the same key, since post and close look it up.
    auto endpoint =
        std::make_shared<Endpoint>(m_impl, profileKey + "\n" + channelName, std::move(dispatcher));
    std::lock_guard lock(m_impl->mutex);
    m_impl->channels[profileKey + "\n" + channelName].push_back(endpoint);
    return endpoint;
}

} // namespace qv::platform
