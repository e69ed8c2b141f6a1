/*
 * Builds the club a simulated night needs, or completes one that is partly there.
 * seedSimulatedClub lists what is stored, recognises courts and players by the number in their
 * names, creates the missing numbers through the administration services, and returns the ids in
 * number order with the template's id. The first error ends the seeding, and what was created
 * before it stays stored for the next call to find.
 */
#include "commands/SimulatedClub.h"

#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace qv::cli {
namespace {

constexpr const char* kProfileName = "Simulated night";

// The number a seeded name ends in ("Court 3", "No. 12"), or 0.
int numberIn(const std::string& name, const std::string& prefix)
{
    // The prefix has to stand at the very start of the name. What follows is read by stoi, which
    // throws when there is no number or one too large for int; both give 0, which the callers
    // skip.
    if (name.rfind(prefix, 0) != 0)
        return 0;
    try {
        return std::stoi(name.substr(prefix.size()));
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

services::SetupInput simulatedClubSetup()
{
    services::SetupInput setup;
    // The email set here is what findSimulatedAdmin later looks for, so the two must keep using
    // the same constant.
    setup.name = "Simulated Club";
    setup.defaultEventFeeMinor = 800;
    setup.admin = {"Sim", "Admin", kSimulatedAdminEmail, std::nullopt, {}, kSimulatedAdminPin};
    return setup;
}

Result<std::string> findSimulatedAdmin(services::UserManagement& users,
                                       const std::string& organisationId)
{
    auto listed = users.listUsers(organisationId);
    if (!listed)
        return listed.error();
    // The email alone decides the match; name and role are not compared.
    for (const auto& user : *listed)
        if (user.email == kSimulatedAdminEmail)
            return user.id;
    return Error::of(ErrorCode::INVALID_ARGUMENT,
                     "The data root holds a club this command did not set up.");
}

Result<SimulatedClub> seedSimulatedClub(const services::ServiceEnvironment& environment,
                                        const std::string& actorUserId,
                                        const std::string& organisationId,
                                        const SimulatedNightSettings& settings)
{
    auto& store = environment.persistence;
    auto courts = store.courts.list();
    if (!courts)
        return courts.error();
    // Keyed by number, so the ids come out as 1, 2, 3 whatever order the store lists them in. If
    // two courts carry the same number, the one listed last is used.
    std::map<int, std::string> courtIds;
    for (const auto& court : *courts)
        if (const int n = numberIn(court.name, "Court "); n > 0)
            courtIds[n] = court.id;
    for (int n = 1; n <= settings.courts; ++n) {
        if (courtIds.contains(n))
            continue;
        auto court = services::CourtAdministration(environment)
                         .createCourt(actorUserId, {"Court " + std::to_string(n)});
        if (!court)
            return court.error();
        courtIds[n] = court->id;
    }
    auto players = store.players.list();
    if (!players)
        return players.error();
    std::map<int, std::string> playerIds;
    for (const auto& player : *players)
        if (const int n = numberIn(player.lastName, "No. "); n > 0)
            playerIds[n] = player.id;
    std::mt19937_64 draws(settings.seed);
    // Levels centre on 5.5 with a standard deviation of 2, are rounded and then held within 1 to
    // 10: a draw of 11.3 becomes 11 and then 10, a draw of 0.2 becomes 0 and then 1.
    std::normal_distribution<double> skill(5.5, 2.0);
    for (int n = 1; n <= settings.players; ++n) {
        // Drawn for every player, created or not, so each keeps the level of the first start.
        const auto level = std::clamp<std::int64_t>(std::llround(skill(draws)), 1, 10);
        if (playerIds.contains(n))
            continue;
        const auto gender = n % 2 == 0 ? domain::Gender::FEMALE : domain::Gender::MALE;
        auto player =
            services::PlayerAdministration(environment)
                .createPlayer(actorUserId, {"Player", "No. " + std::to_string(n), level, gender});
        if (!player)
            return player.error();
        playerIds[n] = player->id;
    }

    SimulatedClub club;
    // A club may hold more courts than the settings ask for. With courts 1 to 5 stored and 3 asked
    // for, only the first three are returned; the players below are cut off the same way.
    for (const auto& [n, id] : courtIds)
        if (n <= settings.courts)
            club.courtIds.push_back(id);
    for (const auto& [n, id] : playerIds)
        if (n <= settings.players)
            club.playerIds.push_back(id);
    auto profiles = store.clubEventProfiles.listByOrganisation(organisationId);
    if (!profiles)
        return profiles.error();
    for (const auto& profile : *profiles)
        if (profile.name == kProfileName)
            club.profileId = profile.id;
    // A template that already exists is returned as stored, so its default courts are not brought
    // in line with changed settings.
    if (!club.profileId.empty())
        return club;
    auto id = environment.newId();
    if (!id)
        return id.error();
    auto profile = services::newClubEventProfileDraft(*id, organisationId, true);
    profile.name = kProfileName;
    // This needs the court ids collected above, which is why the template is created last.
    profile.defaultCourtIds = club.courtIds;
    profile.defaultFeeMinor = 800;
    auto stored =
        services::ClubEventProfileAdministration(environment).create(actorUserId, profile);
    if (!stored)
        return stored.error();
    club.profileId = stored->id;
    return club;
}

} // namespace qv::cli
