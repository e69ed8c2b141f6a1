/*
 * Builds reports on one event from its state in memory: a summary, a game list, attendance times,
 * money, court use and live counts. Each function only reads the state and fills a new result.
 * Lists are sorted with an id as the last tie-breaker, so their order does not depend on the
 * input. The summary takes its money from the finance report, and the live figures come from the
 * board view. Reports with money totals fail when a sum is out of range, whereas times that cannot
 * be worked out are left out of the result.
 */
#include "reports/EventReports.h"

#include "reports/ReportSupport.h"
#include "runtime/views/BoardView.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace qv::reports {
namespace {

using detail::textLess;
using domain::AttendanceEventType;
using domain::AttendanceStatus;
using domain::GameStatus;
using domain::PaymentStatus;

// The keys are views and the values pointers into the state, so the map must not outlive it. If a
// player has more than one payment, emplace keeps the first and ignores the rest.
std::unordered_map<std::string_view, const domain::EventPayment*>
paymentsByPlayer(const runtime::EventState& state)
{
    std::unordered_map<std::string_view, const domain::EventPayment*> payments;
    for (const auto& payment : state.payments)
        payments.emplace(payment.playerId, &payment);
    return payments;
}

// A team index that does not exist gives an empty list, so callers can ask for both sides without
// checking the size.
std::vector<NamedPlayer>
namedTeam(const domain::Teams& teams, std::size_t index, const detail::Names& names)
{
    std::vector<NamedPlayer> team;
    if (index >= teams.size())
        return team;
    for (const auto& id : teams[index].playerIds)
        team.push_back({id, names.playerName(id)});
    return team;
}

// The finish time wins if both are set; the result is empty while the event has neither.
std::optional<Instant> eventEnd(const domain::Event& event)
{
    return event.finishedAt ? event.finishedAt : event.cancelledAt;
}

// Available and paused time from an ordered history; nothing when the history cannot be
// walked through or the player is still present without an event end.
struct TimeTotals
{
    std::int64_t available = 0;
    std::int64_t paused = 0;
};

// Walks the history as a small state machine. Each entry closes the span since the previous one
// and credits it to the state that just ended. Check-in at 0, pause at 100, resume at 130 and
// leaving at 200 give 100 + 70 = 170 available and 30 paused.
std::optional<TimeTotals> attendanceTotals(const std::vector<AttendanceEntry>& entries,
                                           std::optional<Instant> end)
{
    if (entries.empty())
        return std::nullopt;
    enum class State
    {
        NONE,
        AVAILABLE,
        PAUSED,
        LEFT
    };
    State state = State::NONE;
    Instant mark = 0;
    TimeTotals totals;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto& entry = entries[k];
        // Sequences must run 1, 2, 3 without gap or duplicate, and times may repeat but not go
        // back. The first entry skips the time check because mark does not hold a real time yet.
        if (entry.sequence != static_cast<std::int64_t>(k) + 1 || (k > 0 && entry.at < mark))
            return std::nullopt;
        // For the first entry this is measured from 0 and means nothing, but only a check-in is
        // accepted there and it does not use the value.
        const auto elapsed = entry.at - mark;
        switch (entry.type) {
        case AttendanceEventType::CHECKED_IN:
            // A check-in is also valid after leaving; the time away then counts as neither
            // available nor paused.
            if (state != State::NONE && state != State::LEFT)
                return std::nullopt;
            state = State::AVAILABLE;
            break;
        case AttendanceEventType::PAUSED:
            if (state != State::AVAILABLE)
                return std::nullopt;
            totals.available += elapsed;
            state = State::PAUSED;
            break;
        case AttendanceEventType::RESUMED:
            if (state != State::PAUSED)
                return std::nullopt;
            totals.paused += elapsed;
            state = State::AVAILABLE;
            break;
        // Leaving closes whichever span is open. Without one, before a check-in or after an
        // earlier departure, the history is rejected.
        case AttendanceEventType::LEFT:
            if (state == State::AVAILABLE)
                totals.available += elapsed;
            else if (state == State::PAUSED)
                totals.paused += elapsed;
            else
                return std::nullopt;
            state = State::LEFT;
            break;
        }
        mark = entry.at;
    }
    // The player never left, so the open span runs to the end of the event. An end before the last
    // entry gives no totals. A player who has left needs no event end.
    if (state == State::AVAILABLE || state == State::PAUSED) {
        if (!end || *end < mark)
            return std::nullopt;
        (state == State::AVAILABLE ? totals.available : totals.paused) += *end - mark;
    }
    return totals;
}

} // namespace

Result<EventSummary> eventSummary(const runtime::EventState& state)
{
    const auto& event = state.event;
    EventSummary summary;
    summary.eventId = event.id;
    summary.eventName = event.name;
    summary.mode = event.mode;
    summary.format = event.format;
    summary.status = event.status;
    summary.startedAt = event.startedAt;
    summary.finishedAt = event.finishedAt;
    // Needs both a start and an end, and an end before the start counts as 0 instead of a negative
    // duration.
    if (const auto end = eventEnd(event); end && event.startedAt)
        summary.durationMs = std::max<std::int64_t>(0, *end - *event.startedAt);

    // A set, so that a player with several entries counts once. The views point into the state,
    // which outlives it.
    std::unordered_set<std::string_view> entryPlayers;
    for (const auto& entry : state.eventPlayerEntries)
        entryPlayers.insert(entry.playerId);
    summary.participantCount = static_cast<std::int64_t>(entryPlayers.size());

    std::unordered_set<std::string_view> courts;
    for (const auto& game : state.games) {
        ++summary.gamesCreated;
        // Counted by the start time and not by status: a game that started and was then cancelled
        // adds to both the started and the cancelled count.
        summary.gamesStarted += game.startedAt ? 1 : 0;
        summary.gamesFinished += game.status == GameStatus::FINISHED ? 1 : 0;
        summary.gamesCancelled += game.status == GameStatus::CANCELLED ? 1 : 0;
        // Any game puts its court in the set, even one that was cancelled or never started.
        courts.insert(game.courtId);
    }
    summary.courtsUsed = static_cast<std::int64_t>(courts.size());

    for (const auto& attendance : state.attendance) {
        // Counts every attendance record whatever its status, so players who have paused or left
        // are included.
        ++summary.attendance.checkedIn;
        summary.attendance.available += attendance.status == AttendanceStatus::AVAILABLE ? 1 : 0;
        summary.attendance.paused += attendance.status == AttendanceStatus::PAUSED ? 1 : 0;
        summary.attendance.left += attendance.status == AttendanceStatus::LEFT ? 1 : 0;
    }

    // A money sum out of range fails the whole summary; no partly filled one is returned.
    auto finance = financeReport(state);
    if (!finance)
        return finance.error();
    summary.finance = finance->totals;
    return summary;
}

// A game must pass every filter that is set, and a filter left unset lets all games through. Rows
// come out newest first.
GameHistory gameHistory(const runtime::EventState& state, const GameQuery& query)
{
    const detail::Names names(state);
    GameHistory history{state.event.id, {}};
    for (const auto& game : state.games) {
        if (query.playerId && !domain::containsPlayer(game.teams, *query.playerId))
            continue;
        if (query.courtId && game.courtId != *query.courtId)
            continue;
        if (query.status && game.status != *query.status)
            continue;
        // Both sides are booleans: asking for games with a result skips those without one, and the
        // other choice does the reverse.
        if (query.resultPresence
            && (*query.resultPresence == ResultPresence::WITH_RESULT) != game.result.has_value())
            continue;
        // Both bounds are inclusive, so a game exactly at from or to is kept.
        const auto at = detail::gameInstant(game);
        if ((query.from && at < *query.from) || (query.to && at > *query.to))
            continue;
        history.rows.push_back({game.id,
                                game.eventId,
                                game.courtId,
                                names.courtName(game.courtId),
                                game.format,
                                game.status,
                                namedTeam(game.teams, 0, names),
                                namedTeam(game.teams, 1, names),
                                game.createdAt,
                                game.startedAt,
                                game.finishedAt,
                                game.cancelledAt,
                                game.result});
    }
    // The sort time is the finish, else the cancellation, else the start, else the creation, so
    // games that never started still have a place.
    const auto instant = [](const GameHistoryRow& row) {
        if (row.finishedAt)
            return *row.finishedAt;
        if (row.cancelledAt)
            return *row.cancelledAt;
        return row.startedAt ? *row.startedAt : row.createdAt;
    };
    std::sort(history.rows.begin(), history.rows.end(), [&](const auto& a, const auto& b) {
        const auto ta = instant(a);
        const auto tb = instant(b);
        // Later times go first; equal times fall back to the game id, since std::sort alone does
        // not keep the order of equal rows.
        return ta != tb ? ta > tb : textLess(a.gameId, b.gameId);
    });
    return history;
}

// Gives one row for each attendance record, narrowed to one player if asked. History alone does
// not create a row.
AttendanceReport attendanceReport(const runtime::EventStateWithHistory& input,
                                  const std::optional<std::string>& playerId)
{
    const auto& state = input.state;
    const detail::Names names(state);
    std::unordered_map<std::string_view, std::vector<AttendanceEntry>> entries;
    for (const auto& entry : input.attendanceHistory) {
        // Entries of another event would mix foreign sequence numbers into a player's list and
        // upset the check in attendanceTotals.
        if (entry.eventId == state.event.id)
            entries[entry.playerId].push_back({entry.type, entry.at, entry.sequence});
    }
    AttendanceReport report{state.event.id, {}};
    const auto end = eventEnd(state.event);
    for (const auto& attendance : state.attendance) {
        if (playerId && attendance.playerId != *playerId)
            continue;
        AttendanceRow row;
        row.playerId = attendance.playerId;
        row.playerName = names.playerName(attendance.playerId);
        row.finalStatus = attendance.status;
        if (auto found = entries.find(attendance.playerId); found != entries.end()) {
            // The list is moved out of the map, which relies on each player having a single
            // attendance record.
            row.events = std::move(found->second);
            // attendanceTotals expects sequence order and does not sort, so this has to come
            // first.
            std::stable_sort(row.events.begin(),
                             row.events.end(),
                             [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
        }
        const auto firstCheckIn =
            std::find_if(row.events.begin(), row.events.end(), [](const AttendanceEntry& e) {
                return e.type == AttendanceEventType::CHECKED_IN;
            });
        // The earliest check-in in the history is preferred; the time on the attendance record
        // serves only when the history has none.
        row.checkedInAt =
            firstCheckIn != row.events.end() ? firstCheckIn->at : attendance.checkedInAt;
        // Without totals the row stays in the report but is not marked complete, so a reader can
        // tell unknown times from zero.
        if (const auto totals = attendanceTotals(row.events, end)) {
            row.complete = true;
            row.totalAvailableMs = totals->available;
            row.totalPausedMs = totals->paused;
        }
        report.rows.push_back(std::move(row));
    }
    std::sort(report.rows.begin(), report.rows.end(), [](const auto& a, const auto& b) {
        if (a.checkedInAt != b.checkedInAt)
            return a.checkedInAt < b.checkedInAt;
        if (a.playerName != b.playerName)
            return textLess(a.playerName, b.playerName);
        return textLess(a.playerId, b.playerId);
    });
    return report;
}

// Gives one row for each player entry, matched to a payment by player id. A payment whose player
// has no entry reaches neither the rows nor the totals.
Result<FinanceReport> financeReport(const runtime::EventState& state)
{
    const detail::Names names(state);
    const auto payments = paymentsByPlayer(state);
    FinanceReport report{state.event.id, {}, {}};
    // Each recorded amount goes into expected and into exactly one of the other two. With 500 paid
    // and 700 unpaid, expected is 1200, collected 500 and outstanding 700.
    detail::MoneySum expected;
    detail::MoneySum collected;
    detail::MoneySum outstanding;
    for (const auto& entry : state.eventPlayerEntries) {
        FinanceRow row;
        row.playerId = entry.playerId;
        row.playerName = names.playerName(entry.playerId);
        const auto found = payments.find(entry.playerId);
        if (found == payments.end()) {
            // No payment record is a case of its own: the row gets no amounts and the player is
            // not counted as unpaid.
            ++report.totals.unrecordedCount;
        } else {
            const auto& payment = *found->second;
            row.expectedMinor = payment.amountMinor;
            expected.add(payment.amountMinor);
            if (payment.status == PaymentStatus::PAID) {
                row.status = FinanceStatus::PAID;
                row.paidMinor = payment.amountMinor;
                collected.add(payment.amountMinor);
                ++report.totals.paidCount;
            } else {
                row.status = FinanceStatus::UNPAID;
                outstanding.add(payment.amountMinor);
                ++report.totals.unpaidCount;
            }
        }
        report.rows.push_back(std::move(row));
    }
    // A sum that went out of range has no total, so all three are checked before they are
    // dereferenced below.
    if (!expected.total() || !collected.total() || !outstanding.total())
        return detail::moneyOutOfRange();
    report.totals.expectedMinor = *expected.total();
    report.totals.collectedMinor = *collected.total();
    report.totals.outstandingMinor = *outstanding.total();
    std::sort(report.rows.begin(), report.rows.end(), [](const auto& a, const auto& b) {
        if (a.playerName != b.playerName)
            return textLess(a.playerName, b.playerName);
        return textLess(a.playerId, b.playerId);
    });
    return report;
}

CourtUsage courtUsage(const runtime::EventState& state)
{
    const detail::Names names(state);
    CourtUsage usage;
    usage.eventId = state.event.id;
    std::unordered_map<std::string_view, std::vector<const domain::Game*>> byCourt;
    for (const auto& game : state.games) {
        // The event counts cover every game, including those on a court that is not among the
        // event's courts and so gets no row.
        ++usage.games;
        usage.finishedGames += game.status == GameStatus::FINISHED ? 1 : 0;
        usage.cancelledGames += game.status == GameStatus::CANCELLED ? 1 : 0;
        byCourt[game.courtId].push_back(&game);
    }
    bool everyRowTimed = true;
    std::int64_t total = 0;
    for (const auto& eventCourt : state.eventCourts) {
        CourtUsageRow row;
        row.courtId = eventCourt.courtId;
        row.courtName = names.courtName(eventCourt.courtId);
        row.enabled = eventCourt.enabled;
        // Starts at 0, so a court without games reports no playing time and not an unknown one.
        // Once reset it stays empty, because later games add only while it holds a value.
        std::optional<std::int64_t> utilization = 0;
        for (const auto* game : byCourt[eventCourt.courtId]) {
            ++row.games;
            row.finishedGames += game->status == GameStatus::FINISHED ? 1 : 0;
            row.cancelledGames += game->status == GameStatus::CANCELLED ? 1 : 0;
            // Appearances, not distinct players: two games with the same four players give 8.
            // Games that never started count too.
            for (const auto& team : game->teams)
                row.playerAppearances += static_cast<std::int64_t>(team.playerIds.size());
            // A game without a start adds no time. If it is marked as playing, though, the court's
            // time cannot be known.
            if (!game->startedAt) {
                if (game->status == GameStatus::PLAYING)
                    utilization.reset();
                continue;
            }
            // The end is taken from the field that matches the status. A game still in play has
            // none, so it makes the court's time unknown until it is over.
            std::optional<Instant> end;
            if (game->status == GameStatus::FINISHED)
                end = game->finishedAt;
            else if (game->status == GameStatus::CANCELLED)
                end = game->cancelledAt;
            if (!end || *end < *game->startedAt)
                utilization.reset();
            else if (utilization)
                *utilization += *end - *game->startedAt;
        }
        row.utilizationMs = utilization;
        if (utilization)
            total += *utilization;
        else
            everyRowTimed = false;
        usage.rows.push_back(std::move(row));
    }
    // The total is given only when every row has a time; a sum over some of the courts would look
    // complete and be too low.
    if (everyRowTimed)
        usage.totalPlayingMs = total;
    // Rows follow the courts' positions as the names helper reports them, with the court id
    // deciding between equal positions.
    std::stable_sort(usage.rows.begin(), usage.rows.end(), [&](const auto& a, const auto& b) {
        const auto pa = names.courtPosition(a.courtId);
        const auto pb = names.courtPosition(b.courtId);
        return pa != pb ? pa < pb : textLess(a.courtId, b.courtId);
    });
    return usage;
}

Result<LiveFigures> liveFigures(const runtime::EventState& state)
{
    // The board's view of the night computes these figures; the report shows the same ones.
    const auto f = runtime::buildBoardView(state, std::nullopt, runtime::Held::NO).figures;
    // The board view may lack either amount; both must be there before they are dereferenced
    // below.
    if (!f.collectedMinor || !f.outstandingMinor)
        return detail::moneyOutOfRange();
    // The values are matched to the fields by position, so this order must follow the declaration
    // of LiveFigures; swapping two counts could still compile.
    return LiveFigures{f.checkedIn,
                       f.waiting,
                       f.playing,
                       f.paused,
                       f.left,
                       f.paid,
                       f.unpaid,
                       f.unrecorded,
                       *f.collectedMinor,
                       *f.outstandingMinor};
}

} // namespace qv::reports
