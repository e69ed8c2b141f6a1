/*
 * Offers the screen tests ready-made nights and a facade they can steer by hand. A test builds a
 * state with night(), shapes it with the free functions, wraps it with session() and gives it to
 * the screen, which talks to FakeFacade. Each kind of answer has its own queue of callbacks,
 * oldest first, so a test can look at the screen between a command and its reply. The fields are
 * public because tests read them, and set some of them, directly.
 */
#pragma once

#include "club-board/ClubBoardFacade.h"
#include "runtime/EventState.h"
#include "runtime/control/EventSession.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Nights and a facade for the Club Board's screen tests: no database, every answer given by
// the test when it wants.
namespace qv::test::board {

// Counted in milliseconds: night() places check-ins 1'000 apart, and the screen tests start their
// clock at kStart + 3'600'000, one hour on.
inline constexpr std::int64_t kStart = 1'760'000'000'000; // the first check-in

// A running timed night with `courts` courts ("1", "2", ...) and `players` checked-in players
// (ids p01, p02, ... in check-in order), each owing $8.00.
runtime::EventState night(int courts, int players);
// Puts the listed players on court `court` (index from 0) in a PLAYING game; four per game.
void playGame(runtime::EventState& state,
              int court,
              const std::vector<std::string>& playerIds,
              std::int64_t startedAt);
// A pending ROUND proposal with the given games (court index, four players).
void propose(runtime::EventState& state,
             const std::vector<std::pair<int, std::vector<std::string>>>& games);
// The clock of a round that plays until `playingEndsAt`.
void roundPlaying(runtime::EventState& state, std::int64_t round, std::int64_t playingEndsAt);
// The default mode lets the window act on the night; pass OBSERVER to get a window that may look
// but not change anything.
runtime::EventSessionState session(runtime::EventState state,
                                   runtime::ControlMode mode = runtime::ControlMode::CONTROLLER);
// Numbers count from 1, unlike the court indexes above, which count from 0.
std::string playerId(int number);

// Records every call; answers when the test says so.
class FakeFacade final : public ui::board::ClubBoardFacade
{
public:
    // One line per recorded call in the order made: the method name, then the ids or names that
    // matter, as in "pairPlayers p09 p10". Loading the emphasis leaves no line.
    std::vector<std::string> calls;
    // Handed out by both list methods. Set it before opening the dialog or drawer that asks, since
    // the answer is given during the call.
    std::vector<domain::Player> players;
    // The last arguments worth checking.
    ui::board::NewVisitor lastVisitor;
    // Minor units, so 800 is $8.00. The starting value of -1 cannot be mistaken for a free entry,
    // which is 0.
    std::int64_t lastAmount = -1;
    runtime::LiveSettings lastSettings;
    // Plays the stored setting: loading reads it, and saving overwrites it.
    matching::MatchingPolicy emphasis = matching::MatchingPolicy::BALANCED_CLUB_PLAY;
    // The settings as they stood when the form opened, to be compared with lastSettings.
    runtime::LiveSettings lastBasedOn;
    ui::board::PlayerDetailsChange lastChange;
    // Carries the expectedRevision a command was sent with. The list and emphasis calls leave it
    // untouched.
    ui::board::EventRef lastEvent;
    // Its size shows how many plain commands are still unanswered, which is how a test proves that
    // a second click sent nothing.
    std::deque<Done<ui::board::CommandReport>> pending;
    std::deque<Done<ui::board::CheckedInVisitor>> pendingVisitors;
    // No answer method drains this queue; a test that wants a reply takes the callback from here.
    std::deque<Done<ui::board::UpdatedPlayer>> pendingDetails;
    std::deque<Done<ui::board::RoundStart>> pendingStarts;
    std::deque<Done<std::vector<domain::Player>>> pendingLists;
    // Lists are answered at once unless this is false.
    bool answerListsAtOnce = true;

    // Answers the oldest waiting command.
    void answer(Result<ui::board::CommandReport> result);
    // Like answer(), this needs a waiting call, since it takes the front of its queue unchecked.
    void answerVisitor(Result<ui::board::CheckedInVisitor> result);
    // Takes a RoundStart, so a test can reply that the command went through and yet no round
    // began.
    void answerStart(Result<ui::board::RoundStart> result);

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
    // There is no callback to keep, so the line in calls is the whole effect.
    void refresh() override { calls.push_back("refresh"); }

private:
    // Common path of the commands answered with a CommandReport. Those with another answer type
    // repeat the same steps with their own queue.
    void record(const std::string& call,
                const ui::board::EventRef& event,
                Done<ui::board::CommandReport> done);
};

} // namespace qv::test::board
