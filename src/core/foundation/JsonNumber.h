#pragma once

#include "foundation/Json.h"

#include <cstdint>
#include <optional>

namespace qv {

// The safe integer a JSON number holds exactly: an integer token within the safe range, or a
// number such as 1000.0 whose value is a safe integer (other writers of the same JSON may
// produce either). nullopt for anything else, including non-numbers and booleans.
std::optional<std::int64_t> jsonSafeInteger(const Json& value);

} // namespace qv
