#pragma once

#include "domain/EnumText.h"
#include "foundation/Error.h"
#include "foundation/Json.h"
#include "foundation/Result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::runtime {

// Something the operator should know about a command that did commit: a second step after it
// failed, or a follow-up did not finish. A warning never turns a committed change into a
// failure, so the operator is never invited to repeat a change that was already made.
enum class WarningCode
{
    // The completion of the prepared next round after the change failed.
    FOLLOW_UP_FAILED,
    // Matching advice on a stored proposal: a rule an operator's change breaks on purpose.
    MATCHING_ADVICE,
    // A player left, but their keep-together pairing could not be ended.
    PAIRING_NOT_ENDED
};

struct CommandWarning
{
    WarningCode code = WarningCode::FOLLOW_UP_FAILED;
    // Shown to the operator as it is.
    std::string message;
    // The code of the failure behind the warning, and the ids it concerns.
    Json details = Json::object();

    friend bool operator==(const CommandWarning&, const CommandWarning&) = default;
};

// What most commands on an event are asked with: who acts, on which event, and the revision of
// the event the caller's view was read at.
struct EventRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
};

// What every successful command of a night answers besides its own value: the event revision
// after the command (unchanged when the command changed nothing) and its warnings.
struct CommandOutcome
{
    std::int64_t revision = 0;
    // False when the command found nothing to change and left the revision alone.
    bool changed = true;
    std::vector<CommandWarning> warnings;
};

// Why the prepared next round is completed again after a board command.
enum class FollowUpTrigger
{
    CHECK_IN,
    PLAYER_DISPOSITION_CHANGE,
    PAIRING_CHANGE,
    SETTINGS_CHANGE
};

} // namespace qv::runtime

namespace qv::domain {

template <>
struct EnumNames<runtime::WarningCode>
{
    static constexpr std::array values{
        std::pair{runtime::WarningCode::FOLLOW_UP_FAILED, std::string_view{"FOLLOW_UP_FAILED"}},
        std::pair{runtime::WarningCode::MATCHING_ADVICE, std::string_view{"MATCHING_ADVICE"}},
        std::pair{runtime::WarningCode::PAIRING_NOT_ENDED, std::string_view{"PAIRING_NOT_ENDED"}},
    };
};

template <>
struct EnumNames<runtime::FollowUpTrigger>
{
    static constexpr std::array values{
        std::pair{runtime::FollowUpTrigger::CHECK_IN, std::string_view{"CHECK_IN"}},
        std::pair{runtime::FollowUpTrigger::PLAYER_DISPOSITION_CHANGE,
                  std::string_view{"PLAYER_DISPOSITION_CHANGE"}},
        std::pair{runtime::FollowUpTrigger::PAIRING_CHANGE, std::string_view{"PAIRING_CHANGE"}},
        std::pair{runtime::FollowUpTrigger::SETTINGS_CHANGE, std::string_view{"SETTINGS_CHANGE"}},
    };
};

} // namespace qv::domain

namespace qv::runtime {

struct FollowUpRequest
{
    std::string actorUserId;
    std::string eventId;
    // The revision the committed command left the event at.
    std::int64_t revision = 0;
    FollowUpTrigger trigger = FollowUpTrigger::CHECK_IN;
};

// The completion of the prepared next round that the board runs after a committed command
// (filling courts the proposal left empty); answers the event revision after it. Supplied by
// whoever owns proposals (ProposalFollowUp); absent, nothing follows.
using FollowUpCompletion = std::function<Result<std::int64_t>(const FollowUpRequest&)>;

// Runs the follow-up after a committed command. Its failure is added to the outcome as a
// FOLLOW_UP_FAILED warning that starts with `done` ("Player checked in") and says why the next
// round was not refilled; the committed success stands. A completion that stored the round again
// moves the outcome's revision on to the one it left. Nothing runs when the command changed
// nothing or no completion is given.
void runFollowUp(const FollowUpCompletion& completion,
                 const FollowUpRequest& request,
                 CommandOutcome& outcome,
                 std::string_view done);

} // namespace qv::runtime
