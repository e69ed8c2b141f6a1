#pragma once

#include "domain/EnumText.h"
#include "foundation/Json.h"
#include "runtime/EventState.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/recovery/RecoveryAssessment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the continuation panel shows of a night (Now, Next) and the one step it suggests. A pure
// function of the event state and the present instant.
namespace qv::runtime {

enum class AutomaticStart
{
    // Not a timed night, or automatic start is switched off.
    CONFIGURED_OFF,
    // The operator holds the automatic start, or the night is paused.
    PAUSED,
    ENABLED
};

enum class ContinuationPlay
{
    ENDED,
    READY,
    PAUSED,
    PLAYING,
    CHANGEOVER,
    UNRESOLVED
};

enum class ContinuationAssignments
{
    NOT_DUE,
    MISSING,
    NEEDS_CORRECTION,
    READY,
    EDITING
};

enum class ContinuationStep
{
    NONE,
    INSPECT_RECORDS,
    CONFIRM_FINISHED,
    CONFIRM_NOT_STARTED,
    RESUME,
    REVIEW_ASSIGNMENTS,
    PREPARE_ASSIGNMENTS,
    START_MANUALLY
};

struct ContinuationAssessment
{
    // The runtime's round number; 0 without a runtime.
    std::int64_t roundNumber = 0;
    AutomaticStart automaticStart = AutomaticStart::CONFIGURED_OFF;
    ContinuationPlay play = ContinuationPlay::UNRESOLVED;
    ContinuationAssignments assignments = ContinuationAssignments::NOT_DUE;
    ContinuationStep step = ContinuationStep::NONE;
    // The blockers of the records, sometimes with an added code; may hold a stored block text.
    std::vector<std::string> reasonCodes;
    std::optional<domain::Instant> nextStartAt;

    friend bool operator==(const ContinuationAssessment&, const ContinuationAssessment&) = default;
};

// Assesses the night at `now`. The panel asks with OPERATOR while the runtime holds and LIVE
// otherwise; the continuation command always asks with OPERATOR.
ContinuationAssessment
assessContinuation(const EventState& state, domain::Instant now, DeadlineAssessment mode);

// The same, reusing the records' assessment of `state` at `now` in `mode`.
ContinuationAssessment continuationFrom(const EventState& state, const RecoveryAssessment& records);

// The ordinary start of a night (READY runtime at round 0 without games, waiting for its first
// assignments): shown as ready, never as a problem.
bool isFirstRoundState(const EventState& state, const ContinuationAssessment& assessment);

// Whether the operator should be told (attention): a running timed night whose step is neither
// NONE nor START_MANUALLY, outside the first-round state.
bool needsAttention(const EventState& state, const ContinuationAssessment& assessment);

} // namespace qv::runtime

namespace qv::domain {

template <>
struct EnumNames<runtime::AutomaticStart>
{
    static constexpr std::array values{
        std::pair{runtime::AutomaticStart::CONFIGURED_OFF, std::string_view{"CONFIGURED_OFF"}},
        std::pair{runtime::AutomaticStart::PAUSED, std::string_view{"PAUSED"}},
        std::pair{runtime::AutomaticStart::ENABLED, std::string_view{"ENABLED"}},
    };
};

template <>
struct EnumNames<runtime::ContinuationPlay>
{
    static constexpr std::array values{
        std::pair{runtime::ContinuationPlay::ENDED, std::string_view{"ENDED"}},
        std::pair{runtime::ContinuationPlay::READY, std::string_view{"READY"}},
        std::pair{runtime::ContinuationPlay::PAUSED, std::string_view{"PAUSED"}},
        std::pair{runtime::ContinuationPlay::PLAYING, std::string_view{"PLAYING"}},
        std::pair{runtime::ContinuationPlay::CHANGEOVER, std::string_view{"CHANGEOVER"}},
        std::pair{runtime::ContinuationPlay::UNRESOLVED, std::string_view{"UNRESOLVED"}},
    };
};

template <>
struct EnumNames<runtime::ContinuationAssignments>
{
    static constexpr std::array values{
        std::pair{runtime::ContinuationAssignments::NOT_DUE, std::string_view{"NOT_DUE"}},
        std::pair{runtime::ContinuationAssignments::MISSING, std::string_view{"MISSING"}},
        std::pair{runtime::ContinuationAssignments::NEEDS_CORRECTION,
                  std::string_view{"NEEDS_CORRECTION"}},
        std::pair{runtime::ContinuationAssignments::READY, std::string_view{"READY"}},
        std::pair{runtime::ContinuationAssignments::EDITING, std::string_view{"EDITING"}},
    };
};

template <>
struct EnumNames<runtime::ContinuationStep>
{
    static constexpr std::array values{
        std::pair{runtime::ContinuationStep::NONE, std::string_view{"NONE"}},
        std::pair{runtime::ContinuationStep::INSPECT_RECORDS, std::string_view{"INSPECT_RECORDS"}},
        std::pair{runtime::ContinuationStep::CONFIRM_FINISHED,
                  std::string_view{"CONFIRM_FINISHED"}},
        std::pair{runtime::ContinuationStep::CONFIRM_NOT_STARTED,
                  std::string_view{"CONFIRM_NOT_STARTED"}},
        std::pair{runtime::ContinuationStep::RESUME, std::string_view{"RESUME"}},
        std::pair{runtime::ContinuationStep::REVIEW_ASSIGNMENTS,
                  std::string_view{"REVIEW_ASSIGNMENTS"}},
        std::pair{runtime::ContinuationStep::PREPARE_ASSIGNMENTS,
                  std::string_view{"PREPARE_ASSIGNMENTS"}},
        std::pair{runtime::ContinuationStep::START_MANUALLY, std::string_view{"START_MANUALLY"}},
    };
};

} // namespace qv::domain

namespace qv::runtime {

// The assessment as a JSON object with its field names (for failure details and the log).
Json continuationAssessmentToJson(const ContinuationAssessment& assessment);

} // namespace qv::runtime
