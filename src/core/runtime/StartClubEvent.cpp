/*
 * Turns a stored template into a running club night within one transaction. The checks come first:
 * the actor's permission, no other club night running, a usable template that still matches the
 * reviewed one, valid merged settings, active courts and a schedule that can be computed. Then the
 * event, its courts, the revision, the READY clock and the settings snapshot are written, all
 * under one event id and one instant. The first error ends the sequence and becomes the answer.
 * The merged template, not the stored one, feeds each step after the merge.
 */
#include "StartClubEvent.h"

#include "domain/User.h"
#include "runtime/EventCommand.h"
#include "runtime/TimerRuntime.h"

namespace qv::runtime {
namespace {

using diagnostics::LogLevel;

// An absent override keeps the template's value. A present one wins even when it is zero, false or
// an empty list, because the test is for presence and not for the value.
template <typename T>
void replace(T& value, const std::optional<T>& override)
{
    if (override)
        value = *override;
}

// Another club night is running; a running administered event does not count.
Result<bool> clubNightRunning(const services::ServiceEnvironment& environment,
                              const persistence::Transaction& tx)
{
    // The snapshot is what marks an event as a club night, so each running event is looked up
    // until one has a snapshot. A failed lookup is returned as an error and is never read as "none
    // running".
    auto running = environment.persistence.events.listByStatus(domain::EventStatus::RUNNING, tx);
    if (!running)
        return running.error();
    for (const domain::Event& event : *running) {
        auto snapshot = environment.persistence.clubEventSnapshots.findByEvent(event.id, tx);
        if (!snapshot)
            return snapshot.error();
        if (snapshot->has_value())
            return true;
    }
    return false;
}

Result<domain::ClubEventProfile> loadProfile(const services::ServiceEnvironment& environment,
                                             const std::string& profileId,
                                             const domain::User& actor,
                                             const persistence::Transaction& tx)
{
    auto profile = environment.persistence.clubEventProfiles.findById(profileId, tx);
    if (!profile)
        return profile.error();
    // A template of another organisation gets the same answer as a missing one, so the caller
    // cannot tell that the id exists elsewhere. The inactive check comes later for the same
    // reason: its message would reveal the template.
    if (!profile->has_value() || (*profile)->organisationId != actor.organisationId)
        return Error::of(ErrorCode::NOT_FOUND, "The Club Event Profile was not found.");
    if (!(*profile)->active)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                         "An inactive Club Event Profile cannot start an Event.");
    return std::move(**profile);
}

Result<void> requireActiveCourts(const services::ServiceEnvironment& environment,
                                 const std::vector<std::string>& courtIds,
                                 const persistence::Transaction& tx)
{
    // Stops at the first court that is missing or inactive and names it. An empty list passes
    // here; whether a night may have no courts is left to the template rules.
    for (const std::string& courtId : courtIds) {
        auto court = environment.persistence.courts.findById(courtId, tx);
        if (!court)
            return court.error();
        if (!court->has_value() || !(*court)->active)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                             "Default Court " + courtId + " is missing or inactive.");
    }
    return success();
}

domain::TimerConfiguration configurationOf(const domain::ClubEventTiming& timing)
{
    // The values are positional, so their order must follow the fields of TimerConfiguration. The
    // upcoming-round lock lead is not among them; startRound takes it as a separate argument.
    return {timing.playingDurationSeconds,
            timing.nextRoundPreparationLeadSeconds,
            timing.changeoverDurationSeconds,
            true,
            timing.autoStartNextRound};
}

} // namespace

Result<domain::ClubEventProfile> mergeOverrides(domain::ClubEventProfile profile,
                                                const ClubEventOverrides& overrides)
{
    // The profile is a by-value copy, so replacing its fields leaves the caller's object as it was
    // unless the caller moved it in.
    replace(profile.timing.playingDurationSeconds, overrides.playingDurationSeconds);
    replace(profile.timing.changeoverDurationSeconds, overrides.changeoverDurationSeconds);
    replace(profile.timing.nextRoundPreparationLeadSeconds,
            overrides.nextRoundPreparationLeadSeconds);
    replace(profile.timing.upcomingRoundLockLeadSeconds, overrides.upcomingRoundLockLeadSeconds);
    replace(profile.timing.autoStartNextRound, overrides.autoStartNextRound);
    replace(profile.defaultCourtIds, overrides.enabledCourtIds);
    replace(profile.defaultFeeMinor, overrides.defaultFeeMinor);
    replace(profile.matchingPolicy, overrides.matchingPolicy);
    // Validation runs after all replacements because overrides may be valid alone but not together
    // with the remaining template values. A rule that fails without a message gets a general one,
    // so that the operator is not shown an empty error.
    auto merged = domain::validateClubEventProfile(std::move(profile));
    if (!merged && merged.error().message.empty())
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "Invalid Club Event settings.");
    return merged;
}

Result<StartedClubEvent> StartClubEvent::start(const StartClubEventRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    // The log receives a pointer into the request, or null when the caller traces no operation;
    // the request outlives the log, which is local to this call.
    CommandLog log(env, "club-event", request.diagnostics ? &*request.diagnostics : nullptr);
    log.log(LogLevel::DEBUG,
            "club_event.start_requested",
            {{"profileId", request.profileId}, {"actorUserId", request.actorUserId}});

    auto started = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<StartedClubEvent> {
            // The actor is resolved inside the transaction and reused below, where the
            // organisation decides which templates can be seen.
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            // The Result has two layers: `running` tells whether the query worked and `*running`
            // carries its answer. Testing only the first would let a second night start.
            auto running = clubNightRunning(env, tx);
            if (!running)
                return running.error();
            if (*running)
                return Error::of(ErrorCode::MULTIPLE_RUNNING_EVENTS,
                                 "A Club Event is already running.");
            auto profile = loadProfile(env, request.profileId, *actor, tx);
            if (!profile)
                return profile.error();
            // Compared before the merge, for two reasons: the reviewed copy holds the template's
            // own values without tonight's overrides, and the merge moves the profile away.
            // Without a reviewed copy the check is skipped.
            if (request.reviewedProfile && !(*request.reviewedProfile == *profile))
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "The event template changed. Reopen and review before starting.");
            auto merged = mergeOverrides(std::move(*profile), request.overrides);
            if (!merged)
                return merged.error();
            // Uses the merged list, so courts chosen for tonight are checked in place of the
            // template's defaults.
            if (auto courts = requireActiveCourts(env, merged->defaultCourtIds, tx); !courts)
                return courts.error();

            // Read once and passed on, so that the trial schedule, the event's creation and start
            // and the clock all carry the same instant.
            const domain::Instant now = env.now();
            // A night whose rounds could never be scheduled is not started.
            if (auto schedule = roundSchedule(now, configurationOf(merged->timing)); !schedule)
                return schedule.error();
            // The id is needed before anything is stored, because the event, courts, clock and
            // snapshot all refer to it.
            auto eventId = env.newId();
            if (!eventId)
                return eventId.error();
            auto draft = domain::createEvent(
                {*eventId,
                 merged->name,
                 domain::EventMode::TIMER_BASED,
                 domain::EventFormat::DOUBLES,
                 domain::EventConfiguration::timerBased(configurationOf(merged->timing)),
                 merged->defaultFeeMinor,
                 now});
            if (!draft)
                return draft.error();
            // The draft is created and started in memory first, so a refusal by either domain rule
            // comes before the first write.
            auto event = domain::startEvent(*draft, now);
            if (!event)
                return event.error();
            const auto& timing = merged->timing;
            log.log(LogLevel::DEBUG,
                    "club_event.profile_applied",
                    {{"profileId", merged->id},
                     {"eventId", event->id},
                     {"courtCount", merged->defaultCourtIds.size()},
                     {"playingDurationSeconds", timing.playingDurationSeconds},
                     {"changeoverDurationSeconds", timing.changeoverDurationSeconds},
                     {"nextRoundPreparationLeadSeconds", timing.nextRoundPreparationLeadSeconds},
                     {"upcomingRoundLockLeadSeconds", timing.upcomingRoundLockLeadSeconds},
                     {"autoStartNextRound", timing.autoStartNextRound}});

            if (auto saved = store.events.save(*event, tx); !saved)
                return saved.error();
            // One row per court, in the order of the merged list, each enabled from the start.
            for (const std::string& courtId : merged->defaultCourtIds) {
                if (auto saved = store.eventCourts.save({event->id, courtId, true}, tx); !saved)
                    return saved.error();
            }
            // The new event begins from revision 0, and the advanced revision returned here is
            // used for both the clock and the answer.
            auto revision = advanceRevision(env, event->id, 0, tx);
            if (!revision)
                return revision.error();
            // The night opens in READY with no round under way. Its deadlines are first set by
            // startRound; the schedule computed earlier was a trial whose result is dropped.
            auto runtime = initialRuntime(event->id, *revision, now);
            if (!runtime)
                return runtime.error();
            if (auto saved = store.runtimeCheckpoints.save(*runtime, tx); !saved)
                return saved.error();
            // Taken from the merged profile, so the night keeps its overrides. Saving it also
            // makes clubNightRunning count this event, which blocks a second start.
            domain::ClubEventSnapshot snapshot = domain::snapshotFromProfile(event->id, *merged);
            if (auto saved = store.clubEventSnapshots.save(snapshot, tx); !saved)
                return saved.error();
            // Logged as staged because the transaction is still open at this point; the final
            // message follows after it has returned successfully.
            log.log(LogLevel::DEBUG,
                    "club_event.start_staged",
                    {{"eventId", event->id},
                     {"profileId", merged->id},
                     {"revision", *revision},
                     {"phase", "READY"},
                     {"courtCount", merged->defaultCourtIds.size()}});

            StartedClubEvent result;
            // The event in memory was built before the revision advanced, so its revision is set
            // by hand to agree with the answer. The moves come last, after the final use of the
            // event and snapshot.
            result.revision = *revision;
            result.event = std::move(*event);
            result.event.revision = *revision;
            result.snapshot = std::move(snapshot);
            return result;
        },
        log.operation());

    // Failures of the checks, the writes and the transaction itself all arrive here, so each is
    // logged once, whatever its cause.
    if (!started) {
        log.failed("club_event.start_failed", started.error(), {{"profileId", request.profileId}});
        return started;
    }
    log.log(LogLevel::INFO,
            "club_event.started",
            {{"profileId", request.profileId},
             {"eventId", started->event.id},
             {"revision", started->revision},
             {"courtCount", started->snapshot.enabledCourtIds.size()},
             {"durationMs", log.durationMs()}});
    return started;
}

} // namespace qv::runtime
