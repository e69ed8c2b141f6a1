#pragma once

#include "foundation/Result.h"
#include "runtime/recovery/EventContinuation.h"
#include "runtime/recovery/LifecycleRecovery.h"
#include "runtime/recovery/PhysicalConfirmation.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace qv::ui::recovery {

// What the recovery screens ask of the application about the window's open event: Continue
// Event (with the one physical confirmation, when the operator gave it) and the individual
// recovery actions. Every call answers once, on the GUI thread, after the open event was read
// again, so the screens show the new state by the time they hear the answer. Only the
// controlling window may act; a revision other than the one shown is refused before anything is
// sent.
class LifecycleFacade
{
public:
    template <typename T>
    using Done = std::function<void(Result<T>)>;

    virtual ~LifecycleFacade() = default;

    virtual void continueEvent(std::int64_t expectedRevision,
                               std::optional<runtime::Confirmation> confirmation,
                               Done<runtime::ContinuationOutcome> done) = 0;
    virtual void execute(runtime::RecoveryAction action,
                         std::int64_t expectedRevision,
                         Done<runtime::RecoveryActionResult> done) = 0;
};

} // namespace qv::ui::recovery
