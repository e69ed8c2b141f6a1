#include "ChangeNotifier.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"

#include <vector>

namespace qv::runtime {

Json ChangeMessage::toJson() const
{
    return Json{{"eventId", eventId}, {"revision", revision}};
}

std::optional<ChangeMessage> ChangeMessage::fromJson(const Json& value)
{
    if (!value.is_object() || value.size() != 2 || !value.contains("eventId") || !value.contains("revision"))
        return std::nullopt;
    const Json& eventId = value["eventId"];
    const Json& revision = value["revision"];
    if (!eventId.is_string() || domain::isBlank(eventId.get<std::string>()))
        return std::nullopt;
    std::optional<std::int64_t> number;
    if (revision.is_number_integer())
        number = revision.is_number_unsigned() && revision.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxSafeInteger)
                     ? std::nullopt
                     : std::optional<std::int64_t>(revision.get<std::int64_t>());
    else if (revision.is_number_float())
        number = safeIntegerFromDouble(revision.get<double>());
    if (!number || !isSafeNonNegative(*number))
        return std::nullopt;
    return ChangeMessage{eventId.get<std::string>(), *number};
}

ChangeNotifier::ChangeNotifier(std::shared_ptr<platform::ChannelEndpoint> endpoint)
    : m_endpoint(std::move(endpoint))
    , m_listeners(std::make_shared<Listeners>())
{
    std::weak_ptr<Listeners> weak = m_listeners;
    m_endpoint->setListener([weak](const Json& value) {
        auto listeners = weak.lock();
        if (!listeners)
            return;
        const auto message = ChangeMessage::fromJson(value);
        if (!message)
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

ChangeNotifier::~ChangeNotifier()
{
    close();
}

void ChangeNotifier::publish(const ChangeMessage& message)
{
    {
        std::lock_guard lock(m_listeners->mutex);
        if (m_listeners->closed)
            return;
    }
    m_endpoint->post(message.toJson());
}

std::function<void()> ChangeNotifier::subscribe(Listener listener)
{
    std::lock_guard lock(m_listeners->mutex);
    const auto id = m_listeners->nextId++;
    m_listeners->byId.emplace(id, std::move(listener));
    std::weak_ptr<Listeners> weak = m_listeners;
    return [weak, id] {
        if (auto listeners = weak.lock()) {
            std::lock_guard unsubscribeLock(listeners->mutex);
            listeners->byId.erase(id);
        }
    };
}

void ChangeNotifier::close()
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

} // namespace qv::runtime
