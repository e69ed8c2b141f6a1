/*
 * Gatekeeps the four kinds of matching request. Each check starts with requireRunning, goes on to
 * what is particular to its request, and runs validateSnapshot on the whole snapshot. The order
 * decides which error a caller sees when several things are wrong, so moving a step changes the
 * answer.
 */
#include "RequestChecks.h"

#include "matching/SnapshotValidation.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace qv::matching {
namespace {

Result<void> requireRunning(const MatchingSnapshot& snapshot, const char* message)
{
    if (snapshot.event.status != EventStatus::RUNNING)
        return Error::of(ErrorCode::EVENT_NOT_RUNNING, message);
    return success();
}

bool isEventCourt(const MatchingSnapshot& snapshot, std::string_view courtId)
{
    return std::any_of(
        snapshot.eventCourts.begin(), snapshot.eventCourts.end(), [&](const auto& ec) {
            // Both ids must match: a row for the same court under another event does not count.
            return ec.eventId == snapshot.event.id && ec.courtId == courtId;
        });
}

bool selectionIsValid(const MatchingSnapshot& snapshot, const RoundSelection& selection)
{
    // The sets hold views into the strings of the selection and the snapshot, which outlive this
    // call, so no id is copied.
    std::unordered_set<std::string_view> courts;
    for (const auto& courtId : selection.courtIds) {
        // The insert reports false for an id already seen, so courts c1, c2, c1 fail at the third
        // entry. An empty list passes.
        if (!courts.insert(courtId).second || !isEventCourt(snapshot, courtId))
            return false;
    }
    std::unordered_set<std::string_view> known;
    for (const auto& player : snapshot.players)
        known.insert(player.id);
    std::unordered_set<std::string_view> excluded;
    for (const auto& playerId : selection.excludedPlayerIds) {
        if (!excluded.insert(playerId).second || !known.contains(playerId))
            return false;
    }
    return true;
}

} // namespace

Result<void> checkRoundRequest(const MatchingSnapshot& snapshot,
                               const std::optional<RoundSelection>& selection)
{
    if (auto running = requireRunning(snapshot, "Round generation requires a running Event.");
        !running)
        return running;
    if (snapshot.event.mode != EventMode::TIMER_BASED)
        return Error::of(ErrorCode::EVENT_MODE_MISMATCH,
                         "Round generation requires a Timer-Based Event.");
    // Validation comes before the selection check, so the selection is compared only with a
    // snapshot that has passed.
    if (auto valid = validateSnapshot(snapshot); !valid)
        return valid;
    if (selection && !selectionIsValid(snapshot, *selection))
        return Error::of(ErrorCode::INVALID_SNAPSHOT,
                         "Round selection options contain duplicate or unknown Courts or players.");
    return success();
}

Result<void> checkMatchRequest(const MatchingSnapshot& snapshot, std::string_view courtId)
{
    if (auto running = requireRunning(snapshot, "Match generation requires a running Event.");
        !running)
        return running;
    if (snapshot.event.mode != EventMode::GAME_BASED)
        return Error::of(ErrorCode::EVENT_MODE_MISMATCH,
                         "Match generation requires a Game-Based Event.");
    // Checked ahead of validation, so an unassigned court is reported as such even when the
    // snapshot is invalid too.
    if (!isEventCourt(snapshot, courtId))
        return Error::of(ErrorCode::COURT_NOT_ASSIGNED_TO_EVENT,
                         "Requested Court is not assigned to this Event.");
    return validateSnapshot(snapshot);
}

Result<void> checkValidationRequest(const MatchingSnapshot& snapshot,
                                    const std::optional<ValidationPolicy>& policy)
{
    if (auto running = requireRunning(snapshot, "Proposal validation requires a running Event.");
        !running)
        return running;
    if (policy) {
        const auto& priorities = policy->relaxedPriorities;
        for (std::size_t index = 0; index < priorities.size(); ++index) {
            // Looks for the same priority further along the list. With entries A, B, A the search
            // at index 0 finds the one at index 2, and the request is refused there. For the last
            // entry the range is empty, so it never counts as repeated.
            const bool repeated =
                std::find(priorities.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                          priorities.end(),
                          priorities[index])
                != priorities.end();
            // ABSOLUTE is refused even when it is listed once. An empty list, like a missing
            // policy, goes straight on to snapshot validation.
            if (priorities[index] == RulePriority::ABSOLUTE || repeated)
                return Error::of(ErrorCode::INVALID_VALIDATION_POLICY,
                                 "Validation policy contains a disallowed relaxation priority.");
        }
    }
    return validateSnapshot(snapshot);
}

Result<void> checkExplanationRequest(const MatchingSnapshot& snapshot)
{
    if (auto running = requireRunning(snapshot, "Proposal explanation requires a running Event.");
        !running)
        return running;
    return validateSnapshot(snapshot);
}

} // namespace qv::matching
