#pragma once

#include "club-board/ClubBoardFacade.h"
#include "runtime/CommandOutcome.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "window/ServiceSession.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace qv::app {

class WindowController;

// The Club Board's facade on the real services. Every command runs on the window's service thread
// with the signed-in user as actor, through the event controller's mutation gate (refused in an
// observing window, announced to the others when it commits), and is followed by a re-read of the
// open event, so the board shows the change before it hears the answer. A refused change never
// comes back as success; what did not follow a committed change comes back as a warning.
class ClubBoardFacadeImpl final : public QObject, public ui::board::ClubBoardFacade
{
    Q_OBJECT

public:
    // The round services this facade does not own: generating the next round's proposal and
    // starting the round it proposes, and the completion of the prepared next round after a
    // board command. Until they are given, generating and starting fail with a clear message
    // and nothing follows the commands.
    struct RoundServices
    {
        std::function<Result<ui::board::CommandReport>(ServiceSession&, const ui::board::EventRef&)>
            generate;
        std::function<Result<runtime::RoundStartResult>(ServiceSession&,
                                                        const ui::board::EventRef&)>
            start;
        std::function<runtime::FollowUpCompletion(ServiceSession&)> followUp;
    };

    // Generation, the operator's round start and the follow-up completion by the core's round
    // services on the window's matching worker.
    static RoundServices coreRoundServices();

    ClubBoardFacadeImpl(WindowController& controller,
                        RoundServices rounds = {},
                        QObject* parent = nullptr);

    void listPlayers(Done<std::vector<domain::Player>> done) override;
    void listClubPlayers(Done<std::vector<domain::Player>> done) override;
    void checkIn(const ui::board::EventRef& event,
                 const std::string& playerId,
                 std::int64_t feeMinor,
                 Done<ui::board::CommandReport> done) override;
    void addAndCheckIn(const ui::board::EventRef& event,
                       const ui::board::NewVisitor& visitor,
                       Done<ui::board::CheckedInVisitor> done) override;
    void updateDetails(const ui::board::EventRef& event,
                       const domain::Player& basedOn,
                       const ui::board::PlayerDetailsChange& change,
                       Done<ui::board::UpdatedPlayer> done) override;
    void markAway(const ui::board::EventRef& event,
                  const std::string& playerId,
                  Done<ui::board::CommandReport> done) override;
    void returnToWaiting(const ui::board::EventRef& event,
                         const std::string& playerId,
                         Done<ui::board::CommandReport> done) override;
    void leaveEvent(const ui::board::EventRef& event,
                    const std::string& playerId,
                    Done<ui::board::CommandReport> done) override;
    void setFutureDisposition(const ui::board::EventRef& event,
                              const std::string& playerId,
                              domain::FutureDisposition disposition,
                              Done<ui::board::CommandReport> done) override;
    void pairPlayers(const ui::board::EventRef& event,
                     const std::string& playerId,
                     const std::string& partnerId,
                     Done<ui::board::CommandReport> done) override;
    void removePairing(const ui::board::EventRef& event,
                       const std::string& pairingId,
                       Done<ui::board::CommandReport> done) override;
    void confirmPayment(const ui::board::EventRef& event,
                        const std::string& playerId,
                        std::int64_t amountMinor,
                        Done<ui::board::CommandReport> done) override;
    void updateSettings(const ui::board::EventRef& event,
                        const runtime::LiveSettings& basedOn,
                        const runtime::LiveSettings& settings,
                        Done<ui::board::CommandReport> done) override;
    void loadMatchingEmphasis(const ui::board::EventRef& event,
                              Done<matching::MatchingPolicy> done) override;
    void setMatchingEmphasis(const ui::board::EventRef& event,
                             matching::MatchingPolicy emphasis,
                             Done<void> done) override;
    void pauseEvent(const ui::board::EventRef& event, Done<ui::board::CommandReport> done) override;
    void resumeEvent(const ui::board::EventRef& event,
                     Done<ui::board::CommandReport> done) override;
    void pauseAutoStart(const ui::board::EventRef& event,
                        bool paused,
                        Done<ui::board::CommandReport> done) override;
    void endEvent(const ui::board::EventRef& event, Done<ui::board::CommandReport> done) override;
    void generateProposal(const ui::board::EventRef& event,
                          Done<ui::board::CommandReport> done) override;
    void startRound(const ui::board::EventRef& event, Done<ui::board::RoundStart> done) override;
    void refresh() override;

private:
    // Runs a command on the service thread, then re-reads the open event when the command
    // committed or found the event changed, then answers.
    template <typename R>
    void command(const QString& unavailable,
                 std::function<Result<R>(ServiceSession&)> work,
                 Done<R> done);

    WindowController& m_controller;
    RoundServices m_rounds;
};

} // namespace qv::app
