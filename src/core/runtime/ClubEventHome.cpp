/*
 * Looks for a running event that has a club night snapshot and sums it up for Home. getState opens
 * one transaction, lets runningNight do its reads inside it, then logs the outcome and returns the
 * state. The code changes no stored record, and the first match in the order of listByStatus wins.
 */
#include "ClubEventHome.h"

#include "runtime/EventCommand.h"

#include <algorithm>

namespace qv::runtime {
namespace {

// An empty optional means that no night runs, which is a normal answer; an error comes back only
// when a read fails.
Result<std::optional<ClubEventHomeState>> runningNight(const services::ServiceEnvironment& env,
                                                       const persistence::Transaction& tx)
{
    auto& store = env.persistence;
    auto running = store.events.listByStatus(domain::EventStatus::RUNNING, tx);
    if (!running)
        return running.error();
    for (const domain::Event& event : *running) {
        auto snapshot = store.clubEventSnapshots.findByEvent(event.id, tx);
        if (!snapshot)
            return snapshot.error();
        if (!snapshot->has_value())
            continue;
        auto runtime = store.runtimeCheckpoints.findByEvent(event.id, tx);
        if (!runtime)
            return runtime.error();
        auto attendance = store.attendance.listByEvent(event.id, tx);
        if (!attendance)
            return attendance.error();
        auto courts = store.eventCourts.listByEvent(event.id, tx);
        if (!courts)
            return courts.error();
        ClubEventHomeState state;
        state.action = HomeAction::RESUME;
        state.eventId = event.id;
        state.eventName = event.name;
        // A night without a checkpoint still counts as running and reports round 0.
        state.roundNumber = runtime->has_value() ? (*runtime)->roundNumber : 0;
        // Everyone not marked LEFT counts, so 12 records with 2 LEFT give 10.
        state.playerCount =
            std::count_if(attendance->begin(), attendance->end(), [](const auto& record) {
                return record.status != domain::AttendanceStatus::LEFT;
            });
        // Disabled courts keep their records, so the size of the list would be too high.
        state.courtCount = std::count_if(
            courts->begin(), courts->end(), [](const auto& court) { return court.enabled; });
        return std::optional<ClubEventHomeState>(std::move(state));
    }
    return std::optional<ClubEventHomeState>();
}

} // namespace

Result<ClubEventHomeState> ClubEventHome::getState() const
{
    CommandLog log(m_environment, "club-event");
    auto found = m_environment.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) { return runningNight(m_environment, tx); },
        log.operation());
    if (!found) {
        log.log(diagnostics::LogLevel::ERROR,
                "club_event.home_state_loaded",
                {{"outcome", "ERROR"},
                 {"reasonCode", "LOAD_FAILED"},
                 {"durationMs", log.durationMs()}});
        return found.error();
    }
    // A default ClubEventHomeState carries START, which turns an empty search into the offer to
    // start a night.
    ClubEventHomeState state = found->value_or(ClubEventHomeState{});
    Json context{{"outcome", std::string(domain::enumName(state.action))},
                 {"durationMs", log.durationMs()}};
    if (state.action == HomeAction::RESUME) {
        context["eventId"] = state.eventId;
        context["roundNumber"] = state.roundNumber;
        context["playerCount"] = state.playerCount;
        context["courtCount"] = state.courtCount;
    }
    log.log(diagnostics::LogLevel::DEBUG, "club_event.home_state_loaded", std::move(context));
    return state;
}

} // namespace qv::runtime
