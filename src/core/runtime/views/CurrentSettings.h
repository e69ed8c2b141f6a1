#pragma once

#include "runtime/ClubEventSettings.h"
#include "runtime/EventState.h"
#include "runtime/views/BoardView.h"

#include <string>
#include <vector>

namespace qv::runtime {

// The night's live settings as they stand: its club event snapshot, or else what its template
// configured (with the usual lock lead), its enabled courts and its fee.
LiveSettings currentLiveSettings(const EventState& state);

enum class CourtUse
{
    ENABLED,
    DISABLED
};

// `basedOn` with one court of the night switched on or off: the enabled courts in the order
// the night lists them.
LiveSettings withCourt(const LiveSettings& basedOn,
                       const std::vector<CourtView>& courts,
                       const std::string& courtId,
                       CourtUse use);

} // namespace qv::runtime
