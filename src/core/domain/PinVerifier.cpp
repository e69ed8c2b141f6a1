/*
 * Checks a PIN verifier field by field and stops at the first broken rule, leaving the parameter
 * object to its own check at the end. On success the caller gets an unchanged copy.
 */
#include "PinVerifier.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"

#include <cmath>

namespace qv::domain {

bool arePinParametersValid(const Json& parameters)
{
    if (!parameters.is_object())
        return false;
    // An empty object passes, while a boolean, null, array or nested object as a value fails.
    for (const auto& item : parameters.items()) {
        const Json& value = item.value();
        // Only floating-point values can be NaN or infinite, so integers skip the finiteness test.
        const bool finiteNumber =
            value.is_number() && (!value.is_number_float() || std::isfinite(value.get<double>()));
        if (!value.is_string() && !finiteNumber)
            return false;
    }
    return true;
}

Result<PinVerifier> validatePinVerifier(const PinVerifier& verifier)
{
    if (auto user = requireId(IdentifierKind::User, verifier.userId); !user)
        return user.error();
    if (isBlank(verifier.hash))
        return ruleError("PIN hash must not be blank.");
    if (isBlank(verifier.salt))
        return ruleError("PIN salt must not be blank.");
    if (isBlank(verifier.algorithm))
        return ruleError("PIN algorithm must not be blank.");
    // Zero is refused, and isSafeInteger also bounds the version from above.
    if (verifier.version <= 0 || !isSafeInteger(verifier.version))
        return ruleError("PIN verifier version must be a positive integer.");
    if (!arePinParametersValid(verifier.parameters))
        return ruleError("PIN verifier parameters must contain strings or finite numbers.");
    return verifier;
}

} // namespace qv::domain
