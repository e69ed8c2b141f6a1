#include "window/ScreenRegistry.h"

#include "screens/ClubBoardScreens.h"

namespace qv::app {

void registerAllScreens(ScreenRegistry& registry)
{
    registerClubBoardScreens(registry);
}

} // namespace qv::app
