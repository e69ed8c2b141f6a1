#pragma once

#include "diagnostics/Logger.h"
#include "runtime/EventState.h"

#include <string>
#include <vector>

namespace qv::runtime {

// The two DEBUG records written before an operator's round or game generation asks matching:
// how many keep-together pairs are active and how many of them have a partner who cannot play
// (`pairing.projection_summary`), and what matching is given to work with
// (`matching.input_summary`: attendance, courts, pairings and the excluded players).
void logInputSummaries(diagnostics::Logger& logger,
                       const EventState& state,
                       const std::vector<std::string>& excludedPlayerIds,
                       const diagnostics::OperationContext& operation);

} // namespace qv::runtime
