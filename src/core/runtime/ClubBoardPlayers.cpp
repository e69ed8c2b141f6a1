/*
 * Lists the club's players and changes them from a running event's board. One command creates a
 * player and checks them in at once, using the same recording and hook functions as the attendance
 * commands. Correcting a skill and editing details share one method, in which a flag decides
 * whether names and gender count. Both kinds of change check the actor, the running event and the
 * expected revision before they write, do their writing in a single transaction, and log the
 * outcome once it has returned.
 */
#include "ClubBoardPlayers.h"

#include "domain/SkillLevel.h"
#include "domain/Text.h"
#include "foundation/SafeInteger.h"
#include "runtime/AttendanceService.h"
#include "runtime/EventCommand.h"

#include <algorithm>

namespace qv::runtime {
namespace {

// Whether the details an edit form showed differ from the stored player.
bool changedSince(const domain::Player& shown, const domain::Player& stored)
{
    // Compares just the fields that an edit can change. A difference in anything else, such as the
    // active flag, does not count as a conflict.
    return shown.firstName != stored.firstName || shown.lastName != stored.lastName
           || shown.gender != stored.gender || shown.skillLevel != stored.skillLevel;
}

Error invalid(std::string message)
{
    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, std::move(message));
}

// An enum variable can hold a number that matches none of its names, for instance after a cast, so
// the value is looked up in the list of known ones.
bool isKnownGender(domain::Gender gender)
{
    const auto all = domain::allEnumValues<domain::Gender>();
    return std::find(all.begin(), all.end(), gender) != all.end();
}

// Gives field names joined by commas, such as "firstName,gender", and an empty string when none
// differ. The values themselves stay out of the log line. Skill is left out because it has a log
// event of its own.
std::string changedDetails(const domain::Player& before, const domain::Player& after)
{
    std::string fields;
    const auto note = [&](bool differs, const char* field) {
        if (differs)
            fields += (fields.empty() ? "" : ",") + std::string(field);
    };
    note(before.firstName != after.firstName, "firstName");
    note(before.lastName != after.lastName, "lastName");
    note(before.gender != after.gender, "gender");
    return fields;
}

} // namespace

Result<std::vector<domain::Player>> ClubBoardPlayers::listActivePlayers() const
{
    auto players = m_environment.persistence.players.list();
    if (!players)
        return players;
    // Inactive players are dropped after loading; listClubPlayers returns them as well.
    std::erase_if(*players, [](const domain::Player& player) { return !player.active; });
    return players;
}

Result<std::vector<domain::Player>> ClubBoardPlayers::listClubPlayers() const
{
    return m_environment.persistence.players.list();
}

Result<AddAndCheckInResult>
ClubBoardPlayers::addAndCheckIn(const AddAndCheckInRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "player");
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<AddAndCheckInResult> {
            // From here to the first save nothing is written, so a refused actor, event, revision,
            // fee, skill or name costs no rollback of stored data.
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto event =
                requireRunningEvent(env, request.eventId, tx, "Check-in requires a running Event.");
            if (!event)
                return event.error();
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            // Checked before the player is built, since the amount ends up in the payment hook at
            // the end. Zero is accepted as a fee.
            if (!isSafeNonNegative(request.paymentAmountMinor))
                return invalid("Tonight's fee must use non-negative integer minor units.");
            auto skill = domain::requireSkillLevel(request.skillLevel);
            if (!skill)
                return skill.error();
            auto id = env.newId();
            if (!id)
                return id.error();
            // The player starts active and gets a fresh id; no search for an existing player of
            // the same name is made, so a repeated name gives a second player.
            domain::Player candidate;
            candidate.id = std::move(*id);
            candidate.firstName = request.firstName;
            candidate.lastName = request.lastName;
            candidate.gender = request.gender;
            candidate.skillLevel = *skill;
            candidate.active = true;
            auto player = domain::validatePlayer(std::move(candidate));
            // The validation message is kept but the error code is replaced, with a general text
            // in case the message is empty.
            if (!player)
                return invalid(player.error().message.empty() ? "Invalid Player."
                                                              : player.error().message);
            // The player is stored first because the attendance, the entry and the payment all
            // refer to the new id. All of them share this transaction, so a failure further down
            // leaves no player without a check-in.
            if (auto saved = store.players.save(*player, tx); !saved)
                return saved.error();

            auto attendance = domain::firstCheckIn(request.eventId, player->id, env.now());
            if (!attendance)
                return attendance.error();
            if (auto recorded = recordAttendance(env, *attendance, tx); !recorded)
                return recorded.error();
            // The player is new, so this is always a first check-in and the hooks run without a
            // condition. No organisation is given, which stands for the owner organisation as it
            // does in a check-in request.
            if (auto hooks = runInitialCheckInHooks(
                    env,
                    {request.eventId, player->id, std::nullopt, request.paymentAmountMinor},
                    tx);
                !hooks)
                return hooks.error();
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            AddAndCheckInResult result;
            result.revision = *next;
            // Moved only now, as the id was still needed by the attendance and the hooks above.
            result.player = std::move(*player);
            result.attendance = std::move(*attendance);
            return result;
        },
        log.operation());
    if (!done) {
        // The player id is missing from this context because it is created inside the transaction
        // and may not exist when the command fails.
        log.failed("player.create_check_in_failed",
                   done.error(),
                   {{"eventId", request.eventId}, {"actorUserId", request.actorUserId}});
        return done;
    }
    log.log(diagnostics::LogLevel::INFO,
            "player.created_and_checked_in",
            {{"eventId", request.eventId},
             {"playerId", done->player.id},
             {"actorUserId", request.actorUserId},
             {"revision", done->revision},
             {"skillLevel", done->player.skillLevel},
             {"durationMs", log.durationMs()}});
    return done;
}

Result<PlayerResult> ClubBoardPlayers::correctSkill(const CorrectSkillRequest& request) const
{
    // The empty names and the gender are placeholders. With the flag false they are neither
    // checked nor copied, so the stored values stay.
    return correct(UpdateDetailsRequest{request, {}, {}, domain::Gender::UNSPECIFIED}, false);
}

Result<PlayerResult> ClubBoardPlayers::updateDetails(const UpdateDetailsRequest& request) const
{
    return correct(request, true);
}

Result<PlayerResult> ClubBoardPlayers::correct(const UpdateDetailsRequest& request,
                                               bool details) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "player");
    const Json context{{"eventId", request.eventId},
                       {"playerId", request.playerId},
                       {"actorUserId", request.actorUserId}};
    const char* failedEvent =
        details ? "player.details_change_failed" : "player.skill_change_failed";
    // These checks need no stored data, so they refuse before a transaction is opened. The refusal
    // is logged here because the common failure branch further down is not reached.
    if (details) {
        std::optional<Error> refused;
        if (domain::isBlank(request.firstName))
            refused = invalid("First name is required.");
        else if (domain::isBlank(request.lastName))
            refused = invalid("Last name is required.");
        else if (!isKnownGender(request.gender))
            refused = invalid("Gender is not recognised.");
        if (refused) {
            log.failed(failedEvent, *refused, context);
            return *refused;
        }
    }

    // Kept outside the transaction because the log lines at the end compare the old details with
    // the new ones.
    domain::Player before;
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<PlayerResult> {
            const Error controlLost =
                Error::of(ErrorCode::NOT_EVENT_CONTROLLER, "Event control was lost.");
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            // Control of the event is asked for twice: here, before the reads, and again just
            // before the first write, since it may be lost in between.
            if (!m_control.stillControls(request.eventId))
                return controlLost;
            auto event = requireRunningEvent(
                env, request.eventId, tx, "Player changes require a running Event.");
            if (!event)
                return event.error();
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            auto stored = store.players.findById(request.playerId, tx);
            if (!stored)
                return stored.error();
            if (!stored->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Player was not found.");
            before = **stored;
            // The caller may pass the player as the form showed it. If the stored details have
            // changed since, the edit is refused instead of overwriting them, even when the event
            // revision still matches. Without that copy only the revision protects the edit. A
            // skill correction skips this comparison.
            if (details && request.basedOn && changedSince(*request.basedOn, before))
                return Error::of(ErrorCode::STALE_REVISION,
                                 "The Event changed. Reopen and review before saving.");

            // Starting from the stored player keeps the fields that this command does not touch.
            domain::Player changed = before;
            if (details) {
                changed.firstName = request.firstName;
                changed.lastName = request.lastName;
                changed.gender = request.gender;
            }
            auto level = domain::requireSkillLevel(request.skillLevel);
            if (level)
                changed.skillLevel = *level;
            // A refused skill level skips the validation and carries its error on, so that both
            // kinds of failure meet in the single check below.
            auto player = level ? domain::validatePlayer(std::move(changed))
                                : Result<domain::Player>(level.error());
            if (!player)
                return invalid("Skill level must be a whole number from 1 to 10.");
            if (!m_control.stillControls(request.eventId))
                return controlLost;

            PlayerResult result;
            result.revision = *revision;
            result.player = *player;
            // Compared after validation. When nothing differs, nothing is saved, the event
            // revision stays as it was and no success line is logged, so other users' views do not
            // become stale for an empty edit.
            if (*player == before) {
                result.changed = false;
                return result;
            }
            if (auto saved = store.players.save(*player, tx); !saved)
                return saved.error();
            auto proposal = store.pendingProposals.findRound(request.eventId, tx);
            if (!proposal)
                return proposal.error();
            if (proposal->has_value()) {
                domain::PendingProposal preserved = **proposal;
                preserved.baseRevision = *revision;
                if (auto saved = store.pendingProposals.save(preserved, tx); !saved)
                    return saved.error();
                result.proposalPreserved = true;
            }
            // Reached only when the player really changed. The new number replaces the one put
            // into the result earlier.
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            result.revision = *next;
            return result;
        },
        log.operation());
    if (!done) {
        log.failed(failedEvent, done.error(), context);
        return done;
    }
    if (!done->changed)
        return done;
    // One edit may write both this line and the next: changing a skill from 4 to 6 together with
    // the last name logs the skill event and then the details event.
    if (before.skillLevel != done->player.skillLevel) {
        Json skill = context;
        skill["oldSkillLevel"] = before.skillLevel;
        skill["newSkillLevel"] = done->player.skillLevel;
        skill["revision"] = done->revision;
        skill["proposalPreserved"] = done->proposalPreserved;
        skill["effectiveFrom"] = "FUTURE_MATCHING";
        skill["durationMs"] = log.durationMs();
        log.log(diagnostics::LogLevel::INFO, "player.skill_changed", std::move(skill));
    }
    // Empty when only the skill changed, and then no details event is written.
    if (const std::string fields = changedDetails(before, done->player); !fields.empty()) {
        Json changedContext = context;
        changedContext["changedFields"] = fields;
        changedContext["revision"] = done->revision;
        changedContext["durationMs"] = log.durationMs();
        log.log(diagnostics::LogLevel::INFO, "player.details_changed", std::move(changedContext));
    }
    return done;
}

} // namespace qv::runtime
