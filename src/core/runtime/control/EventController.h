#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "platform/LockService.h"
#include "runtime/EventControlCheck.h"
#include "runtime/control/ChangeNotifier.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace qv::runtime {

// A command result the mutation gate can announce: its `revision` member is the revision the
// command left, an integer, or an optional integer that is empty when nothing was stored. Every
// command through the gate must say so; a result without it does not compile, so no command can
// commit a change that other windows are never told about.
template <typename T>
concept AnnouncesRevision = requires(const T& value)
{
    requires std::is_integral_v<std::remove_cvref_t<decltype(value.revision)>> || std::
        is_same_v<std::remove_cvref_t<decltype(value.revision)>, std::optional<std::int64_t>>;
};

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
// in an observer and announces each committed change to the other windows. It also answers the
// services that ask, inside their transactions, whether this window still controls the event.
class EventController final : public EventControlCheck
{
public:
    EventController(ControllerLease& lease, ChangeNotifier& changes, diagnostics::Logger& logger)
        : m_lease(lease)
        , m_changes(changes)
        , m_logger(logger)
    {}

    [[nodiscard]] bool isController(const std::string& eventId) const;
    [[nodiscard]] bool stillControls(std::string_view eventId) const override
    {
        return isController(std::string(eventId));
    }
    // CONTROLLER when the claim is (or already was) granted, else OBSERVER.
    ControlMode acquire(const std::string& eventId);
    void release();
    [[nodiscard]] std::optional<ControlMode> modeFor(const std::string& eventId) const;

    // Runs a command when this window controls the event: NOT_EVENT_CONTROLLER "This application
    // instance does not control the Event." otherwise. The revision a successful command left is
    // announced on the change channel before the result is returned.
    template <AnnouncesRevision T>
    Result<T> runMutation(const std::string& eventId, const std::function<Result<T>()>& command)
    {
        if (auto refused = checkControl(eventId); !refused)
            return refused.error();
        Result<T> result = command();
        if (!result) {
            logCompleted(eventId, "FAILED", &result.error(), std::nullopt);
            return result;
        }
        const std::optional<std::int64_t> revision = result.value().revision;
        if (revision)
            m_changes.publish({eventId, *revision});
        logCompleted(eventId, "COMPLETED", nullptr, revision);
        return result;
    }

private:
    Result<void> checkControl(const std::string& eventId);
    void logCompleted(const std::string& eventId,
                      const char* outcome,
                      const Error* error,
                      std::optional<std::int64_t> revision);
    static const char* modeName(std::optional<ControlMode> mode);

    ControllerLease& m_lease;
    ChangeNotifier& m_changes;
    diagnostics::Logger& m_logger;
    std::optional<std::string> m_eventId;
    std::optional<ControlMode> m_mode;
};

} // namespace qv::runtime
