/*
 * Supplies the check that answers yes for every event, as one stateless instance shared by all
 * callers.
 */
#include "EventControlCheck.h"

namespace qv::runtime {

const EventControlCheck& EventControlCheck::allowAll()
{
    struct AllowAll final : EventControlCheck
    {
        [[nodiscard]] bool stillControls(std::string_view) const override { return true; }
    };
    static const AllowAll instance;
    return instance;
}

} // namespace qv::runtime
