#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "platform/LockService.h"
#include "runtime/control/ChangeNotifier.h"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace qv::runtime {

enum class ControlMode
{
    CONTROLLER,
    OBSERVER
};

// The claim on one running event: the named lock "quorvel:event-controller:{eventId}", asked
// for without waiting. One window holds at most one claim.
class ControllerLease
{
public:
    explicit ControllerLease(platform::LockService& locks)
        : m_locks(locks)
    {}

    // Granted at once or not at all; refused while this window already holds a claim.
    bool acquire(const std::string& eventId);
    void release();
    [[nodiscard]] const std::optional<std::string>& heldEventId() const { return m_eventId; }

private:
    platform::LockService& m_locks;
    std::optional<platform::LockHandle> m_handle;
    std::optional<std::string> m_eventId;
};

// Only the window that holds a running night's control may change it; every other window
// observes. Commands on a controlled event run through the mutation gate, which refuses them
// in an observer and announces each committed change to the other windows.
class EventController
{
public:
    EventController(ControllerLease& lease, ChangeNotifier& changes, diagnostics::Logger& logger)
        : m_lease(lease)
        , m_changes(changes)
        , m_logger(logger)
    {}

    [[nodiscard]] bool isController(const std::string& eventId) const;
    // CONTROLLER when the claim is (or already was) granted, else OBSERVER.
    ControlMode acquire(const std::string& eventId);
    void release();
    [[nodiscard]] std::optional<ControlMode> modeFor(const std::string& eventId) const;

    // Runs a command when this window controls the event: NOT_EVENT_CONTROLLER "This application
    // instance does not control the Event." otherwise. A successful result whose value has a
    // `revision` member is announced on the change channel before it is returned.
    template<typename T>
    Result<T> runMutation(const std::string& eventId, const std::function<Result<T>()>& command)
    {
        if (auto refused = checkControl(eventId); !refused)
            return refused.error();
        Result<T> result = command();
        if (!result) {
            logCompleted(eventId, "FAILED", &result.error(), std::nullopt);
            return result;
        }
        std::optional<std::int64_t> revision;
        if constexpr (requires(const T& value) { value.revision; }) {
            if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(result.value().revision)>>)
                revision = result.value().revision;
            else if constexpr (requires(const T& value) { *value.revision; })
                if (result.value().revision)
                    revision = *result.value().revision;
        }
        if (revision)
            m_changes.publish({eventId, *revision});
        logCompleted(eventId, "COMPLETED", nullptr, revision);
        return result;
    }

private:
    Result<void> checkControl(const std::string& eventId);
    void logCompleted(const std::string& eventId, const char* outcome, const Error* error, std::optional<std::int64_t> revision);
    static const char* modeName(std::optional<ControlMode> mode);

    ControllerLease& m_lease;
    ChangeNotifier& m_changes;
    diagnostics::Logger& m_logger;
    std::optional<std::string> m_eventId;
    std::optional<ControlMode> m_mode;
};

} // namespace qv::runtime
