#pragma once

#include <nlohmann/json.hpp>

namespace qv {

// The JSON value type used across the core: error details, stored JSON columns, worker
// messages. Object members keep sorted order, which is also the order canonical JSON needs.
using Json = nlohmann::json;

} // namespace qv
