/*
 * Rejects a snapshot whose records contradict one another, stopping at the first rule that fails.
 * A Checker first indexes the ids of players, courts and attendance records, and run() then tests
 * the snapshot's instant before the event and the record lists, because the timestamp checks are
 * bounded by it. Events and games share one lifecycle rule by mapping their own statuses to a
 * LifecycleStage. The id sets and the list of active pairings hold views into the snapshot's
 * strings, so the snapshot must stay alive and unchanged while the checks run.
 */
#include "SnapshotValidation.h"

#include "foundation/SafeInteger.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace qv::matching {
namespace {

// Failures in the checks are built here, so they all carry the same error code and differ only in
// the message.
Error invalid(const char* message)
{
    return Error::of(ErrorCode::INVALID_SNAPSHOT, message);
}

// Which of the lifecycle instants a status demands.
enum class LifecycleStage
{
    NotStarted,
    Started,
    Finished,
    Cancelled
};

// The return after the switch is reached only for a value outside the listed enumerators. Such a
// value is held to the strictest stage, where no instant but createdAt may be set.
LifecycleStage stageOf(EventStatus status)
{
    switch (status) {
    case EventStatus::DRAFT:
        return LifecycleStage::NotStarted;
    case EventStatus::RUNNING:
        return LifecycleStage::Started;
    case EventStatus::FINISHED:
        return LifecycleStage::Finished;
    case EventStatus::CANCELLED:
        return LifecycleStage::Cancelled;
    }
    return LifecycleStage::NotStarted;
}

// A CREATED game is held to the same rule as a DRAFT event: no start, finish or cancellation yet.
LifecycleStage stageOf(GameStatus status)
{
    switch (status) {
    case GameStatus::CREATED:
        return LifecycleStage::NotStarted;
    case GameStatus::PLAYING:
        return LifecycleStage::Started;
    case GameStatus::FINISHED:
        return LifecycleStage::Finished;
    case GameStatus::CANCELLED:
        return LifecycleStage::Cancelled;
    }
    return LifecycleStage::NotStarted;
}

class Checker
{
public:
    // The sets are filled before anything is checked. m_attending therefore takes in records of
    // another event or of unknown players too, and checkPairings relies on it before
    // checkAttendance has had the chance to reject such a record.
    explicit Checker(const MatchingSnapshot& snapshot)
        : m_snapshot(snapshot)
    {
        for (const auto& player : snapshot.players)
            m_players.insert(player.id);
        for (const auto& court : snapshot.courts)
            m_courts.insert(court.id);
        for (const auto& record : snapshot.attendance)
            m_attending.insert(record.playerId);
    }

    Result<void> run() const
    {
        // This has to come first: validInstant compares with now, so with a negative now no
        // instant could pass and the message would blame the event instead.
        if (!isSafeNonNegative(m_snapshot.now))
            return invalid("Snapshot now must be a non-negative integer timestamp.");
        const auto& event = m_snapshot.event;
        if (!lifecycleCoherent(stageOf(event.status),
                               event.createdAt,
                               event.startedAt,
                               event.finishedAt,
                               event.cancelledAt))
            return invalid("Event lifecycle timestamps are incoherent.");
        // A Result tests true on success, so each step hands its own failure back unchanged and
        // the later steps are skipped.
        if (auto checked = checkPairings(); !checked)
            return checked;
        if (auto checked = checkEventCourts(); !checked)
            return checked;
        if (auto checked = checkAttendance(); !checked)
            return checked;
        return checkGames();
    }

private:
    // A whole number of milliseconds from 0 to the snapshot's instant.
    [[nodiscard]] bool validInstant(Instant at) const { return at >= 0 && at <= m_snapshot.now; }

    // The order of the instants is checked first, and the stage then decides which of them must be
    // present or absent. Equal instants are accepted: with now at 100, a record created, started
    // and finished at 100 passes, while one created at 95 and started at 90 fails.
    [[nodiscard]] bool lifecycleCoherent(LifecycleStage stage,
                                         Instant createdAt,
                                         const std::optional<Instant>& startedAt,
                                         const std::optional<Instant>& finishedAt,
                                         const std::optional<Instant>& cancelledAt) const
    {
        if (!validInstant(createdAt))
            return false;
        if (startedAt && (!validInstant(*startedAt) || *startedAt < createdAt))
            return false;
        // A finish without a start is refused here whatever the stage, which also makes it valid
        // to dereference startedAt in the last comparison.
        if (finishedAt && (!startedAt || !validInstant(*finishedAt) || *finishedAt < *startedAt))
            return false;
        // A cancellation is measured from the start if there was one, otherwise from the creation.
        // Created at 10, started at 20 and cancelled at 15 fails; without the start, 15 passes.
        if (cancelledAt
            && (!validInstant(*cancelledAt) || *cancelledAt < startedAt.value_or(createdAt)))
            return false;
        switch (stage) {
        case LifecycleStage::NotStarted:
            return !startedAt && !finishedAt && !cancelledAt;
        case LifecycleStage::Started:
            return startedAt && !finishedAt && !cancelledAt;
        case LifecycleStage::Finished:
            return startedAt && finishedAt && !cancelledAt;
        // The start is left open here, because a record can be cancelled before it starts as well
        // as while it runs.
        case LifecycleStage::Cancelled:
            return cancelledAt && !finishedAt;
        }
        return false;
    }

    [[nodiscard]] bool isPlayer(std::string_view id) const { return m_players.contains(id); }
    [[nodiscard]] bool isAttending(std::string_view id) const { return m_attending.contains(id); }

    // Ended pairings must still name two different, known and attending players, but they are not
    // added to the active list. The same pair may therefore appear repeatedly as long as only one
    // of its records has no endedAt.
    [[nodiscard]] Result<void> checkPairings() const
    {
        std::vector<std::pair<std::string_view, std::string_view>> active;
        const auto inActive = [&](std::string_view id) {
            return std::any_of(active.begin(), active.end(), [id](const auto& pair) {
                return pair.first == id || pair.second == id;
            });
        };
        for (const auto& pairing : m_snapshot.pairings) {
            if (pairing.eventId != m_snapshot.event.id)
                return invalid("Pairing belongs to another event.");
            if (pairing.player1Id == pairing.player2Id)
                return invalid("Pairing cannot contain the same player twice.");
            if (!isPlayer(pairing.player1Id) || !isPlayer(pairing.player2Id))
                return invalid("Pairing references an unknown player.");
            if (!isAttending(pairing.player1Id) || !isAttending(pairing.player2Id))
                return invalid("Pairing player has no attendance.");
            if (pairing.endedAt)
                continue;
            // Both orders are compared, so A+B followed by B+A is a duplicate. This runs before
            // the wider rule below, which would also refuse the pair but with the message meant
            // for A+B followed by A+C.
            const bool repeated = std::any_of(active.begin(), active.end(), [&](const auto& pair) {
                return (pair.first == pairing.player1Id && pair.second == pairing.player2Id)
                       || (pair.first == pairing.player2Id && pair.second == pairing.player1Id);
            });
            if (repeated)
                return invalid("Duplicate active pairing.");
            if (inActive(pairing.player1Id) || inActive(pairing.player2Id))
                return invalid("A player cannot belong to more than one active pairing.");
            active.emplace_back(pairing.player1Id, pairing.player2Id);
        }
        return success();
    }

    [[nodiscard]] Result<void> checkEventCourts() const
    {
        std::unordered_set<std::string_view> seen;
        for (const auto& eventCourt : m_snapshot.eventCourts) {
            if (eventCourt.eventId != m_snapshot.event.id)
                return invalid("EventCourt belongs to another event.");
            if (!m_courts.contains(eventCourt.courtId))
                return invalid("EventCourt references an unknown court.");
            // The event id has already been matched above, so the court id alone is enough to spot
            // a repeated record.
            if (!seen.insert(eventCourt.courtId).second)
                return invalid("Duplicate EventCourt for the same event and court.");
        }
        return success();
    }

    [[nodiscard]] Result<void> checkAttendance() const
    {
        for (const auto& record : m_snapshot.attendance) {
            if (record.eventId != m_snapshot.event.id)
                return invalid("Attendance belongs to another event.");
            if (!isPlayer(record.playerId))
                return invalid("Attendance references an unknown player.");
            const auto& history = record.events;
            // The test for an empty history must precede front(), which is undefined on an empty
            // container. The first entry has to be the check-in itself at the very same instant,
            // so the record and its history cannot disagree.
            if (!validInstant(record.checkedInAt) || history.empty()
                || history.front().type != AttendanceEntryType::CHECKED_IN
                || history.front().at != record.checkedInAt)
                return invalid("Attendance initial check-in timestamp is incoherent.");
            // Starting from the check-in lets the first entry pass, as it is equal to it. Equal
            // neighbours are allowed: 10, 20, 20 passes, while 10, 20, 15 fails.
            Instant previous = record.checkedInAt;
            for (const auto& entry : history) {
                if (!validInstant(entry.at) || entry.at < previous)
                    return invalid(
                        "Attendance timestamps must be chronological and not in the future.");
                previous = entry.at;
            }
            const auto& last = history.back();
            // Availability must date from the last entry, which has to be a check-in or a resume.
            // A player checked in at 10, paused at 30 and resumed at 50 needs
            // currentAvailableSince at 50; keeping 10 would count the pause as availability.
            if (record.status == AttendanceStatus::AVAILABLE) {
                const bool coherent = record.currentAvailableSince
                                      && validInstant(*record.currentAvailableSince)
                                      && *record.currentAvailableSince == last.at
                                      && (last.type == AttendanceEntryType::CHECKED_IN
                                          || last.type == AttendanceEntryType::RESUMED);
                if (!coherent)
                    return invalid(
                        "Available attendance has an incoherent availability timestamp.");
            } else {
                // A status that is neither AVAILABLE nor PAUSED must end in a LEFT entry. In both
                // cases currentAvailableSince has to be empty.
                const auto expected = record.status == AttendanceStatus::PAUSED
                                          ? AttendanceEntryType::PAUSED
                                          : AttendanceEntryType::LEFT;
                if (record.currentAvailableSince || last.type != expected)
                    return invalid("Unavailable attendance has incoherent current availability.");
            }
        }
        return success();
    }

    [[nodiscard]] Result<void> checkGames() const
    {
        for (const auto& game : m_snapshot.games) {
            if (game.eventId != m_snapshot.event.id)
                return invalid("Game belongs to another event.");
            if (!m_courts.contains(game.courtId))
                return invalid("Game references an unknown court.");
            for (const auto& team : game.teams) {
                for (const auto& id : team.playerIds) {
                    if (!isPlayer(id))
                        return invalid("Game references an unknown player.");
                }
            }
            // A second pass over the same players, so that an unknown player in either team is
            // reported before a known one without attendance.
            for (const auto& team : game.teams) {
                for (const auto& id : team.playerIds) {
                    if (!isAttending(id))
                        return invalid("Game player has no attendance.");
                }
            }
            if (!lifecycleCoherent(stageOf(game.status),
                                   game.createdAt,
                                   game.startedAt,
                                   game.finishedAt,
                                   game.cancelledAt))
                return invalid("Game lifecycle timestamps are incoherent.");
        }
        return success();
    }

    const MatchingSnapshot& m_snapshot;
    std::unordered_set<std::string_view> m_players;
    std::unordered_set<std::string_view> m_courts;
    std::unordered_set<std::string_view> m_attending;
};

} // namespace

// The Checker lives only for this call, so the views it holds cannot outlast the snapshot.
Result<void> validateSnapshot(const MatchingSnapshot& snapshot)
{
    return Checker(snapshot).run();
}

} // namespace qv::matching
