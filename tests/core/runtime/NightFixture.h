#pragma once

#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventReader.h"
#include "runtime/StartClubEvent.h"
#include "support/ServiceTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// A club ready for a night: owner organisation org-1 (default fee $7.50), the admin "admin" and
// the operator "op", courts c-1 to c-3, players p-1 to p-8 and the template "profile-1" (12
// minute rounds, 2 minute changeover, next round prepared 2 minutes and locked 1 minute before
// the end, courts c-1 and c-2, fee $8.00). Rounds are started and completed here the way the
// round services store them, so the commands under test meet a night with players on court.
class NightTest : public ::testing::Test
{
protected:
    NightTest();

    // Starts a night from profile-1 as the operator; fails the test when it does not start.
    runtime::StartedClubEvent startNight(const runtime::ClubEventOverrides& overrides = {});
    std::int64_t revision(const std::string& eventId);
    runtime::EventState state(const std::string& eventId);
    std::vector<domain::AttendanceHistoryEntry> history(const std::string& eventId);

    // Starts the next round with these doubles games (four player ids each, on c-1, c-2, ...),
    // PLAYING from now, and the clock's round schedule; answers the new revision.
    std::int64_t startRound(const std::string& eventId,
                            const std::vector<std::vector<std::string>>& games);
    // Finishes every playing game at the end of play, applies the players' dispositions and
    // moves the clock to its changeover; answers what was applied.
    std::vector<runtime::AppliedDisposition> completeRound(const std::string& eventId);
    // A prepared next round of p-5 to p-8 on c-1, stored against the current revision.
    void storeNextRoundProposal(const std::string& eventId);

    void savePlayer(const std::string& id, int skillLevel = 5);
    void saveCourt(const std::string& id, bool active = true);
    void setOrganisationFee(std::optional<std::int64_t> feeMinor);

    ServiceTestEnvironment env;
    services::ServiceEnvironment& services = env.environment;
    domain::ClubEventProfile profile;
};

// The error of a failed Result; fails the test when it succeeded.
template <typename T>
Error failureOf(const Result<T>& result)
{
    EXPECT_FALSE(result.ok()) << "the command succeeded";
    return result ? Error{} : result.error();
}

} // namespace qv::test
