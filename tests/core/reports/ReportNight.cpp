/*
 * Builds the club night whose figures the report tests check against totals worked out by hand.
 * handMadeNight fills one event state and, beside it, an attendance history that must agree with
 * it. Changing any player, payment, time or game here changes expected numbers in several tests at
 * once. The data deliberately mixes complete and incomplete records: a player without organisation
 * or payment, a finished game without result and a cancelled game that never started.
 */
#include "ReportNight.h"

namespace qv::reports::testing {
namespace {

using namespace domain;

Player player(std::string id, std::string first, std::string last, int skill)
{
    Player p;
    p.id = std::move(id);
    p.firstName = std::move(first);
    p.lastName = std::move(last);
    p.skillLevel = skill;
    return p;
}

// The ended time goes to cancelledAt for a cancelled game and to finishedAt otherwise, so the
// other field stays empty.
Game game(std::string id,
          std::string court,
          Teams teams,
          GameStatus status,
          std::optional<Instant> started,
          std::optional<Instant> ended,
          std::optional<GameResult> result = std::nullopt)
{
    Game g;
    g.id = std::move(id);
    g.eventId = "night";
    g.courtId = std::move(court);
    g.teams = std::move(teams);
    g.status = status;
    // A started game was created one minute before its start. One that never started gets 20:00,
    // which for g4 is before its cancellation at 20:05.
    g.createdAt = started ? *started - kMinute : at(20, 0);
    g.startedAt = started;
    (status == GameStatus::CANCELLED ? g.cancelledAt : g.finishedAt) = ended;
    g.result = result;
    return g;
}

Teams teams(std::string a, std::string b, std::string c, std::string d)
{
    return {Team{{std::move(a), std::move(b)}}, Team{{std::move(c), std::move(d)}}};
}

} // namespace

runtime::EventStateWithHistory handMadeNight()
{
    runtime::EventStateWithHistory night;
    auto& s = night.state;
    s.event.id = "night";
    s.event.name = "Tuesday Club";
    s.event.status = EventStatus::FINISHED;
    s.event.createdAt = at(18, 30);
    s.event.startedAt = at(19, 0);
    s.event.finishedAt = at(21, 0);
    // The skills are chosen for the fairness figures: Ann and Ben against Cat and Dan is 14 to 6,
    // while Ann and Dan against Ben and Cat is 10 to 10.
    s.players = {player("p1", "Ann", "Adams", 8),
                 player("p2", "Ben", "Brown", 6),
                 player("p3", "Cat", "Clark", 4),
                 player("p4", "Dan", "Dunn", 2),
                 player("p5", "Eve", "<b>Evans</b>", 5)};
    s.courts = {Court{"c1", "Court 1", true, {}, {}}, Court{"c2", "Court 2", true, {}, {}}};
    s.eventCourts = {{"night", "c1", true}, {"night", "c2", true}};
    s.eventPlayerEntries = {{"night", "p1", "north"},
                            {"night", "p2", "north"},
                            {"night", "p3", "south"},
                            {"night", "p4", "south"},
                            {"night", "p5", std::nullopt}};
    // The snapshot is optional, so it has to be given a value before its fields can be set.
    s.clubEventSnapshot = ClubEventSnapshot{};
    s.clubEventSnapshot->eventId = "night";
    s.clubEventSnapshot->matchingPolicy = MatchingPolicy::BALANCED_CLUB_PLAY;

    using T = AttendanceEventType;
    // Writes the same events twice, once as history rows numbered from 1 and once inside the
    // attendance record. The list must not be empty, because its first event gives the check-in
    // time.
    const auto attend =
        [&](std::string id, AttendanceStatus status, std::vector<AttendanceEvent> events) {
            for (std::size_t k = 0; k < events.size(); ++k)
                night.attendanceHistory.push_back({"h-" + id + std::to_string(k),
                                                   "night",
                                                   id,
                                                   events[k].type,
                                                   events[k].at,
                                                   static_cast<std::int64_t>(k) + 1});
            s.attendance.push_back({"night", id, status, events.front().at, std::nullopt, events});
        };
    // Ann is available for 30 minutes, paused for 15 and available for another 75, which makes 105
    // available minutes in all.
    attend("p1",
           AttendanceStatus::LEFT,
           {{T::CHECKED_IN, at(19, 0)},
            {T::PAUSED, at(19, 30)},
            {T::RESUMED, at(19, 45)},
            {T::LEFT, at(21, 0)}});
    // These three never leave, so their attendance is still open when the night ends.
    for (const char* id : {"p2", "p3", "p4"})
        attend(id, AttendanceStatus::AVAILABLE, {{T::CHECKED_IN, at(19, 0)}});
    attend("p5", AttendanceStatus::LEFT, {{T::CHECKED_IN, at(19, 10)}, {T::LEFT, at(20, 0)}});

    // The amounts add up to 3750 expected, of which 1000 + 1250 = 2250 is paid and 1500 is open.
    // Eve has no entry at all, which is different from being unpaid.
    s.payments = {{"night", "p1", 1000, PaymentStatus::PAID, at(19, 5)},
                  {"night", "p2", 1250, PaymentStatus::PAID, at(19, 5)},
                  {"night", "p3", 1000, PaymentStatus::UNPAID, std::nullopt},
                  {"night", "p4", 500, PaymentStatus::UNPAID, std::nullopt}};

    using G = GameStatus;
    // Court 1 is played on for 3 × 15 = 45 minutes and court 2 for the 10 minutes before g5 is
    // cancelled. The games also cover three kinds of outcome: g1 has a score, g2 a winner without
    // a score and g3 no result.
    s.games = {
        game("g1",
             "c1",
             teams("p1", "p2", "p3", "p4"),
             G::FINISHED,
             at(19, 0),
             at(19, 15),
             GameResult{GameOutcome::TEAM_1_WIN, 21, 17}),
        game("g2",
             "c1",
             teams("p1", "p3", "p2", "p4"),
             G::FINISHED,
             at(19, 15),
             at(19, 30),
             GameResult{GameOutcome::TEAM_2_WIN, std::nullopt, std::nullopt}),
        game("g3", "c1", teams("p1", "p4", "p2", "p3"), G::FINISHED, at(19, 45), at(20, 0)),
        game("g4", "c2", teams("p2", "p3", "p4", "p5"), G::CANCELLED, std::nullopt, at(20, 5)),
        game("g5", "c2", teams("p1", "p2", "p3", "p4"), G::CANCELLED, at(20, 10), at(20, 20)),
    };
    return night;
}

} // namespace qv::reports::testing
