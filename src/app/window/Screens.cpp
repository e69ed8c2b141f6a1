#include "window/ScreenRegistry.h"

namespace qv::app {

void registerAdministrationScreens(ScreenRegistry& registry);

void registerAllScreens(ScreenRegistry& registry)
{
    (void)registry;
    registerAdministrationScreens(registry);
}

} // namespace qv::app
