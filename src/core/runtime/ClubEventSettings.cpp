/*
 * Applies edited live settings to a running club night and keeps three stored records in step: the
 * snapshot, the event with its timer configuration and fee, and the enabled flag of each event
 * court. In one transaction, update checks the request against the stored state, builds changed
 * copies and compares them with what is stored, and only then writes. An edit without effect
 * therefore leaves both the records and the revision alone. The helpers check plain values, list
 * changed fields for the result and the log, and tell whether a changeover is under way.
 */
#include "ClubEventSettings.h"

#include "foundation/SafeInteger.h"
#include "runtime/EventCommand.h"
#include "runtime/TimerRuntime.h"

#include <algorithm>
#include <set>

namespace qv::runtime {
namespace {

// Settings refused through here share one code, so only the message tells one broken rule from
// another.
Error invalid(std::string message)
{
    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, std::move(message));
}

// Covers the rules that need no stored data; the timer rules and the courts' existence are checked
// later in update.
Result<void> checkSettings(const LiveSettings& settings)
{
    const auto& courts = settings.enabledCourtIds;
    // The set drops repeats, so a smaller size reveals a duplicate: A, B, A gives 2 against 3 and
    // is refused.
    if (courts.empty()
        || std::set<std::string>(courts.begin(), courts.end()).size() != courts.size())
        return invalid("At least one unique Court must be enabled.");
    // The comparison is strict: with a preparation lead of 60, a lock lead of 59 passes and 60 is
    // refused. A preparation lead of 0 can therefore never pass.
    if (!isSafeNonNegative(settings.upcomingRoundLockLeadSeconds)
        || settings.upcomingRoundLockLeadSeconds >= settings.nextRoundPreparationLeadSeconds)
        return invalid("Lock lead must be non-negative and less than preparation lead.");
    if (!isSafeNonNegative(settings.defaultFeeMinor))
        return invalid("Default fee must use non-negative integer minor units.");
    return success();
}

// Court ids are compared as ordered lists, so B, A after A, B is reported as a change although the
// same courts are enabled. A new live setting needs a line here, in liveSettingsOf and in the
// copying within update.
std::vector<std::string> changedFields(const domain::ClubEventSnapshot& before,
                                       const LiveSettings& after)
{
    std::vector<std::string> changed;
    const auto note = [&](bool differs, const char* field) {
        if (differs)
            changed.emplace_back(field);
    };
    note(before.playingDurationSeconds != after.playingDurationSeconds, "playingDurationSeconds");
    note(before.changeoverDurationSeconds != after.changeoverDurationSeconds,
         "changeoverDurationSeconds");
    note(before.nextRoundPreparationLeadSeconds != after.nextRoundPreparationLeadSeconds,
         "nextRoundPreparationLeadSeconds");
    note(before.upcomingRoundLockLeadSeconds != after.upcomingRoundLockLeadSeconds,
         "upcomingRoundLockLeadSeconds");
    note(before.autoStartNextRound != after.autoStartNextRound, "autoStartNextRound");
    note(before.enabledCourtIds != after.enabledCourtIds, "enabledCourtIds");
    note(before.defaultFeeMinor != after.defaultFeeMinor, "defaultFeeMinor");
    return changed;
}

// The comma goes before each field but the first, and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields)
        text += (text.empty() ? "" : ",") + field;
    return text;
}

// A changeover already counting down keeps the automatic start it began with.
bool inChangeover(const std::optional<domain::RuntimeCheckpoint>& runtime)
{
    if (!runtime)
        return false;
    // While the clock is paused its phase reads PAUSED, so the phase it was paused from has to be
    // checked too.
    return runtime->phase == domain::RuntimePhase::CHANGEOVER
           || (runtime->phase == domain::RuntimePhase::PAUSED
               && runtime->pausedFromPhase == domain::RuntimePhase::CHANGEOVER);
}

} // namespace

// The values are matched by position and must follow the order of the LiveSettings members.
// Several neighbours are plain integers, so a swapped pair would still compile.
LiveSettings liveSettingsOf(const domain::ClubEventSnapshot& snapshot)
{
    return {snapshot.playingDurationSeconds,
            snapshot.changeoverDurationSeconds,
            snapshot.nextRoundPreparationLeadSeconds,
            snapshot.upcomingRoundLockLeadSeconds,
            snapshot.autoStartNextRound,
            snapshot.enabledCourtIds,
            snapshot.defaultFeeMinor};
}

Result<SettingsResult> ClubEventSettings::update(const UpdateSettingsRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    const LiveSettings& settings = request.settings;
    CommandLog log(env, "club-event");
    log.log(diagnostics::LogLevel::DEBUG,
            "club_event.settings_requested",
            {{"eventId", request.eventId},
             {"actorUserId", request.actorUserId},
             {"expectedRevision", request.expectedRevision}});

    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<SettingsResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            constexpr std::string_view notRunning = "A running Club Event is required.";
            auto event = requireRunningEvent(env, request.eventId, tx, notRunning);
            if (!event)
                return event.error();
            auto snapshot = store.clubEventSnapshots.findByEvent(request.eventId, tx);
            if (!snapshot)
                return snapshot.error();
            // Besides refusing other kinds of event, this guards the later code, which reads the
            // timer configuration and the snapshot without testing them again.
            if (event->mode != domain::EventMode::TIMER_BASED || !event->configuration.timer
                || !snapshot->has_value())
                return Error::of(ErrorCode::EVENT_NOT_RUNNING, std::string(notRunning));
            if (request.basedOn && liveSettingsOf(**snapshot) != *request.basedOn)
                return Error::of(ErrorCode::STALE_REVISION,
                                 "The Event changed. Reopen and review before saving.");
            // With basedOn the current revision is only read, since the comparison above has
            // settled whether the form is stale. Without it, expectedRevision has to match. Either
            // way, this is the number advanced at the end.
            auto revision =
                request.basedOn
                    ? store.events.getRevision(request.eventId, tx)
                    : requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();

            if (auto valid = checkSettings(settings); !valid)
                return valid.error();
            auto runtime = store.runtimeCheckpoints.findByEvent(request.eventId, tx);
            if (!runtime)
                return runtime.error();
            // Here the preparation lead comes before the changeover, unlike in LiveSettings.
            // During a changeover the event keeps its own automatic start while the snapshot takes
            // the new one: switching from true to false leaves true in the event and puts false in
            // the snapshot.
            domain::TimerConfiguration configuration{settings.playingDurationSeconds,
                                                     settings.nextRoundPreparationLeadSeconds,
                                                     settings.changeoverDurationSeconds,
                                                     true,
                                                     inChangeover(*runtime)
                                                         ? event->configuration.timer->autoStart
                                                         : settings.autoStartNextRound};
            auto validConfiguration = domain::validateTimerConfiguration(configuration);
            if (!validConfiguration)
                return invalid(validConfiguration.error().message.empty()
                                   ? "Invalid live settings."
                                   : validConfiguration.error().message);
            // Refused now rather than when the next round would start and could not.
            if (auto schedule = roundSchedule(env.now(), *validConfiguration); !schedule)
                return schedule.error();
            // The whole list is checked before the first write, and a missing court gets the same
            // answer as an inactive one.
            for (const std::string& courtId : settings.enabledCourtIds) {
                auto court = store.courts.findById(courtId, tx);
                if (!court)
                    return court.error();
                if (!court->has_value() || !(*court)->active)
                    return invalid("Court " + courtId + " is missing or inactive.");
            }

            SettingsResult result;
            result.revision = *revision;
            result.changedFields = changedFields(**snapshot, settings);
            // Starting from a copy carries over whatever the snapshot holds beyond the live
            // settings.
            domain::ClubEventSnapshot next = **snapshot;
            next.playingDurationSeconds = settings.playingDurationSeconds;
            next.changeoverDurationSeconds = settings.changeoverDurationSeconds;
            next.nextRoundPreparationLeadSeconds = settings.nextRoundPreparationLeadSeconds;
            next.upcomingRoundLockLeadSeconds = settings.upcomingRoundLockLeadSeconds;
            next.autoStartNextRound = settings.autoStartNextRound;
            next.enabledCourtIds = settings.enabledCourtIds;
            next.defaultFeeMinor = settings.defaultFeeMinor;

            domain::Event changedEvent = *event;
            changedEvent.configuration =
                domain::EventConfiguration::timerBased(*validConfiguration);
            changedEvent.feeMinor = settings.defaultFeeMinor;

            auto eventCourts = store.eventCourts.listByEvent(request.eventId, tx);
            if (!eventCourts)
                return eventCourts.error();
            // Collects only the courts whose flag must change. With A and B enabled, C disabled
            // and a request for A and C, B is switched off, C is switched on and A is not written.
            std::vector<domain::EventCourt> courtChanges;
            const auto enabled = [&](const std::string& courtId) {
                return std::find(settings.enabledCourtIds.begin(),
                                 settings.enabledCourtIds.end(),
                                 courtId)
                       != settings.enabledCourtIds.end();
            };
            for (const domain::EventCourt& court : *eventCourts) {
                if (court.enabled != enabled(court.courtId))
                    courtChanges.push_back({court.eventId, court.courtId, enabled(court.courtId)});
            }
            // A court that the night has not used before has no record to flip, so it gets a new
            // one.
            for (const std::string& courtId : settings.enabledCourtIds) {
                const bool known =
                    std::any_of(eventCourts->begin(), eventCourts->end(), [&](const auto& court) {
                        return court.courtId == courtId;
                    });
                if (!known)
                    courtChanges.push_back({request.eventId, courtId, true});
            }

            result.snapshot = next;
            // The snapshot alone can't decide this. After an automatic start edit made during a
            // changeover, the event may still hold the earlier value; sending the same settings
            // once the changeover is over then finds the event different and saves it, with
            // changedFields empty.
            if (next == **snapshot && changedEvent == *event && courtChanges.empty()) {
                result.changed = false;
                return result;
            }
            for (const domain::EventCourt& court : courtChanges) {
                if (auto saved = store.eventCourts.save(court, tx); !saved)
                    return saved.error();
            }
            if (auto saved = store.events.save(changedEvent, tx); !saved)
                return saved.error();
            if (auto saved = store.clubEventSnapshots.save(next, tx); !saved)
                return saved.error();
            // One step covers all the writes above, so the edit appears as a single new revision.
            auto advanced = advanceRevision(env, request.eventId, *revision, tx);
            if (!advanced)
                return advanced.error();
            result.revision = *advanced;
            return result;
        },
        log.operation());

    const Json context{{"eventId", request.eventId}, {"actorUserId", request.actorUserId}};
    if (!done) {
        log.failed("club_event.settings_failed", done.error(), context);
        return done;
    }
    // An edit without effect also arrives here and is logged with the revision it found.
    Json success = context;
    success["revision"] = done->revision;
    success["changedFields"] = joined(done->changedFields);
    success["effectiveFrom"] = "NEXT_ROUND";
    success["durationMs"] = log.durationMs();
    log.log(diagnostics::LogLevel::INFO, "club_event.settings_changed", std::move(success));
    return done;
}

} // namespace qv::runtime
