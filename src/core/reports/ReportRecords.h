/*
 * Holds plain value records for the reports and the queries that select them, with no logic beyond
 * two small query helpers. Most reports pair an eventId with a vector of rows, and some row types
 * are reused inside larger reports. Counts start at zero and optionals start empty, so a record
 * that is only partly filled still has defined values. The enum name tables at the end give the
 * report enums their text form.
 */
#pragma once

#include "domain/Attendance.h"
#include "domain/ClubEventProfile.h"
#include "domain/Event.h"
#include "domain/EventPayment.h"
#include "domain/Game.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The read-only figures computed from stored events. Money is in whole cents, instants and
// durations in milliseconds; a figure that cannot be known is absent, never guessed.
namespace qv::reports {

using domain::Instant;

// Fallback names for ids that cannot be resolved, so a report shows a readable label instead of
// failing or leaving the name blank. They are display text, so code should compare ids and not
// these names.
inline constexpr std::string_view kUnknownPlayer = "Unknown player";
inline constexpr std::string_view kUnknownCourt = "Unknown court";
inline constexpr std::string_view kUnknownOrganisation = "Unknown organisation";

struct AttendanceCounts
{
    std::int64_t checkedIn = 0;
    std::int64_t available = 0;
    std::int64_t paused = 0;
    std::int64_t left = 0;
};

// The three amounts and the three counts are stored side by side, and nothing in the type ties
// them together. Whoever fills it must keep them consistent.
struct FinanceTotals
{
    std::int64_t expectedMinor = 0;
    std::int64_t collectedMinor = 0;
    std::int64_t outstandingMinor = 0;
    std::int64_t paidCount = 0;
    std::int64_t unpaidCount = 0;
    std::int64_t unrecordedCount = 0;
};

// The mode, format and status defaults only give the fields defined values; they say nothing about
// a real event until the record has been filled.
struct EventSummary
{
    std::string eventId;
    std::string eventName;
    domain::EventMode mode = domain::EventMode::TIMER_BASED;
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    domain::EventStatus status = domain::EventStatus::DRAFT;
    // Start, finish and duration are separate optionals. The type does not derive the duration
    // from the two instants, so it has to be set explicitly.
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
    std::optional<std::int64_t> durationMs;
    std::int64_t participantCount = 0;
    std::int64_t gamesCreated = 0;
    std::int64_t gamesStarted = 0;
    std::int64_t gamesFinished = 0;
    std::int64_t gamesCancelled = 0;
    std::int64_t courtsUsed = 0;
    AttendanceCounts attendance;
    FinanceTotals finance;
};

// Carries the name next to the id, so a report can be shown without another lookup.
struct NamedPlayer
{
    std::string playerId;
    std::string playerName;
};

// Used as an optional filter in GameQuery, which gives three choices: games with a result, games
// without one, or, when unset, both.
enum class ResultPresence
{
    WITH_RESULT,
    WITHOUT_RESULT
};

// Only the event is required. Each other field is an optional filter, and an unset one does not
// narrow the selection.
struct GameQuery
{
    std::string eventId;
    std::optional<std::string> playerId;
    std::optional<std::string> courtId;
    std::optional<domain::GameStatus> status;
    std::optional<ResultPresence> resultPresence;
    std::optional<Instant> from;
    std::optional<Instant> to;

    // Every game of the event.
    static GameQuery all(std::string eventId)
    {
        // Only eventId is assigned; all filters stay empty, which is what makes the query cover
        // the whole event. A new filter field must also mean "no restriction" by default, or this
        // helper would quietly start to leave games out.
        GameQuery query;
        query.eventId = std::move(eventId);
        return query;
    }
};

struct GameHistoryRow
{
    std::string gameId;
    std::string eventId;
    std::string courtId;
    std::string courtName;
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    domain::GameStatus status = domain::GameStatus::CREATED;
    std::vector<NamedPlayer> team1;
    std::vector<NamedPlayer> team2;
    // The creation time is a plain value because every row has one, whereas start, finish and
    // cancellation may each be missing.
    Instant createdAt = 0;
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
    std::optional<Instant> cancelledAt;
    std::optional<domain::GameResult> result;
};

struct GameHistory
{
    std::string eventId;
    std::vector<GameHistoryRow> rows;
};

struct PlayerQuery
{
    std::string eventId;
    std::optional<std::string> playerId;
};

// One step in a player's attendance. The sequence number is kept beside the instant, so entries
// that share the same millisecond can still be told apart.
struct AttendanceEntry
{
    domain::AttendanceEventType type = domain::AttendanceEventType::CHECKED_IN;
    Instant at = 0;
    std::int64_t sequence = 0;
};

struct AttendanceRow
{
    std::string playerId;
    std::string playerName;
    Instant checkedInAt = 0;
    domain::AttendanceStatus finalStatus = domain::AttendanceStatus::AVAILABLE;
    std::vector<AttendanceEntry> events;
    // Starts as false, so a row counts as complete only when the code that fills it says so.
    bool complete = false;
    std::optional<std::int64_t> totalAvailableMs;
    std::optional<std::int64_t> totalPausedMs;
};

struct AttendanceReport
{
    std::string eventId;
    std::vector<AttendanceRow> rows;
};

// UNRECORDED is a state of its own and not a kind of UNPAID, and FinanceTotals counts the two
// apart. It is also the default of a FinanceRow.
enum class FinanceStatus
{
    PAID,
    UNPAID,
    UNRECORDED
};

struct FinanceRow
{
    std::string playerId;
    std::string playerName;
    FinanceStatus status = FinanceStatus::UNRECORDED;
    // An empty amount differs from zero: 0 is a known amount of nothing, while empty means that no
    // figure is known.
    std::optional<std::int64_t> expectedMinor;
    std::optional<std::int64_t> paidMinor;
};

struct FinanceReport
{
    std::string eventId;
    FinanceTotals totals;
    std::vector<FinanceRow> rows;
};

struct PlayerCount
{
    std::string playerId;
    std::string playerName;
    std::int64_t count = 0;
};

struct CourtCount
{
    std::string courtId;
    std::string courtName;
    std::int64_t count = 0;
};

// One player's figures. The same type serves a single event's statistics, the represented players
// of an organisation and each event in a player's history.
struct PlayerStatisticsRow
{
    std::string playerId;
    std::string playerName;
    int skillLevel = 0;
    std::int64_t gamesPlayed = 0;
    std::int64_t wins = 0;
    std::int64_t losses = 0;
    // A plain number rather than an optional, so a row whose rate is never set reads 0, the same
    // as a player who lost every game. Check the game counts to tell them apart.
    double winRate = 0;
    std::int64_t resultlessGames = 0;
    std::vector<PlayerCount> partners;
    std::vector<PlayerCount> opponents;
    std::vector<CourtCount> courts;
    std::optional<std::int64_t> totalPlayingMs;
};

struct PlayerStatistics
{
    std::string eventId;
    std::vector<PlayerStatisticsRow> rows;
};

// The rank is stored in the row, so it stays correct if the rows are filtered or shown in another
// order.
struct RankingRow
{
    std::string playerId;
    std::int64_t played = 0;
    std::int64_t wins = 0;
    std::int64_t losses = 0;
    std::int64_t points = 0;
    double winRate = 0;
    std::int64_t rank = 0;
    std::string playerName;
    int skillLevel = 0;
};

struct IndividualRanking
{
    std::string eventId;
    std::vector<RankingRow> rows;
};

struct OrganisationRankingRow
{
    std::string organisationId;
    std::int64_t played = 0;
    std::int64_t wins = 0;
    std::int64_t losses = 0;
    std::int64_t points = 0;
    double winRate = 0;
    std::int64_t rank = 0;
    std::string organisationName;
};

// The id and name occur three times here: directly, in the statistics and in the ranking. Code
// that fills or changes one must keep the others the same.
struct RepresentedPlayer
{
    std::string playerId;
    std::string playerName;
    PlayerStatisticsRow statistics;
    RankingRow ranking;
};

struct OrganisationRanking
{
    std::string eventId;
    std::vector<OrganisationRankingRow> rows;
    // An ordered map, so walking it gives the keys sorted as text, where "10" comes before "9".
    // The ranking order is held by rows alone.
    std::map<std::string, std::vector<RepresentedPlayer>> representedPlayers;
};

struct CourtUsageRow
{
    std::string courtId;
    std::string courtName;
    bool enabled = true;
    std::int64_t games = 0;
    std::int64_t finishedGames = 0;
    std::int64_t cancelledGames = 0;
    std::int64_t playerAppearances = 0;
    std::optional<std::int64_t> utilizationMs;
};

// The totals are stored beside the rows and not summed from them on demand, so changing a row does
// not update them.
struct CourtUsage
{
    std::string eventId;
    std::int64_t games = 0;
    std::int64_t finishedGames = 0;
    std::int64_t cancelledGames = 0;
    std::optional<std::int64_t> totalPlayingMs;
    std::vector<CourtUsageRow> rows;
};

struct PlayerHistoryRow
{
    std::string eventId;
    std::string eventName;
    // The name is kept per event, so one history can show different names for the same playerId.
    std::string playerName;
    domain::EventStatus eventStatus = domain::EventStatus::DRAFT;
    PlayerStatisticsRow statistics;
};

struct PlayerHistory
{
    std::string playerId;
    std::int64_t eventsAttended = 0;
    std::int64_t gamesPlayed = 0;
    std::int64_t wins = 0;
    std::int64_t losses = 0;
    std::int64_t resultlessGames = 0;
    std::vector<PlayerCount> partners;
    std::vector<PlayerCount> opponents;
    std::vector<CourtCount> courts;
    std::vector<PlayerHistoryRow> rows;
};

// Not bound to one event: the optional fields narrow a search across events.
struct HistoricalQuery
{
    std::optional<std::string> search;
    std::optional<domain::EventStatus> status;
    std::optional<domain::EventMode> mode;
    std::optional<domain::EventFormat> format;
    std::optional<Instant> from;
    std::optional<Instant> to;

    [[nodiscard]] bool anyFilter() const
    {
        // Tests whether each optional is set, not what it holds. A search set to an empty string,
        // or a from set to 0, still counts as a filter. A new filter field has to be added here
        // too.
        return search || status || mode || format || from || to;
    }
};

struct HistoricalEventRow
{
    std::string eventId;
    std::string eventName;
    domain::EventMode mode = domain::EventMode::TIMER_BASED;
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    domain::EventStatus status = domain::EventStatus::DRAFT;
    Instant createdAt = 0;
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
};

struct HistoricalEvents
{
    std::vector<HistoricalEventRow> rows;
};

// One night of the season's attendance chart.
struct SeasonPoint
{
    std::string eventId;
    std::string eventName;
    Instant at = 0; // started, else created
    std::int64_t participants = 0;
};

// The live "Attendance and Finance" figures of a running night.
struct LiveFigures
{
    std::int64_t checkedIn = 0;
    std::int64_t waiting = 0;
    std::int64_t playing = 0;
    std::int64_t paused = 0;
    std::int64_t left = 0;
    std::int64_t paid = 0;
    std::int64_t unpaid = 0;
    std::int64_t unrecorded = 0;
    std::int64_t collectedMinor = 0;
    std::int64_t outstandingMinor = 0;
};

} // namespace qv::reports

namespace qv::domain {

// A specialization must be declared in a namespace enclosing the primary template, hence the
// return to qv::domain. Each new enumerator needs its own pair here.
template <>
struct EnumNames<reports::ResultPresence>
{
    static constexpr std::array values{
        std::pair{reports::ResultPresence::WITH_RESULT, std::string_view{"WITH_RESULT"}},
        std::pair{reports::ResultPresence::WITHOUT_RESULT, std::string_view{"WITHOUT_RESULT"}},
    };
};

// These names are the status text that the finance report's JSON carries, so changing a string
// changes that output even though the enum stays the same.
template <>
struct EnumNames<reports::FinanceStatus>
{
    static constexpr std::array values{
        std::pair{reports::FinanceStatus::PAID, std::string_view{"PAID"}},
        std::pair{reports::FinanceStatus::UNPAID, std::string_view{"UNPAID"}},
        std::pair{reports::FinanceStatus::UNRECORDED, std::string_view{"UNRECORDED"}},
    };
};

} // namespace qv::domain
