#include "persistence/DatabaseResetNotifier.h"

#include <vector>

namespace qv::persistence {

Json DatabaseResetMessage::toJson() const
{
    return Json{{"kind", kDatabaseReplaced}, {"generationId", generationId}};
}

std::optional<DatabaseResetMessage> DatabaseResetMessage::fromJson(const Json& value)
{
    if (!value.is_object() || value.size() != 2)
        return std::nullopt;
    const auto kind = value.find("kind");
    const auto generationId = value.find("generationId");
    if (kind == value.end() || !kind->is_string() || kind->get<std::string>() != kDatabaseReplaced)
        return std::nullopt;
    if (generationId == value.end() || !generationId->is_string()
        || generationId->get<std::string>().empty())
        return std::nullopt;
    return DatabaseResetMessage{generationId->get<std::string>()};
}

std::string newGenerationId(platform::Crypto& crypto, const platform::Clock& clock)
{
    if (auto uuid = crypto.randomUuid(); uuid && !uuid->empty())
        return *uuid;
    return "generation-" + std::to_string(clock.nowMs());
}

DatabaseResetNotifier::DatabaseResetNotifier(std::shared_ptr<platform::ChannelEndpoint> endpoint)
    : m_endpoint(std::move(endpoint))
    , m_listeners(std::make_shared<Listeners>())
{
    // The endpoint may deliver after this notifier is gone; the listeners outlive it safely.
    m_endpoint->setListener([weak = std::weak_ptr<Listeners>(m_listeners)](const Json& value) {
        const auto message = DatabaseResetMessage::fromJson(value);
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

DatabaseResetNotifier::~DatabaseResetNotifier()
{
    close();
}

Result<void> DatabaseResetNotifier::publish(const DatabaseResetMessage& message)
{
    if (message.generationId.empty())
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "A database reset needs a generation identifier.");
    {
        std::lock_guard lock(m_listeners->mutex);
        if (m_listeners->closed)
            return success();
    }
    m_endpoint->post(message.toJson());
    return success();
}

std::function<void()> DatabaseResetNotifier::subscribe(Listener listener)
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

void DatabaseResetNotifier::close()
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

} // namespace qv::persistence
