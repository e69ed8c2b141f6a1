#pragma once

#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/EventAdministration.h"
#include "services/administration/OrganisationAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "support/ServiceTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qv::test {

// Passes when `result` failed with exactly this code and message.
template <typename T>
::testing::AssertionResult
failsWith(const Result<T>& result, ErrorCode code, std::string_view message)
{
    if (result.ok())
        return ::testing::AssertionFailure()
               << "succeeded, expected " << errorCodeName(code) << " \"" << message << "\"";
    if (result.error().code != code || result.error().message != message)
        return ::testing::AssertionFailure() << "failed with " << result.error() << ", expected "
                                             << errorCodeName(code) << ": " << message;
    return ::testing::AssertionSuccess();
}

// The context a log entry keeps once the catalogue has sanitised it (null when dropped).
inline Json keptContext(const diagnostics::MemoryLogger::Entry& entry)
{
    if (!entry.record || !entry.record->context())
        return nullptr;
    return *entry.record->context();
}

// The owner organisation org-1 with an admin, an operator and an inactive admin, and every
// administration service over them.
class AdministrationTest : public ::testing::Test
{
protected:
    AdministrationTest()
    {
        env.seedOrganisation();
        env.seedUser("admin", domain::Role::ADMIN);
        env.seedUser("operator", domain::Role::OPERATOR);
        env.seedUser("retired", domain::Role::ADMIN, false);
    }

    // An active court made through the service; its id.
    std::string addCourt(const std::string& name)
    {
        auto court = courts.createCourt("admin", {name});
        EXPECT_TRUE(court.ok()) << court.error();
        return court.ok() ? court->id : std::string();
    }

    // A draft timer-based event made through the service.
    domain::Event addEvent(const std::string& name = "Tuesday Social")
    {
        services::EventInput input = services::newEventInputDraft();
        input.name = name;
        auto event = events.createEvent("admin", input);
        EXPECT_TRUE(event.ok()) << event.error();
        return event.ok() ? *event : domain::Event{};
    }

    // A second organisation with its own admin "outsider".
    void seedOtherOrganisation()
    {
        domain::Organisation other;
        other.id = "org-2";
        other.name = "Hilltop Tennis";
        other.sport = domain::Sport::TENNIS;
        other.createdAt = env.clock.nowMs();
        domain::User outsider;
        outsider.id = "outsider";
        outsider.organisationId = "org-2";
        outsider.firstName = "Olive";
        outsider.lastName = "Outsider";
        outsider.role = domain::Role::ADMIN;
        outsider.createdAt = env.clock.nowMs();
        auto done = env.persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<void> {
                if (auto saved = env.persistence.organisations.save(other, tx); !saved)
                    return saved;
                return env.persistence.users.save(outsider, tx);
            });
        ASSERT_TRUE(done.ok()) << done.error();
    }

    ServiceTestEnvironment env;
    services::OrganisationAdministration organisations{env.environment};
    services::PlayerAdministration players{env.environment};
    services::CourtAdministration courts{env.environment};
    services::ClubEventProfileAdministration templates{env.environment};
    services::EventAdministration events{env.environment};
};

} // namespace qv::test
