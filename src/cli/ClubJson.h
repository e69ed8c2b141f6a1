#pragma once

#include "domain/Organisation.h"
#include "domain/User.h"

#include <nlohmann/json.hpp>

namespace qv::cli {

// Records as the commands print them, members in a reading order. Never any PIN field.
nlohmann::ordered_json organisationJson(const domain::Organisation& organisation);
nlohmann::ordered_json userJson(const domain::User& user, bool hasPin);

} // namespace qv::cli
