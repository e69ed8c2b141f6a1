/*
 * Runs the factory stored for the route and returns null when there is none.
 */
#include "window/ScreenRegistry.h"

namespace qv::app {

QWidget* ScreenRegistry::create(const ScreenContext& context) const
{
    auto found = m_factories.find(context.navigation.route.id);
    return found == m_factories.end() ? nullptr : found->second(context);
}

} // namespace qv::app
