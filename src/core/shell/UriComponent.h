#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::shell {

// Percent-encoding of one address component, byte for byte as web addresses do it: every
// byte except A-Z a-z 0-9 - _ . ! ~ * ' ( ) becomes %XX (upper-case hex) of its UTF-8 bytes.
std::string encodeUriComponent(std::string_view text);

// The reverse; nullopt for a malformed escape ("%", "%G1") or bytes that are not UTF-8.
std::optional<std::string> decodeUriComponent(std::string_view text);

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

} // namespace qv::shell
