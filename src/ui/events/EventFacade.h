#pragma once

#include "domain/GameResult.h"
#include "domain/Organisation.h"
#include "foundation/Result.h"
#include "runtime/control/EventSession.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui {

// The organisations a checked-in player may represent: the owner (shown as the default, which
// stores no choice) and the other active organisations.
struct RepresentationChoices
{
    std::optional<domain::Organisation> owner;
    std::vector<domain::Organisation> others;
};

// Which screen asks, so a refusal names the feature that is unavailable.
enum class EventSurface
{
    LiveBoard,
    Players,
    Courts
};

// What the event pages ask of the application, for one event. The open event comes from the
// window's event session; every command runs through the event's mutation gate with the
// revision the session last read, and the session reads the event again after a success or a
// STALE_REVISION refusal. Answers arrive on the GUI thread; UNEXPECTED_FAILURE stands for a
// fault the operator cannot act on.
class EventFacade : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(Result<void>)>;

    using QObject::QObject;
    ~EventFacade() override = default;

    [[nodiscard]] virtual const std::string& eventId() const = 0;
    // The window's view of this event: LOADING until this event is the one open.
    [[nodiscard]] virtual runtime::EventSessionState session() const = 0;
    // The wall clock, for waiting times and the countdown.
    [[nodiscard]] virtual domain::Instant now() const = 0;

    // Opens the event in the window's event session (nothing when it is already open).
    virtual void open() = 0;
    virtual void
    loadRepresentationChoices(std::function<void(Result<RepresentationChoices>)> done) = 0;

    virtual void checkInPlayer(const std::string& playerId,
                               const std::optional<std::string>& representingOrganisationId,
                               Done done) = 0;
    virtual void pausePlayer(EventSurface surface, const std::string& playerId, Done done) = 0;
    virtual void resumePlayer(EventSurface surface, const std::string& playerId, Done done) = 0;
    virtual void leavePlayer(EventSurface surface, const std::string& playerId, Done done) = 0;
    virtual void confirmPayment(EventSurface surface, const std::string& playerId, Done done) = 0;
    virtual void setRepresentation(const std::string& playerId,
                                   const std::string& organisationId,
                                   Done done) = 0;
    virtual void finishGame(const std::string& gameId,
                            const std::optional<domain::GameResult>& result,
                            Done done) = 0;
    virtual void assignCourt(const std::string& courtId, Done done) = 0;
    virtual void setCourtEnabled(const std::string& courtId, bool enabled, Done done) = 0;

signals:
    // The session changed: loaded, refreshed, closed, or control changed.
    void sessionChanged();
};

} // namespace qv::ui
