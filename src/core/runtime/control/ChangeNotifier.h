#pragma once

#include "foundation/Json.h"
#include "platform/Channel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qv::runtime {

inline constexpr std::string_view kChangeChannel = "quorvel:changes";

// "This event now has this revision": all a change announcement carries. Receivers read the
// event themselves; the channel never carries club data.
struct ChangeMessage
{
    std::string eventId;
    std::int64_t revision = 0;

    [[nodiscard]] Json toJson() const;
    // Exactly {"eventId": non-blank text, "revision": safe non-negative integer}; anything else
    // is not a change message.
    static std::optional<ChangeMessage> fromJson(const Json& value);

    friend bool operator==(const ChangeMessage&, const ChangeMessage&) = default;
};

// Announces event changes to every other open window and hears theirs. Listeners run on the
// dispatcher the channel endpoint was opened with (the service loop); malformed messages are
// dropped silently.
class ChangeNotifier
{
public:
    using Listener = std::function<void(const ChangeMessage&)>;

    explicit ChangeNotifier(std::shared_ptr<platform::ChannelEndpoint> endpoint);
    ~ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    void publish(const ChangeMessage& message);
    // Answers the function that removes exactly this listener.
    std::function<void()> subscribe(Listener listener);
    // Removes every listener and leaves the channel. Idempotent.
    void close();

private:
    struct Listeners
    {
        std::mutex mutex;
        std::map<std::uint64_t, Listener> byId;
        std::uint64_t nextId = 1;
        bool closed = false;
    };

    std::shared_ptr<platform::ChannelEndpoint> m_endpoint;
    std::shared_ptr<Listeners> m_listeners;
};

} // namespace qv::runtime
