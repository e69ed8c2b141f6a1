/*
 * Turns report addresses into screens. registerReportScreens() stores three factories in the
 * registry, which run later, when a route is shown; the small parsers read the address parameters
 * for them, and a value they can't use becomes an absent filter rather than an error. Each report
 * screen gets its own facade, which lives as long as the screen, and asks for other pages through
 * the navigator.
 */
#include "domain/EnumText.h"
#include "facades/ReportsFacadeImpl.h"
#include "navigation/Navigator.h"
#include "reports/EventReportsScreen.h"
#include "reports/PlayerHistoryScreen.h"
#include "reports/ReportsLandingScreen.h"
#include "screens/EventScreens.h"
#include "window/ScreenRegistry.h"
#include "window/WindowController.h"

#include <charconv>

namespace qv::app {
namespace {

// A finite whole number of at least 0, or nothing.
std::optional<std::int64_t> instantParameter(const shell::Location& location, const char* name)
{
    const auto value = location.parameter(name);
    if (!value)
        return std::nullopt;
    // from_chars stops at the first character it can't use, so the text counts only if it was read
    // up to its end. "120" gives 120, while "12a", an empty text, "-5" and a number too large for
    // 64 bits give nothing.
    std::int64_t number = 0;
    const auto* end = value->data() + value->size();
    const auto [stop, error] = std::from_chars(value->data(), end, number);
    if (error != std::errc() || stop != end || number < 0)
        return std::nullopt;
    return number;
}

// An absent parameter and a name that enumFromName doesn't turn into a value look the same to the
// caller: no filter.
template <typename E>
std::optional<E> enumParameter(const shell::Location& location, const char* name)
{
    const auto value = location.parameter(name);
    return value ? domain::enumFromName<E>(*value) : std::nullopt;
}

// A text of only spaces, tabs and line ends counts as absent. Any other text is returned as it
// came, so " ann " keeps its outer spaces.
std::optional<std::string> textParameter(const shell::Location& location, const char* name)
{
    auto value = location.parameter(name);
    if (!value || value->find_first_not_of(" \t\r\n") == std::string::npos)
        return std::nullopt;
    return value;
}

} // namespace

// The reports landing page, the event reports tab and the player history.
void registerReportScreens(ScreenRegistry& registry)
{
    using shell::RouteId;
    registry.add(RouteId::Reports, [](const ScreenContext& context) -> QWidget* {
        const auto& location = context.navigation.location;
        reports::HistoricalQuery query;
        query.search = textParameter(location, "search");
        query.status = enumParameter<domain::EventStatus>(location, "status");
        query.mode = enumParameter<domain::EventMode>(location, "mode");
        query.format = enumParameter<domain::EventFormat>(location, "format");
        query.from = instantParameter(location, "from");
        query.to = instantParameter(location, "to");
        auto* facade = new ReportsFacadeImpl(context.controller, context.host, nullptr);
        auto* screen = new ui::ReportsLandingScreen(*facade, query);
        // The screen takes the facade by reference, so the facade has to exist first and starts
        // without a parent. Adopting it here lets Qt delete it with the screen; without this line
        // it would leak.
        facade->setParent(screen);
        QObject::connect(screen,
                         &ui::ReportsLandingScreen::navigateRequested,
                         &context.navigator,
                         &Navigator::navigate);
        return screen;
    });
    registry.add(RouteId::PlayerHistory, [](const ScreenContext& context) -> QWidget* {
        auto* facade = new ReportsFacadeImpl(context.controller, context.host, nullptr);
        // A route without a player id still gets its screen, built with an empty id.
        auto* screen = new ui::PlayerHistoryScreen(
            *facade, context.navigation.route.playerId.value_or(std::string()));
        facade->setParent(screen);
        QObject::connect(screen,
                         &ui::PlayerHistoryScreen::navigateRequested,
                         &context.navigator,
                         &Navigator::navigate);
        return screen;
    });
    registry.add(RouteId::EventReports, [](const ScreenContext& context) -> QWidget* {
        const auto& location = context.navigation.location;
        ui::GameFilters filters;
        filters.playerId = textParameter(location, "playerId");
        filters.courtId = textParameter(location, "courtId");
        filters.status = enumParameter<domain::GameStatus>(location, "status");
        filters.resultPresence = enumParameter<reports::ResultPresence>(location, "resultPresence");
        const auto eventId = context.navigation.route.eventId.value_or(std::string());
        // The caller's context ends with the call that builds the screen, so the inner factory
        // must not hold on to it. It copies the event id and filters and keeps plain pointers to
        // the controller, host and navigator instead.
        WindowController* controller = &context.controller;
        DesktopHost* host = &context.host;
        Navigator* navigator = &context.navigator;
        return createEventScreen(
            context,
            ui::EventTab::Reports,
            [controller, host, navigator, eventId, filters](ui::EventFacade&) -> QWidget* {
                auto* facade = new ReportsFacadeImpl(*controller, *host, nullptr);
                auto* screen = new ui::EventReportsScreen(*facade, eventId, filters);
                facade->setParent(screen);
                // Both connections end by themselves when the screen is deleted: it is the sender
                // of this one and the receiver of the one below.
                QObject::connect(screen,
                                 &ui::EventReportsScreen::navigateRequested,
                                 navigator,
                                 &Navigator::navigate);
                // A running night's reports follow it: every change of the open event reloads.
                QObject::connect(controller,
                                 &WindowController::openEventChanged,
                                 screen,
                                 &ui::EventReportsScreen::reload);
                return screen;
            });
    });
}

} // namespace qv::app
