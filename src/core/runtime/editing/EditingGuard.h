#pragma once

#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/EventControlCheck.h"
#include "runtime/EventState.h"
#include "runtime/editing/ProposalEditing.h"
#include "services/ServiceEnvironment.h"

#include <functional>
#include <string>
#include <string_view>

namespace qv::runtime {

// This window's control as an editing request sees it: the window's own check and the
// request's predicate must both still answer yes. Handed to the nested proposal services.
class RequestControl final : public EventControlCheck
{
public:
    RequestControl(const EventControlCheck& window, std::function<bool()> stillActive)
        : m_window(window)
        , m_stillActive(std::move(stillActive))
    {}

    [[nodiscard]] bool stillControls(std::string_view eventId) const override;

private:
    const EventControlCheck& m_window;
    std::function<bool()> m_stillActive;
};

// The session guard, run at the start of every editing command and again before every nested
// storage step, inside the command's transaction. Answers the event as it stands. With a
// session id the command acts inside that session.
Result<EventState> guardSession(const services::ServiceEnvironment& environment,
                                const ProposalEditingRequest& request,
                                const std::string* sessionId,
                                const RequestControl& control,
                                const persistence::Transaction& transaction);

// The phase the night is in, or was paused from.
domain::RuntimePhase effectivePhase(const domain::RuntimeCheckpoint& runtime);

} // namespace qv::runtime
