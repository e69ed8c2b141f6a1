#pragma once

#include "application/StateStore.h"
#include "domain/Organisation.h"
#include "domain/User.h"
#include "foundation/Error.h"
#include "runtime/control/EventSession.h"
#include "shell/BootstrapState.h"

#include <optional>
#include <string>

namespace qv::application {

enum class ControllerMode
{
    CONTROLLER,
    OBSERVER
};

// Why start-up failed, as the fatal-error screen shows it: a code only for a classified
// storage failure.
struct FatalError
{
    std::string message;
    std::optional<std::string> code;

    friend bool operator==(const FatalError&, const FatalError&) = default;
};

// The application state the whole interface follows, with the signed-in user.
struct AppState
{
    shell::BootstrapState bootstrapState = shell::BootstrapState::INITIALIZING;
    std::optional<FatalError> fatalError;
    // The error of a failed search for the running event.
    std::optional<Error> recoveryError;
    std::optional<domain::Organisation> ownerOrganisation;
    std::optional<std::string> activeEventId;
    std::optional<ControllerMode> controllerMode;
    // Who is signed in (nobody when absent).
    std::optional<domain::User> currentUser;

    friend bool operator==(const AppState&, const AppState&) = default;
};

// Holds the application state and tells listeners about every change.
class AppStateStore : public StateStore<AppState>
{
public:
    // Back to INITIALIZING with nothing known (the signed-in user is cleared too).
    void resetForBootstrap()
    {
        update([](AppState& state) { state = AppState{}; });
    }
};

// The open event as the window's event session shows it.
using OpenEventStore = StateStore<runtime::EventSessionState>;

} // namespace qv::application
