#pragma once

#include "events/EventFacade.h"

namespace qv::app {

class WindowController;
struct ServiceSession;

// The event pages on the window's services. The open event is the window's event session; each
// command runs through the event's mutation gate at the revision the session last read, and
// the session reads the event again after a success or a STALE_REVISION refusal.
class EventFacadeImpl final : public ui::EventFacade
{
    Q_OBJECT

public:
    EventFacadeImpl(WindowController& controller, std::string eventId, QObject* parent);

    [[nodiscard]] const std::string& eventId() const override { return m_eventId; }
    [[nodiscard]] runtime::EventSessionState session() const override;
    [[nodiscard]] domain::Instant now() const override;

    void open() override;
    void
    loadRepresentationChoices(std::function<void(Result<ui::RepresentationChoices>)> done) override;
    void checkInPlayer(const std::string& playerId,
                       const std::optional<std::string>& representingOrganisationId,
                       Done done) override;
    void pausePlayer(ui::EventSurface surface, const std::string& playerId, Done done) override;
    void resumePlayer(ui::EventSurface surface, const std::string& playerId, Done done) override;
    void leavePlayer(ui::EventSurface surface, const std::string& playerId, Done done) override;
    void confirmPayment(ui::EventSurface surface, const std::string& playerId, Done done) override;
    void setRepresentation(const std::string& playerId,
                           const std::string& organisationId,
                           Done done) override;
    void finishGame(const std::string& gameId,
                    const std::optional<domain::GameResult>& result,
                    Done done) override;
    void assignCourt(const std::string& courtId, Done done) override;
    void setCourtEnabled(const std::string& courtId, bool enabled, Done done) override;

    // A command on the open event: given the session, the actor and the revision the session
    // last read, it answers the command's own result (whose `revision` is announced).
    template <typename T>
    using Command = std::function<Result<T>(ServiceSession&, std::int64_t revision)>;

private:
    template <typename T>
    void runCommand(const QString& unavailable, Command<T> command, Done done);

    WindowController& m_controller;
    std::string m_eventId;
    bool m_opened = false;
};

} // namespace qv::app
