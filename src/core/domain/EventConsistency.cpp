/*
 * Tests whether the records of one event agree with themselves, without changing them. Events and
 * games share a path: stageOf maps either status to a Stage, and isCoherent judges the instants
 * gathered in a Lifecycle. Attendance is checked by walking its history, and pairings by
 * collecting player ids in a set.
 */
#include "EventConsistency.h"

#include <set>
#include <string>

namespace qv::domain {
namespace {

// Common form of EventStatus and GameStatus, so that one set of rules serves both.
enum class Stage
{
    NotStarted,
    Started,
    Finished,
    Cancelled
};

struct Lifecycle
{
    Stage stage;
    Instant createdAt;
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
    std::optional<Instant> cancelledAt;
};

bool isValidAt(Instant value, Instant now)
{
    // An instant equal to now is accepted; only later ones count as lying in the future.
    return isValidInstant(value) && value <= now;
}

bool isCoherent(const Lifecycle& lifecycle, Instant now)
{
    const auto& [stage, createdAt, startedAt, finishedAt, cancelledAt] = lifecycle;
    if (!isValidAt(createdAt, now))
        return false;
    if (startedAt && (!isValidAt(*startedAt, now) || *startedAt < createdAt))
        return false;
    // The test for a missing start comes first, so *startedAt is read only when it holds a value.
    if (finishedAt && (!startedAt || !isValidAt(*finishedAt, now) || *finishedAt < *startedAt))
        return false;
    if (cancelledAt
        && (!isValidAt(*cancelledAt, now) || *cancelledAt < startedAt.value_or(createdAt)))
        return false;
    // Whatever instants are present are in order by now; the stage decides which of them must be
    // present or absent.
    switch (stage) {
    case Stage::NotStarted:
        return !startedAt && !finishedAt && !cancelledAt;
    case Stage::Started:
        return startedAt && !finishedAt && !cancelledAt;
    case Stage::Finished:
        return startedAt && finishedAt && !cancelledAt;
    case Stage::Cancelled:
        // startedAt is left open because cancellation can come before or after the start.
        return cancelledAt && !finishedAt;
    }
    return false;
}

Stage stageOf(EventStatus status)
{
    switch (status) {
    case EventStatus::DRAFT:
        return Stage::NotStarted;
    case EventStatus::RUNNING:
        return Stage::Started;
    case EventStatus::FINISHED:
        return Stage::Finished;
    case EventStatus::CANCELLED:
        return Stage::Cancelled;
    }
    return Stage::NotStarted;
}

Stage stageOf(GameStatus status)
{
    switch (status) {
    case GameStatus::CREATED:
        return Stage::NotStarted;
    case GameStatus::PLAYING:
        return Stage::Started;
    case GameStatus::FINISHED:
        return Stage::Finished;
    case GameStatus::CANCELLED:
        return Stage::Cancelled;
    }
    return Stage::NotStarted;
}

AttendanceEventType closingTypeOf(AttendanceStatus status)
{
    // Used only once AVAILABLE has been handled by the caller, as every status other than PAUSED
    // maps to LEFT here.
    return status == AttendanceStatus::PAUSED ? AttendanceEventType::PAUSED
                                              : AttendanceEventType::LEFT;
}

} // namespace

bool isLifecycleCoherent(const Event& event, Instant now)
{
    return isCoherent({stageOf(event.status),
                       event.createdAt,
                       event.startedAt,
                       event.finishedAt,
                       event.cancelledAt},
                      now);
}

bool isLifecycleCoherent(const Game& game, Instant now)
{
    return isCoherent(
        {stageOf(game.status), game.createdAt, game.startedAt, game.finishedAt, game.cancelledAt},
        now);
}

bool isAttendanceCoherent(const Attendance& attendance, Instant now)
{
    const auto& history = attendance.events;
    // The emptiness test must come first, since front() here and back() further down need at least
    // one element.
    if (history.empty() || history.front().type != AttendanceEventType::CHECKED_IN
        || history.front().at != attendance.checkedInAt || !isValidAt(attendance.checkedInAt, now))
        return false;
    // Starting from checkedInAt lets the first element pass as equal. Instants 100, 100, 250 are
    // accepted, while 100, 250, 200 fails at the third.
    Instant previous = attendance.checkedInAt;
    for (const auto& element : history) {
        if (!isValidAt(element.at, now) || element.at < previous)
            return false;
        previous = element.at;
    }
    const AttendanceEvent& last = history.back();
    if (attendance.status == AttendanceStatus::AVAILABLE) {
        // Comparing the optional with a plain instant is false when it is empty, so an AVAILABLE
        // attendance without currentAvailableSince is refused.
        return attendance.currentAvailableSince == last.at
               && (last.type == AttendanceEventType::CHECKED_IN
                   || last.type == AttendanceEventType::RESUMED);
    }
    return !attendance.currentAvailableSince && last.type == closingTypeOf(attendance.status);
}

bool areActivePairingsConsistent(std::span<const EventPlayerPairing> pairings)
{
    // One set holds both sides of the pairings, so a player who is player1Id in one and player2Id
    // in another is still caught.
    std::set<std::string, std::less<>> players;
    for (const auto& pairing : pairings) {
        // Inactive pairings are skipped, so a player's earlier pairings do not clash with the
        // current one.
        if (!pairing.isActive())
            continue;
        // A pair occurring twice also puts both of its players in two pairings.
        if (!players.insert(pairing.player1Id).second || !players.insert(pairing.player2Id).second)
            return false;
    }
    return true;
}

} // namespace qv::domain
