/*
 * Gives each application state a fixed text equal to its enumerator, through a switch without a
 * default case.
 */
#include "BootstrapState.h"

namespace qv::shell {

std::string_view bootstrapStateName(BootstrapState state)
{
    switch (state) {
    case BootstrapState::INITIALIZING:
        return "INITIALIZING";
    case BootstrapState::FATAL_ERROR:
        return "FATAL_ERROR";
    case BootstrapState::SETUP_REQUIRED:
        return "SETUP_REQUIRED";
    case BootstrapState::AUTHENTICATION_REQUIRED:
        return "AUTHENTICATION_REQUIRED";
    case BootstrapState::READY:
        return "READY";
    case BootstrapState::EVENT_RECOVERY_REQUIRED:
        return "EVENT_RECOVERY_REQUIRED";
    }
    // Reached only by a value outside the enumerators, which is reported as still initializing.
    return "INITIALIZING";
}

} // namespace qv::shell
