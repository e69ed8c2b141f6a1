#pragma once

#include "domain/Attendance.h"
#include "domain/Court.h"
#include "domain/Event.h"
#include "domain/EventParticipation.h"
#include "domain/Game.h"
#include "domain/Player.h"
#include "domain/ProposedRound.h"

#include <optional>
#include <span>
#include <string>

namespace qv::domain {

// Why a proposal cannot be used on the event as it stands now.
enum class ProposalViolationCode
{
    INVALID_EVENT,
    INVALID_EVENT_FORMAT,
    DUPLICATE_PROPOSAL_COURT,
    DUPLICATE_PROPOSAL_PLAYER,
    PLAYER_NOT_FOUND,
    PLAYER_INACTIVE,
    PLAYER_NOT_ATTENDING,
    PLAYER_PAUSED,
    PLAYER_LEFT,
    PLAYER_ALREADY_PLAYING,
    COURT_NOT_FOUND,
    COURT_INACTIVE,
    COURT_NOT_ASSIGNED_TO_EVENT,
    EVENT_COURT_DISABLED,
    COURT_OCCUPIED,
};

template <>
struct EnumNames<ProposalViolationCode>
{
    using C = ProposalViolationCode;
    static constexpr std::array values{
        std::pair{C::INVALID_EVENT, std::string_view{"INVALID_EVENT"}},
        std::pair{C::INVALID_EVENT_FORMAT, std::string_view{"INVALID_EVENT_FORMAT"}},
        std::pair{C::DUPLICATE_PROPOSAL_COURT, std::string_view{"DUPLICATE_PROPOSAL_COURT"}},
        std::pair{C::DUPLICATE_PROPOSAL_PLAYER, std::string_view{"DUPLICATE_PROPOSAL_PLAYER"}},
        std::pair{C::PLAYER_NOT_FOUND, std::string_view{"PLAYER_NOT_FOUND"}},
        std::pair{C::PLAYER_INACTIVE, std::string_view{"PLAYER_INACTIVE"}},
        std::pair{C::PLAYER_NOT_ATTENDING, std::string_view{"PLAYER_NOT_ATTENDING"}},
        std::pair{C::PLAYER_PAUSED, std::string_view{"PLAYER_PAUSED"}},
        std::pair{C::PLAYER_LEFT, std::string_view{"PLAYER_LEFT"}},
        std::pair{C::PLAYER_ALREADY_PLAYING, std::string_view{"PLAYER_ALREADY_PLAYING"}},
        std::pair{C::COURT_NOT_FOUND, std::string_view{"COURT_NOT_FOUND"}},
        std::pair{C::COURT_INACTIVE, std::string_view{"COURT_INACTIVE"}},
        std::pair{C::COURT_NOT_ASSIGNED_TO_EVENT, std::string_view{"COURT_NOT_ASSIGNED_TO_EVENT"}},
        std::pair{C::EVENT_COURT_DISABLED, std::string_view{"EVENT_COURT_DISABLED"}},
        std::pair{C::COURT_OCCUPIED, std::string_view{"COURT_OCCUPIED"}},
    };
};

struct ProposalViolation
{
    ProposalViolationCode code = ProposalViolationCode::INVALID_EVENT;
    std::string message;

    friend bool operator==(const ProposalViolation&, const ProposalViolation&) = default;
};

// A player's state changed since the proposal was made (codes beginning PLAYER_).
bool isPlayerViolation(ProposalViolationCode code);
// A court's state changed (codes beginning COURT_ or EVENT_COURT_).
bool isCourtViolation(ProposalViolationCode code);

// The event as a proposal is checked against. Which games count as active is the caller's
// choice: none for a round that will replace the current one, all of the event's games for a
// single game of a game-based event.
struct ProposalCheckContext
{
    const Event& event;
    std::span<const Player> players;
    std::span<const Court> courts;
    std::span<const EventCourt> eventCourts;
    std::span<const Attendance> attendance;
    std::span<const Game> activeGames;
};

// The first reason the proposal cannot be used now, or nullopt when it can. These checks
// report instead of failing, so callers can map the code to their own outcome.
std::optional<ProposalViolation> checkProposedRound(const ProposalCheckContext& context,
                                                    const ProposedRound& round);
std::optional<ProposalViolation> checkProposedGame(const ProposalCheckContext& context,
                                                   std::string_view eventId,
                                                   const ProposedGame& game);
// A stored game; it never counts against itself when it is among the active games.
std::optional<ProposalViolation> checkGame(const ProposalCheckContext& context, const Game& game);

} // namespace qv::domain
