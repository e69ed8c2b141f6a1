#pragma once

#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"
#include "runtime/EventState.h"
#include "runtime/editing/ProposalEditing.h"

#include <functional>
#include <string>
#include <string_view>

// How the proposal facade turns the open event into editing requests, so that the board and
// any other caller fill them the same way.
namespace qv::runtime {

// The facade's refusals (all NOT_EVENT_CONTROLLER) when it cannot build a request.
inline constexpr std::string_view kEditingEntryUnavailable =
    "Proposal editing entry is unavailable or already pending.";
inline constexpr std::string_view kEditingNeedsProposal =
    "Sign in and generate an upcoming proposal before editing.";
inline constexpr std::string_view kApprovalNeedsSession = "Enter proposal editing before approval.";
inline constexpr std::string_view kRebuildNeedsSession =
    "Enter proposal editing before rebuilding.";
inline constexpr std::string_view kNoStartChoice = "No saved start choice is available.";

// The common fields from the open event: the actor, the pending proposal's key, the event id
// and revision, and the caller's control. Refused with kEditingNeedsProposal without an actor or
// a pending proposal.
Result<ProposalEditingRequest> editingRequestFor(const EventState& state,
                                                 std::string actorUserId,
                                                 ControlMode controllerMode,
                                                 std::function<bool()> controllerStillActive);

// The same, inside the runtime's current session: refused with `missingSession` (for instance
// kApprovalNeedsSession) when no session is open.
Result<EditingSessionRequest> sessionRequestFor(const EventState& state,
                                                std::string actorUserId,
                                                ControlMode controllerMode,
                                                std::function<bool()> controllerStillActive,
                                                std::string_view missingSession);

// Whether approving now asks for a start choice: the night is neither READY nor PAUSED and the
// next round is due (now at or after nextRoundStartsAt).
bool isApprovalLate(const domain::RuntimeCheckpoint& runtime, domain::Instant now);

// A session is open and awaits the operator's start choice.
bool awaitsStartChoice(const domain::RuntimeCheckpoint& runtime);

} // namespace qv::runtime
