#pragma once

namespace qv::app {

class ScreenRegistry;

// Home, with the Start Club Event dialog.
void registerHomeScreens(ScreenRegistry& registry);

} // namespace qv::app
