#include "window/ScreenRegistry.h"

namespace qv::app {

void registerAllScreens(ScreenRegistry& registry)
{
    (void)registry;
}

} // namespace qv::app
