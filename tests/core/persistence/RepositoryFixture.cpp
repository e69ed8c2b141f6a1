/*
 * Builds the sample records and starting contents that the repository tests share. timedNight()
 * and player() only fill in values and store nothing; seedClub() saves such values through the
 * repositories in one transaction. It stops at the first save that fails and hands that error to
 * write(), which then fails the test.
 */
#include "RepositoryFixture.h"

namespace qv::persistence::test {

domain::Event RepositoryTest::timedNight(const std::string& id)
{
    domain::Event event;
    event.id = id;
    event.name = "Tuesday Club Night";
    event.mode = domain::EventMode::TIMER_BASED;
    event.format = domain::EventFormat::DOUBLES;
    event.status = domain::EventStatus::RUNNING;
    event.configuration = domain::EventConfiguration::timerBased({720, 120, 60, true, true});
    event.feeMinor = 800;
    event.createdAt = 1'709'999'000'000;
    event.startedAt = 1'709'999'100'000;
    return event;
}

domain::Player RepositoryTest::player(const std::string& id, int skillLevel)
{
    domain::Player player;
    player.id = id;
    player.firstName = "First " + id;
    player.lastName = "Last";
    player.skillLevel = skillLevel;
    player.gender = domain::Gender::FEMALE;
    return player;
}

void RepositoryTest::seedClub()
{
    write([&](const Transaction& tx) -> Result<void> {
        domain::Organisation organisation;
        organisation.id = "org-1";
        organisation.name = "Riverside Badminton";
        organisation.createdAt = 1'700'000'000'000;
        if (auto saved = persistence.organisations.save(organisation, tx); !saved)
            return saved;
        for (const char* id : {"c-1", "c-2", "c-3"}) {
            // The clock moves 1 ms before each court and player, so no two of them are saved at
            // the same instant. From a start of 1'710'000'000'000, c-1 is saved at 1 ms, c-3 at 3
            // ms and p-8 at 11 ms past it.
            clock.advanceMs(1);
            if (auto saved =
                    persistence.courts.save({id, std::string("Court ") + id, true, {}, {}}, tx);
                !saved)
                return saved;
        }
        for (int i = 1; i <= 8; ++i) {
            clock.advanceMs(1);
            if (auto saved = persistence.players.save(player("p-" + std::to_string(i), i), tx);
                !saved)
                return saved;
        }
        if (auto saved = persistence.events.save(timedNight("e-1"), tx); !saved)
            return saved;
        // The links name both e-1 and the courts, so they are saved after them.
        for (const char* id : {"c-1", "c-2", "c-3"}) {
            if (auto saved = persistence.eventCourts.save({"e-1", id, true}, tx); !saved)
                return saved;
        }
        return success();
    });
}

} // namespace qv::persistence::test
