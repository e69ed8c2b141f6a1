#pragma once

#include "domain/RuntimeCheckpoint.h"
#include "foundation/Json.h"
#include "foundation/Result.h"
#include "runtime/EventControlCheck.h"
#include "runtime/EventState.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What the steps of a timed night's progression share: their status words, what the night's
// configuration asks of them, the clock as their decision records show it, and the re-read that
// makes a step do nothing when the night moved on while it was being decided.
namespace qv::runtime::steps {

inline constexpr const char* kProposalEditing = "PROPOSAL_EDITING";
inline constexpr const char* kVerified = "COMPLETENESS_VERIFIED";
inline constexpr const char* kAlreadyChecked = "ALREADY_CHECKED";

bool autoPickOn(const EventState& state);
// A club night prepares and checks its next round itself.
bool checksCutoff(const EventState& state);
bool pickComplete(const domain::RuntimeCheckpoint& runtime);
bool preparingPhase(domain::RuntimePhase phase);

// What the decision records say about the clock, and with the decision taken.
Json clockContext(const EventState& state, domain::Instant now);
Json decisionContext(const EventState& state, domain::Instant now, const char* decision);

// The clock of a night and the event's revision, as a step re-reads them in its transaction.
struct StoredClock
{
    domain::RuntimeCheckpoint runtime;
    std::int64_t revision = 0;
};

// Re-reads the clock and the revision inside `transaction` and gives them back only when
// nothing changed under the step: the window still controls the night, no proposal editing is
// open, the revision is still `expectedRevision` and `unchanged` accepts the clock as the one
// the step was decided on. Nothing otherwise, and the step then does nothing.
Result<std::optional<StoredClock>>
rereadUnchanged(const services::ServiceEnvironment& environment,
                const EventControlCheck& control,
                const std::string& eventId,
                std::int64_t expectedRevision,
                const persistence::Transaction& transaction,
                const std::function<bool(const domain::RuntimeCheckpoint&)>& unchanged);

} // namespace qv::runtime::steps
