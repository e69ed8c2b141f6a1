#pragma once

#include "window/ScreenRegistry.h"

namespace qv::app {

// The Club Board at /club-board/$eventId.
void registerClubBoardScreens(ScreenRegistry& registry);

} // namespace qv::app
