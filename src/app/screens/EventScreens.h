#pragma once

#include "events/EventShell.h"

#include <functional>

class QWidget;

namespace qv::app {

class ScreenRegistry;
struct ScreenContext;

// The event pages under "/event/$eventId": Overview, Live Board, Players and Courts, and the
// frame the Matching and Reports tabs are shown in.
void registerEventScreens(ScreenRegistry& registry);

// An event tab in the event shell: `page` builds the tab's page on the shell's facade.
[[nodiscard]] QWidget* createEventScreen(const ScreenContext& context,
                                         ui::EventTab tab,
                                         const std::function<QWidget*(ui::EventFacade&)>& page);

} // namespace qv::app
