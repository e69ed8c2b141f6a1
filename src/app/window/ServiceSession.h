#pragma once

#include "application/AppState.h"
#include "application/ApplicationServices.h"
#include "runtime/control/EventSession.h"

#include <string>

namespace qv::app {

// What a screen's call gets on the service thread: the window's services and who is acting.
// Facades build the service objects they need from `services.environment()` and pass
// `actorUserId` as the actor of every command.
struct ServiceSession
{
    application::ApplicationServices& services;
    application::AppState state;
    std::string actorUserId;
    std::string ownerOrganisationId;
    // The window's view of the open event (absent until the owner organisation is known).
    runtime::EventSession* eventSession = nullptr;
};

} // namespace qv::app
