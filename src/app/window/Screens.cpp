#include "window/ScreenRegistry.h"

#include "screens/EventScreens.h"
#include "screens/HomeScreens.h"

namespace qv::app {

void registerAllScreens(ScreenRegistry& registry)
{
    registerHomeScreens(registry);
    registerEventScreens(registry);
}

} // namespace qv::app
