#pragma once

#include "platform/KeyValueStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::services {

// The sign-in session record: who is signed in to one window. It carries no secret, so it must
// live only in the window's own in-memory store, never anywhere that outlives the window (a
// lasting copy would let anyone who edits it skip the PIN).
inline constexpr std::string_view kSignInSessionKey = "mossbank.auth-session";
// The user who last signed in successfully, kept in the lasting preferences store.
inline constexpr std::string_view kLastLoginUserKey = "mossbank.last-login-user";

// Writes {"version":1,"userId":...}.
void writeSignInSession(platform::KeyValueStore& store, std::string_view userId);
// The signed-in user id, or nullopt when the record is missing or damaged: not JSON, not an
// object of exactly the keys version (1) and userId (non-blank text), or unreadable.
std::optional<std::string> readSignInSession(const platform::KeyValueStore& store);
// Removes the record (sign-out, or the database was replaced).
void clearSignInSession(platform::KeyValueStore& store);

} // namespace qv::services
