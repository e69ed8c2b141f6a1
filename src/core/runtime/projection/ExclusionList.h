#pragma once

#include "domain/EventParticipation.h"

#include <string>
#include <vector>

namespace qv::runtime {

// The players the next round must leave out: those going away or leaving once the present
// round completes (any disposition but returning to waiting), each once, in record order.
std::vector<std::string>
exclusionList(const std::vector<domain::EventPlayerDisposition>& dispositions);

} // namespace qv::runtime
