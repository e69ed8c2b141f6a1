#pragma once

#include "domain/RuntimeCheckpoint.h"
#include "runtime/EventState.h"
#include "runtime/recovery/ContinuationAssessment.h"
#include "runtime/recovery/EventContinuation.h"
#include "runtime/recovery/PhysicalConfirmation.h"
#include "runtime/recovery/RecoveryAssessment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The operator-facing texts of continuation and recovery, shared by the screens and the
// command line so that both tell the operator the same thing. Plain functions of the assessment,
// the event and the present instant; times are formatted by the caller's formatter.
namespace qv::runtime {

using TimeFormatter = std::function<std::string(domain::Instant)>;

// What the continuation panel shows texts about.
struct ContinuationView
{
    // The open event; without it the texts that need the records fall back to general ones.
    const EventState* state = nullptr;
    ContinuationAssessment assessment;
    domain::Instant now = 0;
    // Formats an instant for the operator; without one, the instant's milliseconds are shown.
    TimeFormatter formatTime;
    // After "I'm not sure" / "It started": automation stays stopped until records are checked.
    bool detailsMode = false;
};

// max(0, ceiling((at - now) / 1000)).
std::int64_t secondsUntil(domain::Instant at, domain::Instant now);

// The night is at its first start (see isFirstRoundState).
bool isFirstStart(const ContinuationView& view);

// "Now: " line, without the prefix ("Round 3 ends in 42 seconds.").
std::string continuationNowText(const ContinuationView& view);
// "Next: " line, without the prefix ("Round 4 assignments are ready.").
std::string continuationNextText(const ContinuationView& view);
// The guidance under the lines, and whether it is a warning (else information).
std::string continuationGuidanceText(const ContinuationView& view);
bool isGuidanceWarning(const ContinuationView& view);

// Why the records need inspection, by the first reason present.
std::string inspectionText(const std::vector<std::string>& reasonCodes);
// What is wrong with the next assignments. With the event, unavailable players and courts are
// named; without it (a result's assessment) only the general texts apply.
std::string assignmentText(const ContinuationAssessment& assessment, const EventState* state);
// The text of a continuation result ("Round 4 starts in 60 seconds.").
std::string continuationResultText(ContinuationStatus status,
                                   const ContinuationAssessment& assessment,
                                   domain::Instant now);
// Whether a result is shown as a warning (the NEEDS_ statuses), else as success or information.
bool isResultWarning(ContinuationStatus status);

// A reason is a code (capital letter, then capitals, digits and underscores); anything else is a
// free-text preparation block that is quoted, never explained.
bool isReasonCode(std::string_view reason);
// The explanation of a reason code, when it has one.
std::optional<std::string_view> reasonExplanation(std::string_view code);
// "CODE — explanation", or the code alone when it has no explanation.
std::string reasonWithExplanation(std::string_view code);

// The recovery actions in the order the drawer lists them.
const std::vector<RecoveryAction>& recoveryActionsInDisplayOrder();
std::string_view recoveryActionLabel(RecoveryAction action);
std::string_view recoveryActionEffect(RecoveryAction action);
bool recoveryActionNeedsConfirmation(RecoveryAction action);

// The confirmation dialog: its question, its explanation (with the changeover in seconds and
// how the automatic start is configured) and its confirm button.
std::string confirmationQuestion(Confirmation confirmation, std::int64_t roundNumber);
std::string confirmationExplanation(Confirmation confirmation,
                                    std::int64_t changeoverSeconds,
                                    AutomaticStart automaticStart);
std::string confirmationButtonLabel(Confirmation confirmation, std::int64_t changeoverSeconds);

} // namespace qv::runtime
