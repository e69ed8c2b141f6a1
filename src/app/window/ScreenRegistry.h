#pragma once

#include "application/AppState.h"
#include "shell/Routes.h"

#include <QWidget>

#include <functional>
#include <map>

namespace qv::app {

class DesktopHost;
class Navigator;
class WindowController;

// What a screen is built with: the route it shows (with its parameters), the application state
// at that moment, and the window's services (through the controller's withSession).
struct ScreenContext
{
    WindowController& controller;
    Navigator& navigator;
    DesktopHost& host;
    const shell::Navigation& navigation;
    const application::AppState& state;
};

// Screens by route. Each area of the program registers its own screens in one function of its
// own (see registerAllScreens), so areas never edit each other's files.
class ScreenRegistry
{
public:
    using Factory = std::function<QWidget*(const ScreenContext&)>;

    void add(shell::RouteId route, Factory factory) { m_factories[route] = std::move(factory); }
    // The screen for the route, or null when no area provides one.
    [[nodiscard]] QWidget* create(const ScreenContext& context) const;

private:
    std::map<shell::RouteId, Factory> m_factories;
};

// Every area's screens. Add one line here per area.
void registerAllScreens(ScreenRegistry& registry);

} // namespace qv::app
