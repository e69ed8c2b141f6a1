#pragma once

#include "domain/ClubEventProfile.h"
#include "domain/EnumText.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

enum class DefaultProfileOutcome
{
    SELECTED,
    AMBIGUOUS,
    NONE
};

// Which template Home pre-selects: SELECTED with it, or AMBIGUOUS / NONE when the operator
// must choose.
struct DefaultProfileResolution
{
    DefaultProfileOutcome outcome = DefaultProfileOutcome::NONE;
    std::optional<domain::ClubEventProfile> profile;
    // The numbers the choice was made from: active templates, and those marked default.
    std::size_t activeCount = 0;
    std::size_t defaultCount = 0;

    friend bool operator==(const DefaultProfileResolution&,
                           const DefaultProfileResolution&) = default;
};

// The choice over an organisation's active templates (ordered by name, then id): exactly one
// marked default selects it; more than one marked default, or several active and none marked,
// is ambiguous; a single active template is selected; no active template gives NONE.
DefaultProfileResolution
resolveDefaultProfile(std::span<const domain::ClubEventProfile> activeProfiles);

// The template the editor starts a new one from: 12 minutes of play, 2 minutes changeover,
// the next round prepared 2 minutes and locked 30 seconds before the end, automatic start on,
// no courts, no fee, active, and the default when it is the organisation's first template.
domain::ClubEventProfile
newClubEventProfileDraft(std::string id, std::string organisationId, bool firstTemplate);

// Event templates (club event profiles) of the acting user's organisation. Reading needs an
// active user holding OPERATE_EVENT; writing needs MANAGE_ORGANISATION. Every write runs in one
// transaction and keeps at most one default template per organisation.
class ClubEventProfileAdministration
{
public:
    explicit ClubEventProfileAdministration(const ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // All templates of the actor's organisation, by name, then id. A missing, inactive or
    // unauthorised actor is refused with its code and the message "An active User is required
    // to read Club Event Profiles.".
    [[nodiscard]] Result<std::vector<domain::ClubEventProfile>>
    list(std::string_view actorUserId) const;
    // The default resolution over the actor's organisation (same refusals as list); logged as
    // profile.default_resolved.
    [[nodiscard]] Result<DefaultProfileResolution>
    resolveDefault(std::string_view actorUserId) const;

    // Stores a new template. Refusals, in order: the actor's checks with MANAGE_ORGANISATION;
    // UNAUTHORIZED "The User cannot manage this Organisation's profiles." when the template
    // names another organisation; INVALID_RUNTIME_STATE "Club Event Profile already exists.";
    // the template rules (INVALID_RUNTIME_STATE with the rule's message); INVALID_RUNTIME_STATE
    // "Default Court {courtId} is missing or inactive.". Saving a default template takes the
    // mark from the organisation's previous default.
    [[nodiscard]] Result<domain::ClubEventProfile>
    create(std::string_view actorUserId, const domain::ClubEventProfile& profile) const;
    // Replaces a stored template, with the same checks; NOT_FOUND "Club Event Profile was not
    // found." in place of the existence check, also for a template of another organisation.
    [[nodiscard]] Result<domain::ClubEventProfile>
    update(std::string_view actorUserId, const domain::ClubEventProfile& profile) const;

    // The editor's forms: like create and update, but the template belongs to the actor's own
    // organisation whatever it names, and a created one gets a new id, both decided in the
    // write's transaction.
    [[nodiscard]] Result<domain::ClubEventProfile>
    createForActor(std::string_view actorUserId, const domain::ClubEventProfile& profile) const;
    [[nodiscard]] Result<domain::ClubEventProfile>
    updateForActor(std::string_view actorUserId, const domain::ClubEventProfile& profile) const;

private:
    enum class WriteKind
    {
        Create,
        Update
    };
    // Whose organisation a written template belongs to.
    enum class Owner
    {
        AsGiven,
        ActorsOrganisation
    };
    template <typename Read>
    auto readAsActor(std::string_view actorUserId,
                     const diagnostics::OperationContext& operation,
                     Read&& read) const;
    Result<domain::ClubEventProfile> write(WriteKind kind,
                                           Owner owner,
                                           std::string_view actorUserId,
                                           const domain::ClubEventProfile& profile) const;

    const ServiceEnvironment& m_environment;
};

} // namespace qv::services

namespace qv::domain {

template <>
struct EnumNames<services::DefaultProfileOutcome>
{
    static constexpr std::array values{
        std::pair{services::DefaultProfileOutcome::SELECTED, std::string_view{"SELECTED"}},
        std::pair{services::DefaultProfileOutcome::AMBIGUOUS, std::string_view{"AMBIGUOUS"}},
        std::pair{services::DefaultProfileOutcome::NONE, std::string_view{"NONE"}},
    };
};

} // namespace qv::domain
