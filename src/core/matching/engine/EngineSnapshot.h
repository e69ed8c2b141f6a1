#pragma once

#include "matching/engine/EngineEnums.h"
#include "matching/engine/MatchingRules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::matching {

// Integer milliseconds since the Unix epoch.
using Instant = std::int64_t;

// Everything the engine knows about one running night at one instant. Built by projecting the
// stored records; the engine never reads anything else, so equal snapshots give equal answers.

struct Relationship
{
    std::string playerId;
    RelationshipRequirement requirement = RelationshipRequirement::PREFERRED;
    // Default 50, limited to 0..100; only PREFERRED relationships read it.
    std::optional<double> weight;
};

struct AvailabilityEvent
{
    std::string playerId;
    AvailabilityEventType type = AvailabilityEventType::ARRIVED;
    Instant at = 0;
};

struct PlayerAvailability
{
    std::vector<AvailabilityEvent> events;
};

// How often, and when, a player met someone (or a group met) in a started game.
struct HistoryTally
{
    std::int64_t games = 0;
    std::vector<Instant> playedAt;
};

using TallyMap = std::map<std::string, HistoryTally, std::less<>>;

struct PlayerSession
{
    std::int64_t gamesPlayed = 0;
    double playingSeconds = 0;
    std::optional<Instant> lastPlayedAt;
    std::optional<Instant> lastFinishedAt;
    std::int64_t consecutiveGames = 0;
    TallyMap partners;  // by team-mate id
    TallyMap opponents; // by opposing player id
    TallyMap groups;    // by group key: the sorted player ids joined with ":"
    std::map<std::string, std::int64_t, std::less<>> courtHistory; // games per court id
};

struct EnginePlayer
{
    std::string id;
    std::string name;
    std::int64_t skillLevel = 1;
    Gender gender = Gender::UNSPECIFIED;
    PlayerStatus status = PlayerStatus::AVAILABLE;
    std::optional<Instant> availableSince;
    std::vector<Relationship> relationships;
    PlayerAvailability availability;
    PlayerSession session;
};

struct EngineCourt
{
    std::string id;
    std::string name;
    MatchFormat format = MatchFormat::DOUBLES;
    CourtStatus status = CourtStatus::AVAILABLE;
    std::optional<std::string> currentMatchId;
    std::int64_t matchesPlayed = 0;
    std::optional<std::vector<std::string>> lastPlayers;
};

struct EngineTeam
{
    std::vector<std::string> players;
};

struct EngineMatch
{
    std::string id;
    std::string courtId;
    std::array<EngineTeam, 2> teams;
    std::vector<std::string> players;
    Instant startedAt = 0;
    std::optional<Instant> finishedAt;
};

struct KeepTogetherPair
{
    std::string player1Id;
    std::string player2Id;
};

struct EngineConstraints
{
    std::vector<KeepTogetherPair> keepTogetherPairs;
};

struct EngineEvent
{
    std::string id;
    std::string name;
    EventMode mode = EventMode::TIMER_BASED;
    MatchFormat format = MatchFormat::DOUBLES;
    std::optional<Instant> startedAt;
    std::vector<EnginePlayer> players;
    std::vector<EngineCourt> courts;
    std::vector<EngineMatch> matches;
    MatchingRules rules = balancedClubPlayRules();
    std::optional<EngineConstraints> constraints;
};

struct EngineSnapshot
{
    EngineEvent event;
    Instant now = 0;
};

// Players in one match of the format: 2 for singles, 4 for doubles.
constexpr std::size_t groupSize(MatchFormat format)
{
    return format == MatchFormat::SINGLES ? 2 : 4;
}

} // namespace qv::matching
