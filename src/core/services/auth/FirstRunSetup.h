#pragma once

#include "domain/Organisation.h"
#include "domain/Person.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"
#include "services/auth/PinHasher.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::services {

// The first Admin, created by first-run setup.
struct SetupAdmin
{
    std::string firstName;
    std::string lastName;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    std::string pin;
};

struct SetupInput
{
    std::string name;
    domain::Sport sport = domain::Sport::BADMINTON;
    // Cents; absent when no default fee is given.
    std::optional<std::int64_t> defaultEventFeeMinor;
    SetupAdmin admin;
};

// Creates the owner organisation and its first Admin on an empty installation.
class FirstRunSetup
{
public:
    FirstRunSetup(const ServiceEnvironment& environment, const PinHasher& hasher);

    // True while no owner organisation is recorded.
    Result<bool> isSetupRequired();

    // SETUP_REQUIRED "An owner Organisation must be configured." when none is recorded,
    // NOT_FOUND "The configured owner Organisation was not found." when the record names a
    // missing organisation.
    Result<domain::Organisation> getOwnerOrganisation();

    // Checked first, in this order, before anything is stored: a blank name
    // (INVALID_ORGANISATION_NAME), a PIN that is not four digits (INVALID_PIN "A PIN must
    // contain exactly four decimal digits."), a fee that is not a safe integer of at least 0
    // (INVALID_EVENT_FEE). Then one transaction refuses a second setup
    // (SETUP_ALREADY_COMPLETED) and stores the organisation, records it as the owner, and
    // stores the Admin with the PIN's verifier. Answers the organisation.
    Result<domain::Organisation> setup(const SetupInput& input);

private:
    ServiceEnvironment m_environment;
    const PinHasher& m_hasher;
};

} // namespace qv::services
