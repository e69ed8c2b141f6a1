/*
 * Opens the storage at the resolved data location and hands it back together with that location,
 * or prints why it could not and returns nothing.
 */
#include "commands/StorageCommand.h"

#include "persistence/StartupFailure.h"

#include <ostream>

namespace qv::cli {

std::optional<OpenedStorage> openClubStorage(Console& console)
{
    OpenedStorage opened;
    opened.location = platform::resolveDataLocation(platform::currentDataLocationInputs());
    opened.storage = std::make_unique<application::LocalStorage>(application::LocalStorage::Options{
        opened.location.profileDirectory, nullptr, nullptr, nullptr, {}});
    auto result = opened.storage->open();
    if (!result) {
        // A failure that can be classified is shown with its user message; any other falls back to
        // the error's own code and message.
        if (auto failure = persistence::startupFailureFromError(result.error()))
            console.err << errorCodeName(failure->code) << ": " << failure->userMessage << "\n";
        else
            console.err << result.error().codeName() << ": " << result.error().message << "\n";
        return std::nullopt;
    }
    return opened;
}

} // namespace qv::cli
