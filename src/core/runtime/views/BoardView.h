#pragma once

#include "domain/Attendance.h"
#include "domain/BoardPlayerState.h"
#include "domain/Event.h"
#include "domain/EventPayment.h"
#include "domain/Game.h"
#include "domain/Person.h"
#include "domain/RuntimeCheckpoint.h"
#include "runtime/EventState.h"
#include "runtime/control/EventController.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

// A player on a court, ready to show.
struct CourtPlayerView
{
    std::string id;
    // False when the club has no such player: then `name` is the id and the other names empty.
    bool known = false;
    std::string name;
    std::string firstName;
    std::string lastName;
    domain::Gender gender = domain::Gender::UNSPECIFIED;

    friend bool operator==(const CourtPlayerView&, const CourtPlayerView&) = default;
};

// A game (playing, proposed or ended) with its two teams, team 1 first and players in their
// order on the team.
struct GameView
{
    std::string gameId; // empty for a proposed game
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    std::vector<std::vector<CourtPlayerView>> teams;

    friend bool operator==(const GameView&, const GameView&) = default;
};

// What a court of the night is doing.
enum class CourtState
{
    // Switched off for this night.
    DISABLED,
    // A game is playing on it.
    PLAYING,
    // Free, and the next round's proposal uses it while the changeover runs.
    CHANGEOVER,
    // Free, and the pending proposal uses it (outside a changeover).
    READY,
    AVAILABLE
};

struct CourtView
{
    std::string courtId;
    std::string name;
    bool enabled = true;
    // The club's court record is active (false when the club lacks the court).
    bool clubActive = true;
    CourtState state = CourtState::AVAILABLE;
    std::optional<GameView> currentGame;
    std::optional<GameView> nextGame;
    // The court may be brought back into (or taken out of) the night from the board.
    bool canEnable = false;
    bool canDisable = false;

    friend bool operator==(const CourtView&, const CourtView&) = default;
};

// What can be done to a checked-in player from the board.
enum class PlayerAction
{
    PAIR,
    REMOVE_PAIRING,
    MARK_AWAY,
    LEAVE_EVENT,
    RETURN_TO_WAITING,
    // Future dispositions of a player on court: after the round completes.
    STAY_AFTER_ROUND,
    BREAK_AFTER_ROUND,
    LEAVE_AFTER_ROUND
};

struct PlayerView
{
    std::string id;
    bool known = false;
    // First and last name; the id when the club has no such player.
    std::string name;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    int skillLevel = 0;
    bool clubActive = false;
    domain::AttendanceStatus attendance = domain::AttendanceStatus::AVAILABLE;
    domain::BoardPlayerStatus state = domain::BoardPlayerStatus::WAITING;
    // In a PLAYING game.
    bool onCourt = false;
    // In the pending proposal.
    bool proposed = false;
    // Playing now and not in the pending proposal.
    bool sitsOutNext = false;
    std::optional<domain::FutureDisposition> disposition;
    // The player's active keep-together pairing, and the partner's name.
    std::optional<std::string> pairingId;
    std::string partnerName;
    std::optional<domain::EventPayment> payment;
    std::optional<domain::Instant> availableSince;
    // Ended games (finished or cancelled) that include the player, and the latest end of them.
    std::int64_t gamesPlayed = 0;
    std::optional<domain::Instant> lastGameEndedAt;
    // The actions beside the player's name on a list, in their order.
    std::vector<PlayerAction> quickActions;
    // The actions of the player's details ("Tonight"), in their order.
    std::vector<PlayerAction> actions;

    friend bool operator==(const PlayerView&, const PlayerView&) = default;
};

// The board's lists of checked-in players (never those who left).
enum class PlayerList
{
    // Waiting and not proposed, in waiting order (longest waiting first).
    WAITING,
    // On court or leaving after the round; those who sit out the next round first.
    PLAYING,
    // In the pending proposal.
    NEXT_UP,
    AWAY,
    // Everyone checked in, by player id.
    ALL
};
inline constexpr std::array kPlayerLists{PlayerList::WAITING,
                                         PlayerList::PLAYING,
                                         PlayerList::NEXT_UP,
                                         PlayerList::AWAY,
                                         PlayerList::ALL};

enum class ProposalKind
{
    NONE,
    ROUND,
    GAME
};

struct ProposalSummary
{
    ProposalKind kind = ProposalKind::NONE;
    // The round's courts that got no game, by name.
    std::vector<std::string> unassignedCourtNames;
    // The court of a proposed game.
    std::optional<std::string> courtName;

    friend bool operator==(const ProposalSummary&, const ProposalSummary&) = default;
};

struct RecentGameView
{
    GameView game;
    domain::GameStatus status = domain::GameStatus::FINISHED;
    std::string courtName;
    std::optional<domain::Instant> endedAt;
    std::optional<domain::GameResult> result;

    friend bool operator==(const RecentGameView&, const RecentGameView&) = default;
};

// The live attendance and finance figures of a night.
struct AttendanceFinanceFigures
{
    std::int64_t checkedIn = 0; // attendance records that have not left
    std::int64_t waiting = 0;
    std::int64_t playing = 0;
    std::int64_t paused = 0;
    std::int64_t left = 0;
    std::int64_t paid = 0;
    std::int64_t unpaid = 0;
    std::int64_t unrecorded = 0; // attendance records without a payment
    // Absent when a total would leave the safe range.
    std::optional<std::int64_t> collectedMinor;
    std::optional<std::int64_t> outstandingMinor;

    friend bool operator==(const AttendanceFinanceFigures&,
                           const AttendanceFinanceFigures&) = default;
};

// The board's one-line summary: the sizes of its lists and the money of the players there.
struct BoardCounts
{
    int checkedIn = 0;
    int playing = 0;
    int waiting = 0;
    int nextUp = 0;
    // Checked-in players whose payment is UNPAID.
    int unpaid = 0;
    // Paid so far; a payment that would overflow the sum is left out.
    std::int64_t collectedMinor = 0;

    friend bool operator==(const BoardCounts&, const BoardCounts&) = default;
};

// What ending the night would close: every attendance record of the night counted.
struct NightTotals
{
    int checkedInEver = 0;
    int games = 0;
    int paymentsRecorded = 0;
    // Players checked in tonight (those who left included) whose payment is still UNPAID, and
    // what they owe.
    int unpaidEver = 0;
    std::int64_t outstandingMinor = 0;

    friend bool operator==(const NightTotals&, const NightTotals&) = default;
};

// What the round status says about the automatic start of the next round.
enum class AutoStartNote
{
    NONE,
    // The night starts its rounds by hand.
    MANUAL_START,
    // The operator paused the automatic start (and the night itself is not paused).
    AUTO_START_PAUSED
};

// The round commands the board offers in the night's phase.
enum class RoundCommand
{
    PAUSE_EVENT,
    RESUME_EVENT,
    PAUSE_AUTO_START,
    RESUME_AUTO_START,
    START_ROUND_EARLY,
    // Starts the pending proposal, or generates one first when there is none.
    START_ROUND
};

struct RoundCommandView
{
    RoundCommand command = RoundCommand::START_ROUND;
    // Offered but not possible now (an early start without a proposal to start).
    bool possible = true;

    friend bool operator==(const RoundCommandView&, const RoundCommandView&) = default;
};

// What the window may do to the night. An observing window changes nothing.
struct BoardPermissions
{
    bool control = false;
    bool checkIn = false;
    bool endEvent = false;
    bool confirmPayment = false;
    bool playerActions = false;
    // The night's settings (and so its courts) can be changed: a night started from a club
    // event has settings of its own.
    bool editSettings = false;
    std::vector<RoundCommandView> roundCommands;

    friend bool operator==(const BoardPermissions&, const BoardPermissions&) = default;
};

// One view of an open night with everything a screen draws and what it may do: the Club Board,
// the Live Board page and a hall display render it and decide nothing themselves. Built on the
// service thread with every read of the night.
struct BoardView
{
    std::optional<domain::Instant> startedAt;
    domain::EventMode mode = domain::EventMode::TIMER_BASED;
    // The clock of a timed night.
    std::optional<domain::RuntimeCheckpoint> runtime;
    std::optional<domain::RuntimePhase> phase;
    std::int64_t roundNumber = 0;
    AutoStartNote autoStart = AutoStartNote::NONE;
    // The deadline the countdown runs to (see countdownDeadline).
    std::optional<domain::Instant> countdownDeadline;
    // The night is held and needs recovery before play continues.
    bool held = false;
    bool hasPendingProposal = false;

    // The night's courts in club court order.
    std::vector<CourtView> courts;
    // Every attendance record of the night (those who left too), by player id.
    std::vector<PlayerView> players;
    // Per list, indices into `players` in the list's order.
    std::array<std::vector<std::size_t>, kPlayerLists.size()> lists;
    // The Live Board page's lists, indices into `players`: AVAILABLE and off court, longest
    // waiting first (then by id); on court, by id; PAUSED, by id.
    std::vector<std::size_t> available;
    std::vector<std::size_t> onCourt;
    std::vector<std::size_t> paused;
    ProposalSummary upcoming;
    // The five most recently ended games, latest first (then by game id).
    std::vector<RecentGameView> recentGames;
    AttendanceFinanceFigures figures;
    BoardCounts counts;
    NightTotals totals;
    BoardPermissions permissions;

    [[nodiscard]] const std::vector<std::size_t>& list(PlayerList list) const
    {
        return lists[static_cast<std::size_t>(list)];
    }
    // A player who is checked in (not one who left).
    [[nodiscard]] const PlayerView* findCheckedIn(std::string_view playerId) const;

    friend bool operator==(const BoardView&, const BoardView&) = default;
};

inline constexpr std::size_t kRecentGameCount = 5;

// Whether the night waits for recovery (the session says so, or its clock is on HOLD).
enum class Held
{
    NO,
    YES
};

// The view of `state` for a window in `mode` (no mode: the window controls nothing).
BoardView buildBoardView(const EventState& state, std::optional<ControlMode> mode, Held held);

} // namespace qv::runtime
