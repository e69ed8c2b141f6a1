/*
 * Stores the signed-in user's id as a small JSON record under one key, and reads it back strictly.
 * Reading accepts only the shape that writing produces, so a change to the members or the version
 * must be made in both functions.
 */
#include "services/auth/SignInSession.h"

#include "domain/Text.h"
#include "foundation/Json.h"

namespace qv::services {
namespace {

const std::string& sessionKey()
{
    static const std::string key(kSignInSessionKey);
    return key;
}

} // namespace

// Dumping the id as JSON escapes quotes and backslashes; the replace handler substitutes invalid
// UTF-8, where the default would throw.
void writeSignInSession(platform::KeyValueStore& store, std::string_view userId)
{
    // Written by hand to keep the members in their documented order.
    store.set(sessionKey(),
              "{\"version\":1,\"userId\":"
                  + Json(std::string(userId)).dump(-1, ' ', false, Json::error_handler_t::replace)
                  + "}");
}

std::optional<std::string> readSignInSession(const platform::KeyValueStore& store)
{
    try {
        const auto text = store.get(sessionKey());
        if (!text)
            return std::nullopt;
        // With exceptions turned off, bad text gives a discarded value.
        const Json record = Json::parse(*text, nullptr, false);
        // Exactly two members, both looked up below, means that a record with an extra one is
        // refused.
        if (record.is_discarded() || !record.is_object() || record.size() != 2)
            return std::nullopt;
        const auto version = record.find("version");
        const auto userId = record.find("userId");
        if (version == record.end() || userId == record.end())
            return std::nullopt;
        if (!version->is_number() || version->get<double>() != 1.0)
            return std::nullopt;
        if (!userId->is_string() || domain::isBlank(userId->get<std::string>()))
            return std::nullopt;
        return userId->get<std::string>();
    } catch (...) {
        // A damaged record is no record.
        return std::nullopt;
    }
}

void clearSignInSession(platform::KeyValueStore& store)
{
    store.remove(sessionKey());
}

} // namespace qv::services
