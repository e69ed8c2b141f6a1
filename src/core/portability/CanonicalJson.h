#pragma once

#include "foundation/Json.h"
#include "foundation/Result.h"

#include <string>
#include <string_view>

namespace qv::portability {

// Canonical JSON, the form a backup is sealed in: no whitespace, object members sorted by name
// in UTF-16 code-unit order, arrays in their order, strings escaped and numbers written exactly
// as the JavaScript JSON writer does. A backup's digest is taken over these bytes, so any
// change here makes every existing backup fail its digest check.
//
// Fails with "Canonical JSON only supports finite numbers." or "Canonical JSON does not support
// {kind} values." (binary values, discarded values); `out` then holds a partial text.
Result<void> appendCanonicalJson(const Json& value, std::string& out);
Result<std::string> canonicalJson(const Json& value);

// One string as a JSON string literal, with the quotes.
void appendJsonString(std::string_view text, std::string& out);
// A double as the JavaScript Number-to-text conversion writes it (shortest round trip:
// 1, 0.5, 1e+21, 1.5e-7, -0 as 0). The number must be finite.
void appendJsonNumber(double value, std::string& out);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isStrictUtf8(std::string_view bytes);

} // namespace qv::portability
