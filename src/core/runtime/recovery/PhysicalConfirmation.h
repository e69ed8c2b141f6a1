#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/EnumText.h"
#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventState.h"
#include "runtime/recovery/RecoveryAssessment.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <vector>

namespace qv::runtime {

// What the operator saw on court when a deadline passed without the timer acting on it.
enum class Confirmation
{
    ROUND_FINISHED,
    NEXT_ROUND_NOT_STARTED
};

} // namespace qv::runtime

namespace qv::domain {

template <>
struct EnumNames<runtime::Confirmation>
{
    static constexpr std::array values{
        std::pair{runtime::Confirmation::ROUND_FINISHED, std::string_view{"ROUND_FINISHED"}},
        std::pair{runtime::Confirmation::NEXT_ROUND_NOT_STARTED,
                  std::string_view{"NEXT_ROUND_NOT_STARTED"}},
    };
};

} // namespace qv::domain

namespace qv::runtime {

// The recovery action that carries a confirmation.
RecoveryAction confirmationAction(Confirmation confirmation);

struct ConfirmedRuntime
{
    // The runtime to store: CHANGEOVER, the automatic start held, a fresh changeover from now.
    domain::RuntimeCheckpoint runtime;
    std::int64_t finishedGames = 0;
    std::vector<AppliedDisposition> applied;
};

// Applies what the operator confirmed to a repaired runtime, inside the caller's transaction.
// ROUND_FINISHED finishes the playing games at the saved end of play (never at now: the round
// ended on court when it was due) and applies their players' deferred dispositions at that
// instant. Both give a fresh changeover from now with the automatic start held, so nothing
// starts until the operator has seen the night again.
//
// Failures: RECOVERY_REQUIRED "This physical confirmation is unavailable." (reasonCode: why the
// matching action is unavailable), INVALID_RUNTIME_STATE "A timer Event is required.".
class PhysicalConfirmation
{
public:
    explicit PhysicalConfirmation(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // `assessment` is the assessment of `state` at `now`; with `keepApproval` a completeness that
    // approves the current pending proposal for the current key survives (continuation does
    // that; the drawer's confirmation actions do not). The caller stores the runtime.
    Result<ConfirmedRuntime> apply(const EventState& state,
                                   const RecoveryAssessment& assessment,
                                   const domain::RuntimeCheckpoint& repaired,
                                   Confirmation confirmation,
                                   domain::Instant now,
                                   bool keepApproval,
                                   const persistence::Transaction& transaction) const;

private:
    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
