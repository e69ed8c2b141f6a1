/*
 * Gathers a night's live settings from its club event snapshot or, without one, from the event's
 * timer, courts and fee, and derives a copy with one court switched. Neither function changes the
 * state it is given.
 */
#include "runtime/views/CurrentSettings.h"

namespace qv::runtime {

LiveSettings currentLiveSettings(const EventState& state)
{
    // The snapshot wins outright: the event's timer, courts and fee are not consulted when it
    // exists.
    if (state.clubEventSnapshot)
        return liveSettingsOf(*state.clubEventSnapshot);
    LiveSettings settings;
    const auto& timer = state.event.configuration.timer;
    settings.playingDurationSeconds = timer ? timer->roundDurationSeconds : 600;
    settings.changeoverDurationSeconds = timer ? timer->changeoverDurationSeconds : 60;
    settings.nextRoundPreparationLeadSeconds = timer ? timer->nextPickLeadTimeSeconds : 120;
    settings.upcomingRoundLockLeadSeconds = 30;
    settings.autoStartNextRound = timer ? timer->autoStart : true;
    for (const auto& court : state.eventCourts)
        if (court.enabled)
            settings.enabledCourtIds.push_back(court.courtId);
    settings.defaultFeeMinor = state.event.feeMinor.value_or(0);
    return settings;
}

LiveSettings withCourt(const LiveSettings& basedOn,
                       const std::vector<CourtView>& courts,
                       const std::string& courtId,
                       CourtUse use)
{
    LiveSettings settings = basedOn;
    settings.enabledCourtIds.clear();
    for (const auto& court : courts) {
        // The list is rebuilt from each court's enabled flag, not from the ids in basedOn, and
        // only the named court takes its value from use. An id that is not among the courts
        // therefore adds nothing.
        const bool on = court.courtId == courtId ? use == CourtUse::ENABLED : court.enabled;
        if (on)
            settings.enabledCourtIds.push_back(court.courtId);
    }
    return settings;
}

} // namespace qv::runtime
