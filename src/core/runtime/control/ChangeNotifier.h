#pragma once

#include "foundation/Json.h"
#include "platform/MessageChannel.h"

#include <cstdint>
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

// Announces event changes to every other open window and hears theirs.
using ChangeNotifier = platform::MessageChannel<ChangeMessage>;

} // namespace qv::runtime
