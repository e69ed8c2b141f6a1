#pragma once

#include "club-board/ClubBoardFacade.h"
#include "domain/ProposalEditingState.h"
#include "foundation/Result.h"
#include "runtime/proposals/PendingProposals.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::ui::editing {

// Where an editing command left the next round.
enum class EditingStatus
{
    // The session is open and the draft may change.
    EDITING,
    // Approved before the due start: the session closed and the night runs on as scheduled.
    APPROVED,
    // Approved at or after the due start: the operator chooses when the round starts.
    AWAITING_START_CHOICE,
    // The approved round started now.
    STARTED,
    // The approved round starts after a fresh changeover.
    SCHEDULED
};

enum class StartChoice
{
    START_NOW,
    START_AFTER_CHANGEOVER
};

// What a committed editing command answers. Warnings are matching advice on the stored draft:
// the change stands, so they are shown as warnings, never as a reason to repeat the command.
struct EditingOutcome
{
    EditingStatus status = EditingStatus::EDITING;
    std::int64_t revision = 0;
    std::vector<std::string> warnings;
    // The games of a round that started.
    std::vector<std::string> gameIds;
};

// The board's commands on the next round's proposal while an editing session is open. Every
// call answers once, on the GUI thread, after the open event was read again (also after a
// STALE_REVISION or PROPOSAL_STALE refusal), so the board shows the new state by the time it
// hears the answer. The pending proposal's key and the session come from the event the window
// shows; `event.expectedRevision` is the revision the board showed when it was asked.
class ProposalEditingFacade
{
public:
    template <typename T>
    using Done = std::function<void(Result<T>)>;

    virtual ~ProposalEditingFacade() = default;

    virtual void begin(const board::EventRef& event,
                       domain::EditingEntrySource source,
                       Done<EditingOutcome> done) = 0;
    // One change of the draft inside the session `sessionId`, on the proposal `proposalId`:
    // PROPOSAL_STALE "The editing session changed. Select the player again." when either no
    // longer matches the shown event.
    virtual void adjust(const board::EventRef& event,
                        const std::string& proposalId,
                        const std::string& sessionId,
                        const runtime::ProposalAdjustment& adjustment,
                        Done<EditingOutcome> done) = 0;
    virtual void rebuild(const board::EventRef& event, Done<EditingOutcome> done) = 0;
    virtual void approve(const board::EventRef& event, Done<EditingOutcome> done) = 0;
    virtual void
    chooseStart(const board::EventRef& event, StartChoice choice, Done<EditingOutcome> done) = 0;
};

} // namespace qv::ui::editing
