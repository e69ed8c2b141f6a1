/*
 * Reads and writes an organisation's event templates on behalf of a user, and picks the template
 * offered by default. The four public writes differ only in the two enum values they hand to
 * write, which authorises, validates, clears other default marks and saves in one transaction.
 * Reads go through readAsActor, which authorises first and then runs the caller's lambda in the
 * same transaction. Log records are written after the transaction has returned, so the lambdas
 * hand facts out through captured variables.
 */
#include "ClubEventProfileAdministration.h"

#include "services/administration/AdministrationSupport.h"

#include <algorithm>

namespace qv::services {
namespace {

constexpr std::string_view kReadRefused = "An active User is required to read Club Event Profiles.";

std::size_t countDefaults(std::span<const domain::ClubEventProfile> profiles)
{
    return static_cast<std::size_t>(std::count_if(
        profiles.begin(), profiles.end(), [](const auto& profile) { return profile.isDefault; }));
}

// Every default court must be a stored, active court.
Result<void> requireActiveCourts(const ServiceEnvironment& environment,
                                 const domain::ClubEventProfile& profile,
                                 const persistence::Transaction& transaction)
{
    // An empty list passes, and the first court that fails ends the loop, so the message names one
    // court even when several are unusable.
    for (const auto& courtId : profile.defaultCourtIds) {
        auto court = environment.persistence.courts.findById(courtId, transaction);
        if (!court)
            return court.error();
        // The outer result tells whether the lookup worked, the inner optional whether the court
        // exists. has_value must be tested first, because the active flag is read through the
        // optional.
        if (!court->has_value() || !(*court)->active) {
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                             "Default Court " + courtId + " is missing or inactive.");
        }
    }
    return success();
}

// Takes the default mark from every other template of the organisation, so that the one being
// saved is the only default.
Result<void> clearOtherDefaults(const ServiceEnvironment& environment,
                                const domain::ClubEventProfile& profile,
                                const persistence::Transaction& transaction)
{
    auto& templates = environment.persistence.clubEventProfiles;
    auto all = templates.listByOrganisation(profile.organisationId, transaction);
    if (!all)
        return all.error();
    // The list holds the organisation's inactive templates too, so a mark on one of those is also
    // removed. The template being saved is skipped by id, as the caller saves it afterwards with
    // its new values. Templates without the mark are not rewritten.
    for (auto& other : *all) {
        if (other.id == profile.id || !other.isDefault)
            continue;
        other.isDefault = false;
        if (auto saved = templates.save(other, transaction); !saved)
            return saved;
    }
    return success();
}

} // namespace

DefaultProfileResolution
resolveDefaultProfile(std::span<const domain::ClubEventProfile> activeProfiles)
{
    // Both counts are filled in before the choice, so a caller can log them whatever the outcome.
    // Three active templates with one marked give SELECTED; three with none marked give AMBIGUOUS
    // through the activeCount test.
    DefaultProfileResolution resolution;
    resolution.activeCount = activeProfiles.size();
    resolution.defaultCount = countDefaults(activeProfiles);
    if (resolution.defaultCount == 1) {
        const auto marked = std::find_if(activeProfiles.begin(),
                                         activeProfiles.end(),
                                         [](const auto& profile) { return profile.isDefault; });
        resolution.outcome = DefaultProfileOutcome::SELECTED;
        resolution.profile = *marked;
    } else if (resolution.defaultCount > 1 || resolution.activeCount > 1) {
        resolution.outcome = DefaultProfileOutcome::AMBIGUOUS;
    } else if (resolution.activeCount == 1) {
        // Reached with defaultCount 0 and one template, so a lone unmarked template is still
        // chosen.
        resolution.outcome = DefaultProfileOutcome::SELECTED;
        resolution.profile = activeProfiles.front();
    } else {
        resolution.outcome = DefaultProfileOutcome::NONE;
    }
    return resolution;
}

// Only builds the value; nothing is stored or validated until it is passed to a write.
// createForActor replaces the id and organisation given here, while create keeps them.
domain::ClubEventProfile
newClubEventProfileDraft(std::string id, std::string organisationId, bool firstTemplate)
{
    domain::ClubEventProfile draft;
    draft.id = std::move(id);
    draft.organisationId = std::move(organisationId);
    draft.active = true;
    draft.isDefault = firstTemplate;
    draft.eventType = domain::EventMode::TIMER_BASED;
    draft.timing = {.playingDurationSeconds = 720,
                    .changeoverDurationSeconds = 120,
                    .nextRoundPreparationLeadSeconds = 120,
                    .upcomingRoundLockLeadSeconds = 30,
                    .autoStartNextRound = true};
    draft.defaultFeeMinor = 0;
    draft.matchingPolicy = domain::MatchingPolicy::BALANCED_CLUB_PLAY;
    return draft;
}

// Runs read inside a transaction once the actor has been authorised with OPERATE_EVENT. The
// lambda's return type becomes the type of the whole read, so it has to be a Result that an Error
// converts to, since refusals return through the same type.
template <typename Read>
auto ClubEventProfileAdministration::readAsActor(std::string_view actorUserId,
                                                 const diagnostics::OperationContext& operation,
                                                 Read&& read) const
{
    auto& store = m_environment.persistence;
    const std::string actorId(actorUserId);
    using Answer =
        std::invoke_result_t<Read&, const domain::User&, const persistence::Transaction&>;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Answer {
            auto actor =
                authorizeActor(m_environment, actorId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor) {
                // A storage fault keeps its own message, because it says nothing about the user's
                // rights. Other refusals keep their code but share one message.
                if (actor.error().code == ErrorCode::PERSISTENCE_ERROR)
                    return actor.error();
                return Error::of(actor.error().code, std::string(kReadRefused));
            }
            return read(*actor, tx);
        },
        operation);
}

Result<std::vector<domain::ClubEventProfile>>
ClubEventProfileAdministration::list(std::string_view actorUserId) const
{
    return readAsActor(actorUserId,
                       m_environment.newOperation(),
                       [&](const domain::User& actor, const persistence::Transaction& tx) {
                           return m_environment.persistence.clubEventProfiles.listByOrganisation(
                               actor.organisationId, tx);
                       });
}

Result<DefaultProfileResolution>
ClubEventProfileAdministration::resolveDefault(std::string_view actorUserId) const
{
    const std::int64_t startedAt = m_environment.monotonic.nowMs();
    const auto operation = m_environment.newOperation();
    // Set only when loading the templates fails. The result alone would not tell such a failure
    // from a refused actor when the error has a code other than PERSISTENCE_ERROR.
    bool loadFailed = false;
    auto resolution =
        readAsActor(actorUserId,
                    operation,
                    [&](const domain::User& actor,
                        const persistence::Transaction& tx) -> Result<DefaultProfileResolution> {
                        auto active =
                            m_environment.persistence.clubEventProfiles.listActiveByOrganisation(
                                actor.organisationId, tx);
                        if (!active) {
                            loadFailed = true;
                            return active.error();
                        }
                        return resolveDefaultProfile(*active);
                    });

    const std::int64_t durationMs = m_environment.elapsedSince(startedAt);
    const std::string actorId(actorUserId);
    if (!resolution) {
        // A storage fault while authorising counts as a failed load too. A plain refusal is
        // returned without a record from this method.
        if (loadFailed || resolution.error().code == ErrorCode::PERSISTENCE_ERROR) {
            administration::logRecord(m_environment,
                                      diagnostics::LogLevel::ERROR,
                                      "profile",
                                      "profile.default_load_failed",
                                      operation,
                                      {{"actorUserId", actorId},
                                       {"reasonCode", "LOAD_FAILED"},
                                       {"durationMs", durationMs}});
        }
        return resolution;
    }
    Json context{{"actorUserId", actorId},
                 {"outcome", domain::enumName(resolution->outcome)},
                 {"activeCount", resolution->activeCount},
                 {"defaultCount", resolution->defaultCount},
                 {"durationMs", durationMs}};
    if (resolution->profile)
        context["profileId"] = resolution->profile->id;
    administration::logRecord(m_environment,
                              resolution->outcome == DefaultProfileOutcome::AMBIGUOUS
                                  ? diagnostics::LogLevel::WARN
                                  : diagnostics::LogLevel::INFO,
                              "profile",
                              "profile.default_resolved",
                              operation,
                              std::move(context));
    return resolution;
}

Result<domain::ClubEventProfile>
ClubEventProfileAdministration::create(std::string_view actorUserId,
                                       const domain::ClubEventProfile& profile) const
{
    return write(WriteKind::Create, Owner::AsGiven, actorUserId, profile);
}

Result<domain::ClubEventProfile>
ClubEventProfileAdministration::update(std::string_view actorUserId,
                                       const domain::ClubEventProfile& profile) const
{
    return write(WriteKind::Update, Owner::AsGiven, actorUserId, profile);
}

Result<domain::ClubEventProfile>
ClubEventProfileAdministration::createForActor(std::string_view actorUserId,
                                               const domain::ClubEventProfile& profile) const
{
    return write(WriteKind::Create, Owner::ActorsOrganisation, actorUserId, profile);
}

Result<domain::ClubEventProfile>
ClubEventProfileAdministration::updateForActor(std::string_view actorUserId,
                                               const domain::ClubEventProfile& profile) const
{
    return write(WriteKind::Update, Owner::ActorsOrganisation, actorUserId, profile);
}

// Shared path of the four public writes. Checks run from the actor through ownership, existence
// and template rules to the courts, and the first failure decides the error returned. Rows are
// changed only after all of these have passed.
Result<domain::ClubEventProfile>
ClubEventProfileAdministration::write(WriteKind kind,
                                      Owner owner,
                                      std::string_view actorUserId,
                                      const domain::ClubEventProfile& requested) const
{
    // Working copy that the lambda edits by reference. The failure record below reads its id, so a
    // failed createForActor logs the new id once one was generated, and the requested id before
    // that.
    domain::ClubEventProfile profile = requested;
    const std::int64_t startedAt = m_environment.monotonic.nowMs();
    const auto operation = m_environment.newOperation();
    const std::string actorId(actorUserId);
    auto& store = m_environment.persistence;
    bool defaultChanged = false;

    auto saved = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<domain::ClubEventProfile> {
            auto actor =
                authorizeActor(m_environment, actorId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            // The actor's organisation is known only after authorisation, so it is filled in here.
            // An update keeps the requested id, as it must find the stored template.
            if (owner == Owner::ActorsOrganisation) {
                profile.organisationId = actor->organisationId;
                if (kind == WriteKind::Create) {
                    auto id = m_environment.newId();
                    if (!id)
                        return id.error();
                    profile.id = std::move(id).value();
                }
            }
            // Has an effect only for Owner::AsGiven; the other case has just copied the same
            // value.
            if (profile.organisationId != actor->organisationId) {
                return Error::of(ErrorCode::UNAUTHORIZED,
                                 "The User cannot manage this Organisation's profiles.");
            }
            // Looked up for both kinds: create needs it absent, update needs it present, and the
            // default comparison at the end needs its old mark.
            auto stored = store.clubEventProfiles.findById(profile.id, tx);
            if (!stored)
                return stored.error();
            if (kind == WriteKind::Create && stored->has_value())
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "Club Event Profile already exists.");
            // The check above looked at the organisation the request names; this one looks at the
            // stored row. A request that names the actor's own organisation but carries the id of
            // another one's template stops here.
            if (kind == WriteKind::Update
                && (!stored->has_value() || (*stored)->organisationId != actor->organisationId))
                return Error::of(ErrorCode::NOT_FOUND, "Club Event Profile was not found.");

            auto valid = domain::validateClubEventProfile(profile);
            if (!valid)
                return valid.error();
            if (auto courts = requireActiveCourts(m_environment, *valid, tx); !courts)
                return courts.error();
            // The other marks go first, so that saving this template does not put a second default
            // beside an existing one. A template saved without the mark leaves the others alone,
            // so an organisation can end up with no default.
            if (valid->isDefault) {
                if (auto cleared = clearOtherDefaults(m_environment, *valid, tx); !cleared)
                    return cleared.error();
            }
            if (auto written = store.clubEventProfiles.save(*valid, tx); !written)
                return written.error();
            // Compares this template's mark before and after. A change from false to true or from
            // true to false counts; a new unmarked template compares false with false and gives no
            // change. Templates that lost their mark in clearOtherDefaults are not reported.
            const bool wasDefault = stored->has_value() && (*stored)->isDefault;
            defaultChanged = wasDefault != valid->isDefault;
            return std::move(valid).value();
        },
        operation);

    const std::int64_t durationMs = m_environment.elapsedSince(startedAt);
    // The records come after the transaction has ended, so that profile.created or profile.updated
    // is not logged for a write that failed.
    if (!saved) {
        administration::logRecord(m_environment,
                                  administration::failureLevel(saved.error()),
                                  "profile",
                                  "profile.write_failed",
                                  operation,
                                  {{"profileId", profile.id},
                                   {"actorUserId", actorId},
                                   {"reasonCode", reasonCodeOf(saved.error())},
                                   {"durationMs", durationMs}});
        return saved;
    }
    administration::logRecord(m_environment,
                              diagnostics::LogLevel::INFO,
                              "profile",
                              kind == WriteKind::Create ? "profile.created" : "profile.updated",
                              operation,
                              {{"profileId", saved->id},
                               {"actorUserId", actorId},
                               {"isDefault", saved->isDefault},
                               {"durationMs", durationMs}});
    if (defaultChanged) {
        administration::logRecord(m_environment,
                                  diagnostics::LogLevel::INFO,
                                  "profile",
                                  "profile.default_changed",
                                  operation,
                                  {{"profileId", saved->id}, {"actorUserId", actorId}});
    }
    return saved;
}

} // namespace qv::services
