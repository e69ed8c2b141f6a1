#pragma once

#include "domain/Organisation.h"
#include "domain/User.h"
#include "foundation/Error.h"
#include "shell/BootstrapState.h"

#include <functional>
#include <map>
#include <mutex>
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

// Holds the application state and tells listeners about every change. Changed on the service
// thread; listeners get a copy and must not block (the GUI adapter posts it to the GUI thread).
class AppStateStore
{
public:
    using Listener = std::function<void(const AppState&)>;

    [[nodiscard]] AppState state() const;
    // Applies a change; listeners hear about it only when something changed.
    void update(const std::function<void(AppState&)>& change);
    // Back to INITIALIZING with nothing known (the signed-in user is cleared too).
    void resetForBootstrap();
    // Answers the function that removes the listener again.
    std::function<void()> subscribe(Listener listener);

private:
    void notify(const AppState& state);

    mutable std::mutex m_mutex;
    AppState m_state;
    std::map<std::uint64_t, Listener> m_listeners;
    std::uint64_t m_nextListener = 1;
};

} // namespace qv::application
