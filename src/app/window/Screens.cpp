/*
 * Fills the registry area by area; since add() overwrites, a later call wins if two areas register
 * the same route.
 */
#include "screens/ClubBoardScreens.h"
#include "screens/EventScreens.h"
#include "screens/HomeScreens.h"
#include "window/ScreenRegistry.h"

namespace qv::app {

// The parameters must match the definitions, or the program won't link.
void registerAdministrationScreens(ScreenRegistry& registry);
void registerReportScreens(ScreenRegistry& registry);

void registerAllScreens(ScreenRegistry& registry)
{
    registerHomeScreens(registry);
    registerEventScreens(registry);
    registerAdministrationScreens(registry);
    registerClubBoardScreens(registry);
    registerReportScreens(registry);
}

} // namespace qv::app
