/*
 * Copies a template's values into the settings of one event, so that later edits to the template
 * do not reach a night already set up.
 */
#include "ClubEventSnapshot.h"

namespace qv::domain {

// Nothing is validated here: a profile that breaks the template rules would be copied as it
// stands, so validate it beforehand.
ClubEventSnapshot snapshotFromProfile(std::string eventId, const ClubEventProfile& profile)
{
    ClubEventSnapshot snapshot;
    snapshot.eventId = std::move(eventId);
    snapshot.sourceProfileId = profile.id;
    snapshot.playingDurationSeconds = profile.timing.playingDurationSeconds;
    snapshot.changeoverDurationSeconds = profile.timing.changeoverDurationSeconds;
    snapshot.nextRoundPreparationLeadSeconds = profile.timing.nextRoundPreparationLeadSeconds;
    snapshot.upcomingRoundLockLeadSeconds = profile.timing.upcomingRoundLockLeadSeconds;
    snapshot.autoStartNextRound = profile.timing.autoStartNextRound;
    snapshot.enabledCourtIds = profile.defaultCourtIds;
    snapshot.defaultFeeMinor = profile.defaultFeeMinor;
    snapshot.matchingPolicy = profile.matchingPolicy;
    return snapshot;
}

} // namespace qv::domain
