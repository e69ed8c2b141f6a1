#include "window/ScreenRegistry.h"

#include "screens/ClubBoardScreens.h"

namespace qv::app {

void registerAdministrationScreens(ScreenRegistry& registry);

void registerAllScreens(ScreenRegistry& registry)
{
    registerAdministrationScreens(registry);
    registerClubBoardScreens(registry);
}

} // namespace qv::app
