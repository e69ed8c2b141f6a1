/*
 * Keeps the closed list of log events as constant text rows and answers lookups against it. On
 * first use the rows are turned, once for the whole process, into a list of entries plus a hash
 * index from event name to position. LogRecord::build then uses an entry to check a record's
 * category and to pick its context fields. The spans, references and pointers handed out lead to
 * storage that does not change once built, so callers can use them without copying. A new event
 * needs a row in the table; a new category must also be added to the category list.
 */
#include "EventCatalogue.h"

#include <array>
#include <unordered_map>

namespace qv::diagnostics {

namespace {

// clang-format off
constexpr std::array<std::string_view, 17> kCategories{
    "app", "build", "profile", "club-event", "round", "timer", "player", "pairing", "matching",
    "matching-worker", "sqlite", "persistence", "runtime", "recovery", "controller",
    "performance", "ui"};
// clang-format on

// The proposal-editing and start-choice events all carry the same fields.
constexpr const char* kProposalEditingFields =
    "eventId actorUserId roundNumber generationKey editingSessionId proposalId entrySource "
    "enteredAt editingStatus beforeRevision afterRevision beforePhase afterPhase playingEndsAt "
    "nextRoundStartsAt nextRoundLockAt reasonCode assignmentCount playerIds warningCodes "
    "startChoice durationMs action";

// One row of the table in its constant form. It holds plain pointers because CatalogueEntry owns a
// vector, which cannot keep heap memory in a constexpr table; the Catalogue constructor converts
// the rows at run time. Row order is kept, so moving a row also moves its entry in
// eventCatalogue(). Nothing checks the rows at compile time: a misspelt category or a doubled
// event name shows only in how lookups and records behave.
struct EventRow
{
    // The lookup key, compared byte for byte, so case and punctuation count. A name belongs in one
    // row only: with two rows of the same name both would reach the entry list, but the index
    // would keep the position of the first, and a lookup by name would not find the second row's
    // category and fields.
    const char* event;
    // Must be spelled exactly as in kCategories. LogRecord::build wants a record's category to be
    // a known one and equal to this text, so a row with a category outside that list would have
    // its records dropped. It need not follow the event's prefix: payment.status_changed belongs
    // to player, changeover.started to timer and proposal.saved to matching.
    const char* category;
    // An empty text means the event takes no context, as for app.started. Adjacent literals are
    // joined with nothing between them, so each piece except the last must end in a blank;
    // otherwise playingEndsAt and nextRoundStartsAt would merge into one name. LogRecord::build
    // reads no more than the first kMaxContextFields names: kProposalEditingFields has 23, so one
    // more still fits, and a 25th would be ignored.
    const char* fields; // separated by single blanks
};

// clang-format off
constexpr EventRow kEvents[] = {
    {"app.started", "app", ""},
    {"app.resource_cleanup_failed", "app", "resource"},
    {"build.info", "build", "appVersion environment schemaVersion buildId"},
    {"sqlite.open_started", "sqlite", "method"},
    {"sqlite.open_completed", "sqlite", "method durationMs storage"},
    {"sqlite.open_failed", "sqlite", "method durationMs reasonCode"},
    {"sqlite.migration_started", "sqlite", "schemaVersion version"},
    {"sqlite.migration_completed", "sqlite", "schemaVersion version durationMs"},
    {"sqlite.migration_failed", "sqlite", "schemaVersion version durationMs reasonCode"},
    {"sqlite.rpc_started", "sqlite", "method"},
    {"sqlite.rpc_completed", "sqlite", "method durationMs rowCount changeCount"},
    {"sqlite.rpc_failed", "sqlite", "method durationMs reasonCode"},
    {"sqlite.transaction_begin_failed", "sqlite", "reasonCode queueWaitMs"},
    {"sqlite.transaction_started", "sqlite", "queueWaitMs"},
    {"sqlite.transaction_committed", "sqlite", "durationMs"},
    {"sqlite.transaction_rolled_back", "sqlite", "reasonCode durationMs"},
    {"sqlite.transaction_failed", "sqlite", "reasonCode durationMs"},
    {"sqlite.rollback_failed", "sqlite", "reasonCode"},
    {"persistence.operation", "persistence", "operation"},
    {"profile.default_resolved",
     "profile",
     "actorUserId outcome activeCount defaultCount profileId durationMs"},
    {"profile.default_load_failed", "profile", "actorUserId reasonCode durationMs"},
    {"profile.created", "profile", "profileId actorUserId isDefault durationMs"},
    {"profile.updated", "profile", "profileId actorUserId isDefault durationMs"},
    {"profile.write_failed", "profile", "profileId actorUserId reasonCode durationMs"},
    {"profile.default_changed", "profile", "profileId actorUserId"},
    {"club_event.opened", "club-event", "eventId durationMs"},
    {"club_event.home_state_loaded",
     "club-event",
     "outcome eventId roundNumber playerCount courtCount reasonCode durationMs"},
    {"club_event.home_resolved",
     "club-event",
     "outcome eventId profileId roundNumber playerCount courtCount reasonCode durationMs"},
    {"club_event.start_requested", "club-event", "profileId actorUserId"},
    {"club_event.profile_applied",
     "club-event",
     "profileId eventId courtCount playingDurationSeconds changeoverDurationSeconds "
     "nextRoundPreparationLeadSeconds upcomingRoundLockLeadSeconds autoStartNextRound"},
    {"club_event.start_staged", "club-event", "eventId profileId revision phase courtCount"},
    {"club_event.started", "club-event", "profileId eventId revision courtCount durationMs"},
    {"club_event.start_failed", "club-event", "profileId reasonCode durationMs"},
    {"club_event.lifecycle_changed",
     "club-event",
     "eventId actorUserId action changed revision phase nextRoundStartsAt durationMs"},
    {"club_event.lifecycle_failed",
     "club-event",
     "eventId actorUserId action reasonCode durationMs"},
    {"club_event.settings_requested", "club-event", "eventId actorUserId expectedRevision"},
    {"club_event.settings_changed",
     "club-event",
     "eventId actorUserId revision changedFields effectiveFrom durationMs"},
    {"club_event.settings_failed", "club-event", "eventId actorUserId reasonCode durationMs"},
    {"event.started", "club-event", "eventId actorUserId action revision status durationMs"},
    {"event.ended", "club-event", "eventId actorUserId action revision status durationMs"},
    {"event.transition_failed", "club-event", "eventId actorUserId action reasonCode durationMs"},
    {"player.attendance_requested",
     "player",
     "eventId playerId actorUserId action expectedRevision"},
    {"player.attendance_failed",
     "player",
     "eventId playerId actorUserId action reasonCode durationMs"},
    {"player.went_away", "player", "eventId playerId actorUserId revision status durationMs"},
    {"player.returned", "player", "eventId playerId actorUserId revision status durationMs"},
    {"player.left", "player", "eventId playerId actorUserId revision status durationMs"},
    {"player.created_and_checked_in",
     "player",
     "eventId playerId actorUserId revision skillLevel durationMs"},
    {"player.create_check_in_failed", "player", "eventId actorUserId reasonCode durationMs"},
    {"player.skill_changed",
     "player",
     "eventId playerId actorUserId oldSkillLevel newSkillLevel revision proposalPreserved "
     "effectiveFrom durationMs"},
    {"player.skill_change_failed", "player", "eventId playerId actorUserId reasonCode durationMs"},
    {"player.details_changed",
     "player",
     "eventId playerId actorUserId changedFields revision durationMs"},
    {"player.details_change_failed",
     "player",
     "eventId playerId actorUserId reasonCode durationMs"},
    {"player.checked_in", "player", "eventId playerId actorUserId revision status durationMs"},
    {"player.break_after_round_set",
     "player",
     "eventId playerId actorUserId disposition effectiveFrom matchingEligible revision durationMs"},
    {"player.leave_after_round_set",
     "player",
     "eventId playerId actorUserId disposition effectiveFrom matchingEligible revision durationMs"},
    {"player.future_disposition_cleared",
     "player",
     "eventId playerId actorUserId disposition effectiveFrom matchingEligible revision durationMs"},
    {"player.future_disposition_failed",
     "player",
     "eventId playerId actorUserId disposition reasonCode durationMs"},
    {"player.round_disposition_applied",
     "player",
     "eventId playerId disposition status endedPairingCount revision"},
    {"payment.initial_status_staged", "player", "eventId playerId status"},
    {"payment.status_changed", "player", "eventId playerId actorUserId status revision durationMs"},
    {"payment.confirm_failed", "player", "eventId playerId actorUserId reasonCode durationMs"},
    {"pairing.projection_summary",
     "pairing",
     "eventId activePairCount unavailableParticipantPairCount reasonCode"},
    {"pairing.created",
     "pairing",
     "eventId pairingId player1Id player2Id actorUserId revision durationMs"},
    {"pairing.ended",
     "pairing",
     "eventId pairingId player1Id player2Id actorUserId revision reasonCode durationMs"},
    {"pairing.change_failed",
     "pairing",
     "eventId pairingId player1Id player2Id actorUserId reasonCode durationMs"},
    {"round.completeness_evaluated",
     "round",
     "eventId generationKey outcome detail revision proposalId assignmentCount newAssignmentCount "
     "retryAttempt autoStartPaused"},
    {"round.completeness_block_failed",
     "round",
     "eventId generationKey reasonCode persistenceReasonCode retryAttempt"},
    {"round.completeness_blocked",
     "round",
     "eventId generationKey revision reasonCode retryAttempt"},
    {"round.started",
     "round",
     "eventId roundNumber revision gameCount playerIds kind startType phase generationKey "
     "proposalId pendingBaseRevision deadline remainingMs autoStartPaused"},
    {"round.locked",
     "round",
     "eventId phase roundNumber revision generationKey lockDeadline lockedAt pendingPresent "
     "pendingBaseRevision"},
    {"round.finished",
     "round",
     "eventId phase roundNumber revision generationKey gameCount deadline finishType "
     "plannedEndsAt finishedAt"},
    {"timer.driver_started", "timer", ""},
    {"changeover.started", "timer", "eventId phase roundNumber revision generationKey deadline"},
    {"changeover.completed",
     "timer",
     "eventId phase roundNumber revision generationKey deadline startType"},
    {"timer.pick_decision",
     "timer",
     "eventId phase revision roundNumber generationKey deadline remainingMs pickCompleted locked "
     "autoStartPaused decision reasonCode"},
    {"timer.proposal_automation_suppressed",
     "timer",
     "eventId action generationKey editingSessionId editingStatus revision phase reasonCode"},
    {"timer.proposal_automation_resumed", "timer", "eventId action generationKey revision phase"},
    {"timer.pick_requested",
     "timer",
     "eventId phase revision roundNumber generationKey deadline remainingMs decision "
     "excludedPlayerIds exclusionReasonCode"},
    {"timer.pick_failed",
     "timer",
     "eventId phase revision roundNumber generationKey reasonCode actualRevision"},
    {"timer.progression_decision",
     "timer",
     "eventId phase revision roundNumber generationKey deadline remainingMs pickCompleted locked "
     "lockedAt lockDeadline autoStartPaused pendingPresent pendingBaseRevision decision "
     "reasonCode"},
    {"timer.start_requested", "timer", "eventId kind"},
    {"timer.start_decision",
     "timer",
     "eventId kind phase revision roundNumber generationKey deadline remainingMs pendingPresent "
     "pendingBaseRevision proposalId decision reasonCode startType"},
    {"timer.start_failed", "timer", "eventId kind reasonCode"},
    {"timer.auto_start_suppressed",
     "timer",
     "eventId phase roundNumber revision generationKey reasonCode"},
    {"timer.driver_action_requested",
     "timer",
     "eventId phase roundNumber revision generationKey deadline controllerMode "
     "localCompletenessBlock"},
    {"timer.driver_action_completed",
     "timer",
     "eventId phase roundNumber revision generationKey deadline controllerMode outcome reasonCode "
     "localCompletenessBlock"},
    {"timer.driver_action_failed",
     "timer",
     "eventId phase roundNumber revision generationKey deadline controllerMode reasonCode"},
    {"controller.acquired", "controller", "eventId mode"},
    {"controller.observer", "controller", "eventId mode"},
    {"controller.released", "controller", "eventId mode"},
    {"controller.mutation_blocked", "controller", "eventId mode reasonCode"},
    {"controller.mutation_requested", "controller", "eventId mode"},
    {"controller.mutation_completed", "controller", "eventId mode outcome reasonCode revision"},
    {"recovery.continuation_requested",
     "recovery",
     "eventId actorUserId expectedRevision confirmation"},
    {"recovery.continuation_completed",
     "recovery",
     "eventId actorUserId expectedRevision confirmation beforePhase phase roundNumber "
     "generationKey revision outcome reasonCodes nextRoundStartsAt finishedGameCount "
     "dispositionCount"},
    {"recovery.continuation_failed",
     "recovery",
     "eventId actorUserId expectedRevision confirmation beforePhase roundNumber reasonCode"},
    {"recovery.assessed", "recovery", "eventId revision phase blockers"},
    {"recovery.repair_requested", "recovery", "eventId expectedRevision actorUserId action"},
    {"recovery.repair_committed",
     "recovery",
     "eventId expectedRevision actorUserId action revision phase nextPhase blockers confirmation "
     "finishedGameCount dispositionCount preparationReasonCode"},
    {"recovery.repair_failed",
     "recovery",
     "eventId expectedRevision actorUserId action phase blockers reasonCode"},
    {"recovery.requested", "recovery", "eventId"},
    {"recovery.evaluated",
     "recovery",
     "eventId revision phase roundNumber generationKey pendingPresent proposalId "
     "pendingBaseRevision locked autoStartPaused holdReason decision reasonCode"},
    {"recovery.failed", "recovery", "eventId reasonCode"},
    {"recovery.retry_requested", "recovery", "eventId previousRevision previousReason"},
    {"recovery.retry_still_hold",
     "recovery",
     "eventId previousRevision previousReason revision reasonCode revisionChanged reasonChanged"},
    {"recovery.reconcile_requested", "recovery", "eventId expectedRevision confirmation"},
    {"recovery.reconciled",
     "recovery",
     "eventId expectedRevision actualRevision confirmation holdReason phase roundNumber "
     "generationKey locked autoStartPaused nextPhase revision"},
    {"recovery.reconcile_failed",
     "recovery",
     "eventId expectedRevision actualRevision confirmation holdReason phase roundNumber "
     "reasonCode"},
    {"matching_worker.initializing", "matching-worker", ""},
    {"matching_worker.available", "matching-worker", "method requestId"},
    {"matching_worker.unavailable", "matching-worker", "reasonCode"},
    {"matching_worker.request_started", "matching-worker", "method requestId eventId roundNumber"},
    {"matching_worker.request_completed",
     "matching-worker",
     "method requestId eventId roundNumber durationMs outcome reasonCode assignmentCount "
     "unassignedCourtCount selectedPlayerCount pairCount relaxedPriorities violationCount"},
    {"matching_worker.request_failed",
     "matching-worker",
     "method requestId eventId roundNumber durationMs reasonCode"},
    {"matching.candidate_summary",
     "matching",
     "method requestId eventId roundNumber availableCourtCount compatibleCourtCount "
     "eligiblePlayerCount poolPlayerCount candidateCount acceptedValidationCount "
     "rejectedValidationCount validCandidateCount passCount rejectionCodes maximumPoolSize "
     "candidatesPerCourt beamWidth"},
    {"proposal.completion_input_summary",
     "matching",
     "eventId trigger retryAttempt revision proposalId generationKey fixedAssignmentCount "
     "unassignedCourtCount remainingCourtCount availableCount upcomingEligibleCount fixedSources"},
    {"proposal.completion_requested", "matching", "eventId trigger expectedRevision retryAttempt"},
    {"proposal.completion_completed",
     "matching",
     "eventId trigger retryAttempt revision proposalId generationKey fixedAssignmentCount "
     "newAssignmentCount assignmentCount resultUnassignedCourtCount availableCount "
     "upcomingEligibleCount fixedSources relaxedPriorities searchReason evidenceClass outcome "
     "detail fixedAssignmentsPreserved durationMs"},
    {"proposal.completion_partial",
     "matching",
     "eventId trigger retryAttempt revision proposalId generationKey fixedAssignmentCount "
     "newAssignmentCount assignmentCount resultUnassignedCourtCount availableCount "
     "upcomingEligibleCount fixedSources relaxedPriorities searchReason evidenceClass outcome "
     "detail fixedAssignmentsPreserved durationMs"},
    {"proposal.completion_failed",
     "matching",
     "eventId trigger expectedRevision retryAttempt revision proposalId generationKey reasonCode "
     "failureStage workerReasonCode durationMs"},
    {"proposal.generate_requested", "matching", "eventId expectedRevision kind"},
    {"proposal.generated",
     "matching",
     "eventId proposalId generationKey expectedRevision revision assignmentCount "
     "unassignedCourtCount selectedPlayerCount relaxedPriorities durationMs"},
    {"proposal.regenerated",
     "matching",
     "eventId proposalId generationKey expectedRevision revision assignmentCount "
     "unassignedCourtCount selectedPlayerCount relaxedPriorities durationMs"},
    {"proposal.generate_failed",
     "matching",
     "eventId expectedRevision actualRevision reasonCode durationMs"},
    {"proposal.adjust_requested", "matching", "eventId proposalId expectedRevision adjustmentKind"},
    {"proposal.adjusted",
     "matching",
     "eventId proposalId generationKey expectedRevision revision assignmentCount "
     "unassignedCourtCount selectedPlayerCount policy durationMs"},
    {"proposal.adjust_failed",
     "matching",
     "eventId proposalId expectedRevision actualRevision reasonCode durationMs"},
    {"proposal.save_requested", "matching", "eventId expectedRevision kind"},
    {"proposal.saved",
     "matching",
     "eventId proposalId generationKey expectedRevision revision assignmentCount "
     "unassignedCourtCount selectedPlayerCount policy durationMs"},
    {"proposal.save_failed",
     "matching",
     "eventId expectedRevision actualRevision reasonCode durationMs"},
    {"proposal.advisory_warning", "matching", "eventId proposalId warningCodes policy"},
    {"proposal.editing_requested", "matching", kProposalEditingFields},
    {"proposal.editing_entered", "matching", kProposalEditingFields},
    {"proposal.editing_adjusted", "matching", kProposalEditingFields},
    {"proposal.editing_rebuilt", "matching", kProposalEditingFields},
    {"proposal.editing_approved", "matching", kProposalEditingFields},
    {"proposal.editing_failed", "matching", kProposalEditingFields},
    {"proposal.start_choice_required", "matching", kProposalEditingFields},
    {"proposal.start_choice_resolved", "matching", kProposalEditingFields},
    {"proposal.validation_requested", "matching", "eventId proposalId courtId source policy"},
    {"proposal.validation_completed",
     "matching",
     "eventId proposalId courtId source blockingCodes warningCodes valid durationMs"},
    {"proposal.validation_failed",
     "matching",
     "eventId proposalId courtId source reasonCode blockingCodes playerIds durationMs"},
    {"proposal.validation_warning",
     "matching",
     "eventId proposalId courtId source warningCodes policy"},
    {"proposal.explanation_requested", "matching", "eventId proposalId courtId source"},
    {"proposal.explanation_completed",
     "matching",
     "eventId proposalId courtId source reasonCount blockingCodes warningCodes relaxedPriorities "
     "durationMs"},
    {"proposal.explanation_failed",
     "matching",
     "eventId proposalId courtId source reasonCode durationMs"},
    {"matching.input_summary",
     "matching",
     "eventId checkedInCount availableCount courtCount pairCount excludedPlayerIds "
     "exclusionReasonCode"},
    {"matching.selected_summary",
     "matching",
     "eventId selectedPlayerCount assignmentCount unassignedCourtCount relaxedPriorities"},
};
// clang-format on

std::vector<std::string_view> splitFields(std::string_view text)
{
    // Holds views into the given text, not copies, so that text must outlive the result. The
    // catalogue meets this because the field lists it passes in are string literals, which live as
    // long as the program.
    std::vector<std::string_view> fields;
    // Each turn takes one name off the front. For "method durationMs" the first blank is at 6:
    // "method" is stored and 7 characters are removed, leaving "durationMs", which has no blank
    // and is stored whole. An empty text skips the loop and gives an empty list.
    while (!text.empty()) {
        const auto blank = text.find(' ');
        // With no blank left, the length passed is npos, which substr cuts down to the rest of the
        // text, so the last name needs no case of its own.
        fields.push_back(text.substr(0, blank));
        // The loop has to stop here: npos + 1 wraps round to 0, so remove_prefix would take
        // nothing away and the last name would be added again without end.
        if (blank == std::string_view::npos)
            break;
        // Skips the name and exactly one blank. A doubled blank would leave a blank at the front
        // and add an empty name on the next turn, while a single blank at the very end adds
        // nothing, because the text is then empty.
        text.remove_prefix(blank + 1);
    }
    return fields;
}

// The run-time form of the table. Each value in the index is a position in the entry list, so the
// two members must be filled together and in step; the constructor is the only place that does so,
// and the shared instance is const afterwards. That is what lets findCatalogueEntry return plain
// pointers into the list.
struct Catalogue
{
    // In row order. Adding to this after construction could move the elements and leave earlier
    // returned pointers dangling.
    std::vector<CatalogueEntry> entries;
    // Maps an event name to its position in the entry list. The keys are views of the row
    // literals, so they need no storage of their own, and a lookup with a string_view does not
    // have to build a std::string. Positions are used instead of pointers, so they hold however
    // the list is moved in memory.
    std::unordered_map<std::string_view, std::size_t> byEvent;

    Catalogue()
    {
        // The final size is known, so the list is allocated once instead of growing and moving the
        // entries already made. The index does not depend on this, since it stores positions.
        entries.reserve(std::size(kEvents));
        for (const EventRow& row : kEvents) {
            // Must come before the push_back: the current size is the position the new entry is
            // about to take. The first row, app.started, gets 0, the next gets 1 and build.info
            // gets 2; in the other order each position would be one too high and the last would
            // lie past the end. A name already in the index is left as it is by emplace.
            byEvent.emplace(row.event, entries.size());
            // The event and category become views of the row's literals, and only the field list
            // allocates memory. If an allocation throws here, the constructor is left and the
            // members built so far are destroyed, so no half-filled catalogue is ever seen.
            entries.push_back({row.event, row.category, splitFields(row.fields)});
        }
    }
};

// The single way to the shared catalogue for the functions below. Building it allocates memory, so
// the first call may throw; callers that must not throw have to catch, as findCatalogueEntry does.
const Catalogue& catalogue()
{
    // Built when control first gets here, not at program start, so code that logs during the
    // start-up of other static objects still finds it ready. The language makes other threads wait
    // while one builds it. If the constructor throws, the object counts as not built and the next
    // call tries again.
    static const Catalogue instance;
    return instance;
}

} // namespace

// Hands out a view of the constant array itself, so nothing is allocated and the span does not
// expire. It does not touch the event catalogue and so does not cause it to be built.
std::span<const std::string_view> logCategories()
{
    return kCategories;
}

// Tells whether a category is known, not whether events use it: "ui" is accepted although no row
// names it. LogRecord::build therefore also compares the category with the one in the event's
// entry.
bool isLogCategory(std::string_view category)
{
    // A plain scan is enough for a list of 17 short names. The match is exact, so
    // "matching-worker" is found while "matching_worker", the spelling used in event names, is
    // not, and neither is an empty text.
    for (const std::string_view known : kCategories) {
        if (known == category)
            return true;
    }
    return false;
}

// Gives the same list that findCatalogueEntry points into, so an entry reached by iterating can be
// passed to LogRecord::build just like one that was looked up. The first call may throw if the
// catalogue cannot be built, as this function has no catch of its own.
const std::vector<CatalogueEntry>& eventCatalogue()
{
    return catalogue().entries;
}

// The returned pointer belongs to the catalogue and must not be deleted. The name is needed only
// during the call: the entry's own texts come from the table, so a caller may pass a temporary
// string.
const CatalogueEntry* findCatalogueEntry(std::string_view event) noexcept
{
    // The function is noexcept, so an exception leaving it would end the program. Building the
    // catalogue on the first call can run out of memory, which is why that call has to stand
    // inside the try.
    try {
        const Catalogue& all = catalogue();
        const auto found = all.byEvent.find(event);
        // For "build.info" the index gives 2, and the third entry is returned, with the category
        // build and four fields. An unknown name must be tested for first, since the end iterator
        // has no position to read.
        return found == all.byEvent.end() ? nullptr : &all.entries[found->second];
    } catch (...) {
        // A catalogue that could not be built looks the same to the caller as an unknown event, so
        // LogRecord::build drops that record. Later calls can still succeed, because the build is
        // tried again.
        return nullptr;
    }
}

} // namespace qv::diagnostics
