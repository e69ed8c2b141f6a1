#pragma once

#include <string_view>

namespace qv::shell {

// The application state the whole interface follows.
enum class BootstrapState
{
    INITIALIZING,
    FATAL_ERROR,
    SETUP_REQUIRED,
    AUTHENTICATION_REQUIRED,
    READY,
    EVENT_RECOVERY_REQUIRED,
};

std::string_view bootstrapStateName(BootstrapState state);

} // namespace qv::shell
