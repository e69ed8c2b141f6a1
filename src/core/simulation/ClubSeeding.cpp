/*
 * Fills an empty application with what a night needs: first-run setup creates the organisation and
 * its Admin, then that Admin's id signs the creation of courts, players and an event profile
 * covering every court. Each step uses ids from earlier ones, so the order is fixed and the first
 * error ends the seeding. The collected ids stay in the run's members, where the arrival plan and
 * both kinds of night pick them up.
 */
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "services/auth/UserManagement.h"
#include "simulation/NightRun.h"

#include <algorithm>
#include <cmath>

// The club a simulated night is played in.
namespace qv::simulation {

Result<void> NightRun::seedClub()
{
    services::SetupInput setup;
    setup.name = "Simulated Club";
    setup.defaultEventFeeMinor = 800;
    setup.admin.firstName = "Sim";
    setup.admin.lastName = "Admin";
    setup.admin.email = "sim.admin@example.org";
    setup.admin.pin = "2468";
    auto organisation = m_app->firstRunSetup().setup(setup);
    if (!organisation)
        return organisation.error();
    auto users = m_app->userManagement().listUsers(organisation->id);
    if (!users)
        return users.error();
    if (users->empty())
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "The simulated Admin was not found.");
    m_actor = users->front().id;

    services::CourtAdministration courts(env());
    for (int n = 1; n <= m_options.courts; ++n) {
        // Gives each court its own clock reading, so no two are created at the same instant.
        m_clock.advanceMs(1);
        auto court = courts.createCourt(m_actor, {"Court " + std::to_string(n)});
        if (!court)
            return court.error();
        m_courtIds.push_back(court->id);
    }
    services::PlayerAdministration players(env());
    std::normal_distribution<double> skill(5.5, 2.0);
    for (int n = 1; n <= m_options.players; ++n) {
        // Rounds first and clamps second: a draw of 12.3 becomes 12 and then 10.
        const auto level = std::clamp<std::int64_t>(std::llround(skill(m_draws)), 1, 10);
        const auto gender = n % 2 == 0 ? domain::Gender::FEMALE : domain::Gender::MALE;
        auto player =
            players.createPlayer(m_actor, {"Player", "No. " + std::to_string(n), level, gender});
        if (!player)
            return player.error();
        m_playerIds.push_back(player->id);
    }
    auto id = env().newId();
    if (!id)
        return id.error();
    domain::ClubEventProfile profile;
    profile.id = *id;
    profile.organisationId = organisation->id;
    profile.name = "Simulated night";
    profile.isDefault = true;
    profile.defaultCourtIds = m_courtIds;
    profile.defaultFeeMinor = 800;
    auto stored = services::ClubEventProfileAdministration(env()).create(m_actor, profile);
    if (!stored)
        return stored.error();
    m_profileId = stored->id;
    // The court loop moved the clock on, by 4 ms for four courts; the night has to begin exactly
    // at kNightStart.
    m_clock.setNowMs(kNightStart);
    return success();
}

} // namespace qv::simulation
