#pragma once

#include <string_view>

namespace qv::runtime {

// Whether this window still controls a running event. Commands that must not land after
// control moved to another window ask it inside their transaction, before and after their
// checks; the event controller answers it. The default answers yes, for a window that is the
// only one on its database and for tests.
class EventControlCheck
{
public:
    virtual ~EventControlCheck() = default;
    [[nodiscard]] virtual bool stillControls(std::string_view eventId) const = 0;

    // A check that always answers yes.
    static const EventControlCheck& allowAll();
};

} // namespace qv::runtime
