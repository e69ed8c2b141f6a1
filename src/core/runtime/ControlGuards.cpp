/*
 * Turns lost control, a refused operator and storage faults into the errors that operator commands
 * answer with.
 */
#include "ControlGuards.h"

namespace qv::runtime {

Result<void> requireControl(ControlMode mode, const std::function<bool()>& stillActive)
{
    // An empty stillActive skips the second test, so the mode alone decides.
    if (mode != ControlMode::CONTROLLER || (stillActive && !stillActive()))
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER, "Current Event control is required.");
    return success();
}

Result<void> authorizeOperator(const services::ServiceEnvironment& environment,
                               std::string_view actorUserId,
                               const persistence::Transaction& transaction)
{
    auto actor = services::authorizeActor(
        environment, actorUserId, domain::Permission::OPERATE_EVENT, transaction);
    if (actor)
        return success();
    if (actor.error().code == ErrorCode::AUTHENTICATION_REQUIRED)
        return Error::of(ErrorCode::AUTHENTICATION_REQUIRED,
                         "An authenticated operator is required.");
    return actor.error();
}

Error storageFaultAs(const Error& error, std::string message)
{
    if (error.code != ErrorCode::PERSISTENCE_ERROR)
        return error;
    // A reasonCode already in the details wins over the error's own code, so an error wrapped
    // twice keeps its first cause. The string test avoids reading a value of another type.
    std::string reason =
        error.details.contains("reasonCode") && error.details["reasonCode"].is_string()
            ? error.details["reasonCode"].get<std::string>()
            : services::reasonCodeOf(error);
    return Error::of(
        ErrorCode::PERSISTENCE_ERROR, std::move(message), Json{{"reasonCode", reason}});
}

} // namespace qv::runtime
