#include "window/ScreenRegistry.h"

#include "screens/ClubBoardScreens.h"
#include "screens/EventScreens.h"
#include "screens/HomeScreens.h"

namespace qv::app {

void registerAdministrationScreens(ScreenRegistry& registry);

void registerAllScreens(ScreenRegistry& registry)
{
    registerHomeScreens(registry);
    registerEventScreens(registry);
    registerAdministrationScreens(registry);
    registerClubBoardScreens(registry);
}

} // namespace qv::app
