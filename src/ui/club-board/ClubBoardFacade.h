#pragma once

#include "domain/EventParticipation.h"
#include "domain/Person.h"
#include "domain/Player.h"
#include "foundation/Result.h"
#include "matching/engine/EngineEnums.h"
#include "runtime/ClubEventSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::ui::board {

// The event a board command is about, and the revision the board showed when it was asked.
struct EventRef
{
    std::string eventId;
    std::int64_t expectedRevision = 0;
};

// What a committed board command answers. Warnings say what did not follow the change (the
// next round was not refilled, a pairing could not be ended); the change itself stands, so the
// board reports them as warnings and never invites the operator to repeat the command.
struct CommandReport
{
    std::int64_t revision = 0;
    std::vector<std::string> warnings;
};

struct NewVisitor
{
    std::string firstName;
    std::string lastName;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    int skillLevel = 5;
    std::int64_t paymentAmountMinor = 0;
};

struct CheckedInVisitor
{
    CommandReport report;
    domain::Player player;
};

struct PlayerDetailsChange
{
    std::string playerId;
    std::string firstName;
    std::string lastName;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    int skillLevel = 5;
};

struct UpdatedPlayer
{
    CommandReport report;
    domain::Player player;
};

struct RoundStart
{
    CommandReport report;
    // False when the round was accepted but did not start.
    bool started = false;
};

// What the Club Board asks of the application. Every call answers on the GUI thread, once;
// commands on the event go through the window's event control, so an observing window is
// refused, and the board's view is refreshed before a successful answer arrives.
class ClubBoardFacade
{
public:
    template <typename T>
    using Done = std::function<void(Result<T>)>;

    virtual ~ClubBoardFacade() = default;

    // The club's active players (check-in list) and all its players (club players drawer).
    virtual void listPlayers(Done<std::vector<domain::Player>> done) = 0;
    virtual void listClubPlayers(Done<std::vector<domain::Player>> done) = 0;

    virtual void checkIn(const EventRef& event,
                         const std::string& playerId,
                         std::int64_t feeMinor,
                         Done<CommandReport> done) = 0;
    virtual void addAndCheckIn(const EventRef& event,
                               const NewVisitor& visitor,
                               Done<CheckedInVisitor> done) = 0;
    // `basedOn` is the record the form was filled from: a record changed meanwhile is refused.
    virtual void updateDetails(const EventRef& event,
                               const domain::Player& basedOn,
                               const PlayerDetailsChange& change,
                               Done<UpdatedPlayer> done) = 0;

    virtual void
    markAway(const EventRef& event, const std::string& playerId, Done<CommandReport> done) = 0;
    virtual void returnToWaiting(const EventRef& event,
                                 const std::string& playerId,
                                 Done<CommandReport> done) = 0;
    virtual void
    leaveEvent(const EventRef& event, const std::string& playerId, Done<CommandReport> done) = 0;
    // GO_AWAY or LEAVE_EVENT when the player's round completes; RETURN_TO_WAITING undoes it.
    virtual void setFutureDisposition(const EventRef& event,
                                      const std::string& playerId,
                                      domain::FutureDisposition disposition,
                                      Done<CommandReport> done) = 0;

    virtual void pairPlayers(const EventRef& event,
                             const std::string& playerId,
                             const std::string& partnerId,
                             Done<CommandReport> done) = 0;
    virtual void removePairing(const EventRef& event,
                               const std::string& pairingId,
                               Done<CommandReport> done) = 0;
    virtual void confirmPayment(const EventRef& event,
                                const std::string& playerId,
                                std::int64_t amountMinor,
                                Done<CommandReport> done) = 0;

    // `basedOn` is the settings the drawer opened with: settings changed meanwhile are refused.
    virtual void updateSettings(const EventRef& event,
                                const runtime::LiveSettings& basedOn,
                                const runtime::LiveSettings& settings,
                                Done<CommandReport> done) = 0;
    // The night's matching emphasis, kept on this computer rather than in the club's records;
    // it applies from the next round matching proposes.
    virtual void loadMatchingEmphasis(const EventRef& event,
                                      Done<matching::MatchingPolicy> done) = 0;
    virtual void setMatchingEmphasis(const EventRef& event,
                                     matching::MatchingPolicy emphasis,
                                     Done<void> done) = 0;

    virtual void pauseEvent(const EventRef& event, Done<CommandReport> done) = 0;
    virtual void resumeEvent(const EventRef& event, Done<CommandReport> done) = 0;
    virtual void pauseAutoStart(const EventRef& event, bool paused, Done<CommandReport> done) = 0;
    virtual void endEvent(const EventRef& event, Done<CommandReport> done) = 0;

    // The next round's proposal, generated now; and the start of the round it proposes.
    virtual void generateProposal(const EventRef& event, Done<CommandReport> done) = 0;
    virtual void startRound(const EventRef& event, Done<RoundStart> done) = 0;

    // Reads the open event again (after a failed refresh).
    virtual void refresh() = 0;
};

} // namespace qv::ui::board
