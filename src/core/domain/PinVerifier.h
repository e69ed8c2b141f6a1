#pragma once

#include "domain/DomainRule.h"
#include "foundation/Json.h"

#include <cstdint>
#include <string>

namespace qv::domain {

// What is kept of a user's PIN: a derived key and its salt (both Base64), the algorithm with
// its parameters, and the verifier's version. It lives in the user's row but is read and
// written only by the PIN store, never with the user's details.
struct PinVerifier
{
    std::string userId;
    std::string hash;
    std::string salt;
    std::string algorithm;
    // Text or finite-number values only, for example {"hash":"SHA-256","iterations":600000}.
    Json parameters = Json::object();
    std::int64_t version = 1;

    friend bool operator==(const PinVerifier&, const PinVerifier&) = default;
};

// Whether every parameter value is text or a finite number.
bool arePinParametersValid(const Json& parameters);

// The verifier as the PIN store accepts it, checked in this order: "User id must not be
// blank.", "PIN hash must not be blank.", "PIN salt must not be blank.", "PIN algorithm must
// not be blank.", "PIN verifier version must be a positive integer.", "PIN verifier parameters
// must contain strings or finite numbers.".
Result<PinVerifier> validatePinVerifier(const PinVerifier& verifier);

} // namespace qv::domain
