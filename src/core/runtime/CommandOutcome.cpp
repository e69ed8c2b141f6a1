/*
 * Runs the optional second step after a committed command and folds its answer into the outcome,
 * as a newer revision or as a warning.
 */
#include "CommandOutcome.h"

#include <algorithm>

namespace qv::runtime {

void runFollowUp(const FollowUpCompletion& completion,
                 const FollowUpRequest& request,
                 CommandOutcome& outcome,
                 std::string_view done)
{
    if (!completion || !outcome.changed)
        return;
    auto completed = completion(request);
    if (completed) {
        // The revision never moves back: 8 with an answer of 7 stays 8, and an answer of 9 makes
        // it 9.
        outcome.revision = std::max(outcome.revision, *completed);
        return;
    }
    const Error& failure = completed.error();
    outcome.warnings.push_back(CommandWarning{
        WarningCode::FOLLOW_UP_FAILED,
        std::string(done) + ", but the next round was not refilled: " + failure.message,
        Json{{"reasonCode", std::string(failure.codeName())},
             {"trigger", std::string(domain::enumName(request.trigger))}}});
}

} // namespace qv::runtime
