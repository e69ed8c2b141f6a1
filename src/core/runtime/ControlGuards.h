#pragma once

#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/control/EventController.h"
#include "services/ServiceEnvironment.h"

#include <functional>
#include <string>
#include <string_view>

// The checks the operator's commands that must hold event control throughout share: the
// recovery actions, Continue Event and proposal editing.
namespace qv::runtime {

// NOT_EVENT_CONTROLLER "Current Event control is required." unless the caller controls the event
// and still does; asked before and after every storage step of such a command.
Result<void> requireControl(ControlMode mode, const std::function<bool()>& stillActive);

// The acting operator with OPERATE_EVENT; a missing user is AUTHENTICATION_REQUIRED "An
// authenticated operator is required.".
Result<void> authorizeOperator(const services::ServiceEnvironment& environment,
                               std::string_view actorUserId,
                               const persistence::Transaction& transaction);

// A storage fault becomes PERSISTENCE_ERROR with the command's own message and the fault's code
// as reasonCode; every other failure is returned as it is.
Error storageFaultAs(const Error& error, std::string message);

} // namespace qv::runtime
