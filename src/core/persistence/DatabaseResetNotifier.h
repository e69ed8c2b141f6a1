#pragma once

#include "foundation/Json.h"
#include "foundation/Result.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/MessageChannel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qv::persistence {

inline constexpr std::string_view kDatabaseResetChannel = "quorvel:database-reset";
inline constexpr std::string_view kDatabaseReplaced = "DATABASE_REPLACED";

// Tells every other open instance that the database was replaced (after a restore): exactly
// {"kind": "DATABASE_REPLACED", "generationId": <non-empty text>}.
struct DatabaseResetMessage
{
    std::string generationId;

    [[nodiscard]] Json toJson() const;
    // Anything but exactly the two members with those values is not a reset message.
    static std::optional<DatabaseResetMessage> fromJson(const Json& value);
};

// A fresh generation identifier: a random UUID, or "generation-" and the clock's milliseconds
// when no UUID can be made.
std::string newGenerationId(platform::Crypto& crypto, const platform::Clock& clock);

// Publishes and receives database-reset messages on the "quorvel:database-reset" channel. The
// channel never delivers a message back to its sender. Listeners run on the dispatcher the
// endpoint was opened with (the service loop).
class DatabaseResetNotifier
{
public:
    using Listener = std::function<void(const DatabaseResetMessage&)>;

    explicit DatabaseResetNotifier(std::shared_ptr<platform::ChannelEndpoint> endpoint)
        : m_channel(std::move(endpoint))
    {}

    // Refuses a message with an empty generation identifier; does nothing after close().
    Result<void> publish(const DatabaseResetMessage& message);
    // Answers the function that removes this listener again.
    std::function<void()> subscribe(Listener listener)
    {
        return m_channel.subscribe(std::move(listener));
    }
    // Drops every listener and leaves the channel. Idempotent.
    void close() { m_channel.close(); }

private:
    platform::MessageChannel<DatabaseResetMessage> m_channel;
};

} // namespace qv::persistence
