/*
 * Decides which players may be moved in the next round's draft and what a move means, without
 * touching widgets or sending anything. editingView condenses the event state into a snapshot, and
 * setView stores it and drops selections that no longer fit. selectionFor stamps an item with that
 * snapshot's proposal, revision and session, so setView must come first. allowed() later compares
 * the stamp with the current snapshot, and adjustmentFor turns a source and a target into a
 * replace or a swap.
 */
#include "editing/ProposalDragController.h"

#include "domain/BoardPlayerState.h"
#include "runtime/proposals/ProposalRules.h"

#include <algorithm>

namespace qv::ui::editing {

// The same player gets different keys in different places, such as waiting:p1 and proposed:c2:p1.
std::string EditItem::key() const
{
    return kind == Kind::WAITING ? "waiting:" + playerId : "proposed:" + courtId + ":" + playerId;
}

bool EditingView::isProposedOn(const std::string& courtId, const std::string& playerId) const
{
    for (const auto& [court, players] : proposedCourts)
        if (court == courtId)
            return std::find(players.begin(), players.end(), playerId) != players.end();
    return false;
}

bool EditingView::courtHasProposal(const std::string& courtId) const
{
    return std::any_of(proposedCourts.begin(), proposedCourts.end(), [&](const auto& court) {
        return court.first == courtId;
    });
}

bool EditingView::matches(const Selection& selection) const
{
    // sessionEditing() must stand before the session id is read, because it proves that session
    // holds a value. An absent proposalId equals no string, so without a proposal nothing matches.
    return permitted() && sessionEditing() && proposalId == selection.proposalId
           && revision == selection.revision && session->sessionId == selection.sessionId;
}

EditingView editingView(const runtime::EventState& state,
                        std::optional<domain::Role> role,
                        std::optional<runtime::ControlMode> mode)
{
    EditingView view;
    view.eventId = state.event.id;
    view.revision = state.revision;
    view.format = state.event.format;
    if (!role || !mode)
        view.refusal = "Only the controlling operator or administrator can adjust the proposal.";
    else
        view.refusal = runtime::adjustmentRefusal(state, *role, *mode);
    if (state.runtime)
        view.session = state.runtime->proposalEditing;

    // Filled before the attendance loop, which uses it to keep drafted players out of both
    // candidate lists.
    std::set<std::string> proposed;
    if (state.pendingProposal) {
        view.proposalId = state.pendingProposal->id;
        if (const auto* round = state.pendingProposal->round())
            for (const auto& game : round->assignments) {
                // The reference holds only until the next emplace_back, which comes after this
                // game's players are all added. A game without players still gives its court an
                // entry, so courtHasProposal is true for it.
                auto& court =
                    view.proposedCourts.emplace_back(game.courtId, std::vector<std::string>{});
                for (const auto& team : game.teams)
                    for (const auto& id : team.playerIds) {
                        court.second.push_back(id);
                        proposed.insert(id);
                    }
            }
    }

    std::set<std::string> onCourt;
    for (const auto& game : state.games)
        if (game.status == domain::GameStatus::PLAYING)
            for (const auto& team : game.teams)
                onCourt.insert(team.playerIds.begin(), team.playerIds.end());
    // Sorts a copy, as the state is const; fillCandidates thus comes out in player id order
    // whatever the order of attendance.
    auto attendance = state.attendance;
    std::sort(attendance.begin(), attendance.end(), [](const auto& a, const auto& b) {
        return a.playerId < b.playerId;
    });
    for (const auto& entry : attendance) {
        const domain::Player* player = state.findPlayer(entry.playerId);
        if (!player || !player->active || proposed.contains(entry.playerId)
            || entry.status != domain::AttendanceStatus::AVAILABLE)
            continue;
        std::optional<domain::FutureDisposition> disposition;
        for (const auto& stored : state.eventPlayerDispositions)
            if (stored.playerId == entry.playerId)
                disposition = stored.futureDisposition;
        // A player with no stored disposition counts as staying.
        if (disposition && *disposition != domain::FutureDisposition::RETURN_TO_WAITING)
            continue;
        // Added before the board status is asked, so eligibleWaiting holds only players who are
        // fill candidates too.
        view.fillCandidates.push_back(entry.playerId);
        const auto board =
            domain::boardPlayerState(entry, onCourt.contains(entry.playerId), disposition);
        if (board.state == domain::BoardPlayerStatus::WAITING)
            view.eligibleWaiting.insert(entry.playerId);
    }
    return view;
}

std::optional<runtime::ProposalAdjustment> adjustmentFor(const EditItem& source,
                                                         const EditItem& target)
{
    using Kind = EditItem::Kind;
    if (source == target)
        return std::nullopt;
    // The arguments are the court, the player leaving and the player coming in. Dropping waiting w
    // on p at court c, or p on w, gives the same replace(c, p, w).
    if (source.kind == Kind::WAITING && target.kind == Kind::PROPOSED)
        return runtime::ProposalAdjustment::replace(
            target.courtId, target.playerId, source.playerId);
    if (source.kind == Kind::PROPOSED && target.kind == Kind::WAITING)
        return runtime::ProposalAdjustment::replace(
            source.courtId, source.playerId, target.playerId);
    if (source.kind == Kind::PROPOSED && target.kind == Kind::PROPOSED)
        return runtime::ProposalAdjustment::swap(
            source.courtId, source.playerId, target.courtId, target.playerId);
    return std::nullopt;
}

void ProposalDragController::setView(EditingView view)
{
    // Compared before the move below overwrites the old view. Losing permission moves the counter,
    // so an answer to an earlier start no longer carries the current number.
    const bool lostControl = m_view.permitted() && !view.permitted();
    m_view = std::move(view);
    if (lostControl)
        ++m_counter;
    dropStale();
}

void ProposalDragController::dropStale()
{
    if (m_drag && !m_view.matches(*m_drag))
        m_drag.reset();
    // A keyboard selection outlives a change of revision alone, so that Enter can say why it no
    // longer applies; another draft, session or permission drops it.
    if (m_keyboard) {
        // Tests the selection as if it had the current revision. Going from revision 7 to 8 drops
        // a drag but keeps a keyboard selection, which allowed() still refuses because its own
        // revision remains 7.
        Selection current = *m_keyboard;
        current.revision = m_view.revision;
        if (!m_view.matches(current))
            m_keyboard.reset();
    }
}

bool ProposalDragController::isSource(const EditItem& item) const
{
    if (item.kind == EditItem::Kind::WAITING)
        return m_view.eligibleWaiting.contains(item.playerId);
    return m_view.isProposedOn(item.courtId, item.playerId);
}

// Permission and the busy flag are not asked here; allowed() checks both when the item is dropped.
std::optional<Selection> ProposalDragController::selectionFor(const EditItem& item) const
{
    if (!m_view.sessionEditing() || !m_view.proposalId || !isSource(item))
        return std::nullopt;
    return Selection{item, *m_view.proposalId, m_view.revision, m_view.session->sessionId};
}

// Leaves the keyboard selection alone. Moving the counter keeps a late begin answer from passing
// as one for a current drag.
void ProposalDragController::endDrag()
{
    m_drag.reset();
    ++m_counter;
}

void ProposalDragController::clearSelections()
{
    m_drag.reset();
    m_keyboard.reset();
}

// Checks everything again at the time of the drop, since the view may have changed after the
// pick-up: waiting players must still be eligible and proposed ones still on their court, for
// source and target alike.
bool ProposalDragController::allowed(const Selection& source, const EditItem& target) const
{
    if (!interactive() || !m_view.matches(source) || !adjustmentFor(source.item, target))
        return false;
    const auto eligible = [&](const EditItem& item) {
        return item.kind != EditItem::Kind::WAITING
               || m_view.eligibleWaiting.contains(item.playerId);
    };
    if (!eligible(source.item) || !eligible(target))
        return false;
    if (source.item.kind == EditItem::Kind::PROPOSED
        && !m_view.isProposedOn(source.item.courtId, source.item.playerId))
        return false;
    return target.kind != EditItem::Kind::PROPOSED
           || m_view.isProposedOn(target.courtId, target.playerId);
}

// Returns a reference to a member, so a later change of selection shows through it. With neither
// set, it is the empty keyboard selection.
const std::optional<Selection>& ProposalDragController::active() const
{
    return m_drag ? m_drag : m_keyboard;
}

bool ProposalDragController::isEligibleTarget(const EditItem& target) const
{
    const auto& source = active();
    return source && allowed(*source, target);
}

} // namespace qv::ui::editing
