#pragma once

#include "foundation/Json.h"
#include "foundation/JsonInput.h"
#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"

namespace qv::matching {

// The matching snapshot, the round selection and the validation policy as JSON, with the
// field names they carry everywhere (worker messages, quorvel-cli). Reading checks the shape
// only (types, required members, known names) and refuses anything else as INVALID_ARGUMENT
// naming the member; whether the records fit together is snapshot validation's job. Unknown
// members are ignored, absent and null optional members are the same. A number where a whole
// number belongs reads as an invalid value when it is not one (an instant of 1.5 reads as -1),
// so that validation refuses it in its own words.
Result<MatchingSnapshot> readMatchingSnapshot(const JsonInput& input);
Result<RoundSelection> readRoundSelection(const JsonInput& input);
Result<ValidationPolicy> readValidationPolicy(const JsonInput& input);

Json toJson(const MatchingSnapshot& snapshot);
Json toJson(const RoundSelection& selection);
Json toJson(const ValidationPolicy& policy);

} // namespace qv::matching
