#pragma once

#include "domain/Attendance.h"
#include "domain/Event.h"
#include "domain/EventPayment.h"
#include "domain/Game.h"
#include "domain/RuntimeCheckpoint.h"
#include "runtime/EventState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

// What a court of the event is doing, as the live board tab shows it.
enum class LiveCourtState
{
    // The court is switched off for this event.
    DISABLED,
    // A game is playing on it.
    PLAYING,
    // The changeover runs and the next round's proposal uses it.
    CHANGEOVER,
    AVAILABLE
};

// A game (playing, proposed or ended) with the names of its two teams.
struct LiveGameView
{
    std::string gameId; // empty for a proposed game
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    // Team 1 first; players in their order on the team.
    std::vector<std::vector<std::string>> teamNames;

    friend bool operator==(const LiveGameView&, const LiveGameView&) = default;
};

struct LiveCourtView
{
    std::string courtId;
    std::string name;
    LiveCourtState state = LiveCourtState::AVAILABLE;
    std::optional<LiveGameView> currentGame;
    std::optional<LiveGameView> nextGame;

    friend bool operator==(const LiveCourtView&, const LiveCourtView&) = default;
};

struct LivePlayerView
{
    std::string playerId;
    std::string name;
    int skillLevel = 0;
    domain::AttendanceStatus status = domain::AttendanceStatus::AVAILABLE;
    std::optional<domain::Instant> availableSince;
    // Ended games (finished or cancelled) that include the player, and the latest end of them.
    std::int64_t gamesPlayed = 0;
    std::optional<domain::Instant> lastGameEndedAt;
    // None when the player has no payment record.
    std::optional<domain::PaymentStatus> paymentStatus;

    friend bool operator==(const LivePlayerView&, const LivePlayerView&) = default;
};

enum class LiveProposalKind
{
    NONE,
    ROUND,
    GAME
};

struct LiveProposalView
{
    LiveProposalKind kind = LiveProposalKind::NONE;
    // The round's courts that got no game, by name.
    std::vector<std::string> unassignedCourtNames;
    // The court of a proposed game.
    std::optional<std::string> courtName;

    friend bool operator==(const LiveProposalView&, const LiveProposalView&) = default;
};

struct RecentGameView
{
    LiveGameView game;
    domain::GameStatus status = domain::GameStatus::FINISHED;
    std::string courtName;
    std::optional<domain::Instant> endedAt;
    std::optional<domain::GameResult> result;

    friend bool operator==(const RecentGameView&, const RecentGameView&) = default;
};

// The live attendance and finance figures of an event.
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

// The live board tab's view of one open event.
struct LiveBoardView
{
    std::optional<domain::Instant> startedAt;
    domain::EventMode mode = domain::EventMode::TIMER_BASED;
    // The clock of a timed event.
    std::optional<domain::RuntimeCheckpoint> runtime;
    // The event courts in club court order.
    std::vector<LiveCourtView> courts;
    // AVAILABLE and not on court, longest waiting first (then by player id).
    std::vector<LivePlayerView> waiting;
    // In a playing game, by player id.
    std::vector<LivePlayerView> playing;
    // PAUSED, by player id.
    std::vector<LivePlayerView> paused;
    LiveProposalView upcoming;
    // The five most recently ended games, latest first (then by game id).
    std::vector<RecentGameView> recentGames;
    AttendanceFinanceFigures figures;

    friend bool operator==(const LiveBoardView&, const LiveBoardView&) = default;
};

inline constexpr std::size_t kRecentGameCount = 5;

LiveBoardView buildLiveBoardView(const EventState& state);

// The deadline the countdown runs to: the end of play in ROUND_PLAYING, the next start in
// CHANGEOVER, none otherwise.
std::optional<domain::Instant> countdownDeadline(const domain::RuntimeCheckpoint& runtime);
// Whole seconds left, rounded up and never below 0, as minutes (not wrapped at 60) and seconds
// of at least two digits each ("75:00", "00:07"); "--:--" without a deadline.
std::string countdownText(std::optional<domain::Instant> deadline, domain::Instant now);

} // namespace qv::runtime
