/*
 * Fills the screen registry with the builders for the administration routes. Each builder makes a
 * new facade on the window's controller, constructs the screen on it and gives the facade to the
 * screen as a child. All but the data page go through adminScreen(), which also connects a
 * screen's navigation signal to the navigator if there is one.
 */
#include "administration/CourtFormScreen.h"
#include "administration/CourtListScreen.h"
#include "administration/DataManagementScreen.h"
#include "administration/EventTemplatesScreen.h"
#include "administration/OrganisationAdminScreen.h"
#include "administration/PlayerFormScreen.h"
#include "administration/PlayerListScreen.h"
#include "administration/UserAdminScreen.h"
#include "facades/AdministrationFacadeImpl.h"
#include "facades/DataManagementFacadeImpl.h"
#include "navigation/Navigator.h"
#include "window/ScreenRegistry.h"

namespace qv::app {
namespace {

using shell::RouteId;

// Builds an administration screen with its own facade, which lives as long as the screen.
template <typename Screen, typename... Args>
QWidget* adminScreen(const ScreenContext& context, Args&&... args)
{
    // The facade comes first because the screen's constructor takes a reference to it; it has no
    // parent until the screen exists.
    auto* facade = new AdministrationFacadeImpl(context.controller);
    auto* screen = new Screen(*facade, std::forward<Args>(args)...);
    facade->setParent(screen);
    // Decided at compile time for each screen type: one without a navigateRequested member still
    // compiles and gets no connection.
    if constexpr (requires { &Screen::navigateRequested; })
        QObject::connect(
            screen, &Screen::navigateRequested, &context.navigator, &Navigator::navigate);
    return screen;
}

} // namespace

void registerAdministrationScreens(ScreenRegistry& registry)
{
    registry.add(RouteId::AdminOrganisation, [](const ScreenContext& context) {
        return adminScreen<ui::OrganisationAdminScreen>(context);
    });
    registry.add(RouteId::AdminPlayers, [](const ScreenContext& context) {
        return adminScreen<ui::PlayerListScreen>(context);
    });
    registry.add(RouteId::AdminPlayerNew, [](const ScreenContext& context) {
        // A new player has no id yet, so the form gets an empty optional; the edit route below
        // passes the id from its address to the same form.
        return adminScreen<ui::PlayerFormScreen>(context, std::optional<std::string>());
    });
    registry.add(RouteId::AdminPlayerEdit, [](const ScreenContext& context) {
        return adminScreen<ui::PlayerFormScreen>(context, context.navigation.route.playerId);
    });
    registry.add(RouteId::AdminCourts, [](const ScreenContext& context) {
        return adminScreen<ui::CourtListScreen>(context);
    });
    registry.add(RouteId::AdminCourtNew, [](const ScreenContext& context) {
        // Courts follow the same scheme as players: no id here, the route's court id when editing.
        return adminScreen<ui::CourtFormScreen>(context, std::optional<std::string>());
    });
    registry.add(RouteId::AdminCourtEdit, [](const ScreenContext& context) {
        return adminScreen<ui::CourtFormScreen>(context, context.navigation.route.courtId);
    });
    registry.add(RouteId::AdminUsers, [](const ScreenContext& context) {
        return adminScreen<ui::UserAdminScreen>(context);
    });
    registry.add(RouteId::AdminClubEvent, [](const ScreenContext& context) {
        return adminScreen<ui::EventTemplatesScreen>(context);
    });
    registry.add(RouteId::AdminData, [](const ScreenContext& context) -> QWidget* {
        // Built by hand because this screen works on a DataManagementFacadeImpl, while
        // adminScreen() creates an AdministrationFacadeImpl.
        auto* facade = new DataManagementFacadeImpl(context.controller);
        auto* screen = new ui::DataManagementScreen(*facade);
        facade->setParent(screen);
        return screen;
    });
}

} // namespace qv::app
