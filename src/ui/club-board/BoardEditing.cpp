// Editing the next round from the Club Board, and the live matching drawer beside it.
#include "club-board/BoardScreenParts.h"
#include "club-board/ClubBoardScreen.h"
#include "club-board/CourtCard.h"
#include "club-board/LiveMatchingDrawer.h"
#include "editing/BoardProposalEditing.h"
#include "editing/EditItemBinder.h"
#include "editing/NextAssignmentSelectors.h"
#include "recovery/BoardRecoveryControls.h"
#include "recovery/FinishRoundNowControl.h"
#include "widgets/ActionButton.h"
#include "widgets/PlainLabel.h"
#include "widgets/SideDrawer.h"
#include "widgets/Text.h"

namespace qv::ui::board {

using namespace parts;

// Only the facade's address is kept, so the facade must outlive its use by the board. The editing
// object gets facade, session and role before render(), which reads its state to draw names and
// buttons.
void ClubBoardScreen::setEditing(editing::ProposalEditingFacade& facade,
                                 std::optional<domain::Role> role)
{
    m_editingFacade = &facade;
    m_role = role;
    m_editing->setFacade(&facade);
    m_editing->setSession(m_session, m_role);
    if (m_session.openEvent)
        render();
}

// Tells what a player's name stands for in editing: a place on a proposed court, an eligible
// waiting player, or nothing that can be moved.
std::optional<editing::EditItem> ClubBoardScreen::editItemFor(const PlayerView& player) const
{
    if (!m_editing->possible())
        return std::nullopt;
    if (player.proposed) {
        for (const auto& court : m_view.courts)
            if (court.nextGame)
                for (const auto& team : court.nextGame->teams)
                    for (const auto& proposed : team)
                        if (proposed.id == player.id)
                            return editing::EditItem::proposed(court.courtId, player.id);
        // A proposed player whom no court's next game lists gets no item, and is not tried as a
        // waiting player either.
        return std::nullopt;
    }
    if (m_editing->drag().view().eligibleWaiting.contains(player.id))
        return editing::EditItem::waiting(player.id);
    return std::nullopt;
}

// Ties the cards in m_cards to the editing state: proposed names become edit items, and empty
// courts may get selectors. renderCourts calls it last, once the new cards exist.
void ClubBoardScreen::bindCourtCards()
{
    // Starts from an empty group, so running this again on the same cards does not add to their
    // earlier bindings.
    m_binder->clear(editing::EditItemBinder::Group::COURTS);
    const auto& view = m_editing->drag().view();
    for (CourtCard* card : m_cards) {
        const CourtView& court = card->court();
        if (m_editing->possible())
            for (const auto& [label, playerId] : card->proposedLabels())
                m_binder->bind(editing::EditItemBinder::Group::COURTS,
                               label,
                               editing::EditItem::proposed(court.courtId, playerId));
        // Selectors are for filling a court by hand: it must be enabled and have no next game, and
        // this window must control the event with an editing session open. A court that already
        // has a proposal is edited through its names instead.
        const bool selectors = court.enabled && !court.nextGame && m_editing->sessionEditing()
                               && isController() && m_editing->hasFacade();
        if (!selectors) {
            card->setCourtEditor(nullptr);
            continue;
        }
        std::vector<std::pair<std::string, QString>> players;
        for (const auto& id : view.fillCandidates) {
            const domain::Player* player =
                m_session.openEvent ? m_session.openEvent->findPlayer(id) : nullptr;
            // An id the open event does not know is still offered, with the id itself as its
            // label.
            players.emplace_back(id, player ? fromStd(player->displayName()) : fromStd(id));
        }
        card->setCourtEditor(new editing::NextAssignmentSelectors(
            *m_editing, court.courtId, fromStd(court.name), std::move(players), card));
    }
}

// Brings the header's editing controls, the recovery controls and the live matching drawer in line
// with the editing state. It runs on each change the editing object reports while an event is
// open, after renderControls.
void ClubBoardScreen::renderEditing()
{
    const bool hasFacade = m_editing->hasFacade();
    // isHidden() asks whether the button itself was hidden. isVisible() would also be false while
    // a parent is not yet shown, and Edit Proposals would then appear beside the recovery button.
    const bool attention = m_recovery && !m_recovery->primaryButton()->isHidden();
    const bool controller = isController();
    const bool busy = m_editing->busy();
    const auto& session = m_editing->session();

    m_editButton->setVisible(hasFacade && !attention);
    // The order of the cases matters: a call in flight wins over an open session, and within a
    // session the start-on-approval wording wins over the plain approval.
    m_editButton->setLabel(m_editing->callInFlight()             ? tr("Saving proposals…")
                           : session && session->startOnApproval ? tr("Approve & Start Round")
                           : session                             ? tr("Approve Proposals")
                                                                 : tr("Edit Proposals"));
    m_editButton->setVariant(session ? ActionButton::Variant::Warning
                                     : ActionButton::Variant::Primary);
    m_editButton->setEnabled(m_editing->possible() && !busy);
    // These two buttons stay visible to a window that does not control the event, but disabled.
    m_chooseStartButton->setVisible(hasFacade && m_editing->awaitingStartChoice());
    m_chooseStartButton->setEnabled(controller && !busy);
    m_rebuildButton->setVisible(hasFacade && session.has_value());
    m_rebuildButton->setEnabled(controller && !busy);

    m_editingCaption->setVisible(hasFacade);
    if (m_editing->possible()) {
        m_editingCaption->setTextRole(TextRole::Success);
        m_editingCaption->setTextAndToolTip(m_editing->adjusting()
                                                ? tr("Adjusting proposal…")
                                                : tr("Proposal editable · drag or Enter"),
                                            tr("Drag names between the waiting list and proposed "
                                               "courts, or select two names with Enter. "
                                               "Highlighted targets are available; the Event "
                                               "checks other rules when you drop. Approve "
                                               "Proposals when the next round is ready."));
    } else {
        // While editing is not possible, the caption gives the reason; the tooltip repeats it in
        // full in case the caption has no room.
        m_editingCaption->setTextRole(TextRole::Muted);
        m_editingCaption->setTextAndToolTip(m_editing->refusal(), m_editing->refusal());
    }
    // An editing call in progress also holds back the recovery actions, so the two do not run
    // against each other from this board.
    if (m_recovery) {
        m_recovery->primaryButton()->setEnabled(!busy);
        m_recovery->finishRoundNow()->setBoardBusy(busy);
    }
    m_binder->refresh();
    updateLiveMatching();
}

void ClubBoardScreen::openLiveMatching()
{
    if (!m_session.openEvent)
        return;
    if (m_drawer)
        m_drawer->deleteLater();
    auto* drawer = new LiveMatchingDrawer(context(), this);
    connect(drawer, &LiveMatchingDrawer::pairRequested, this, &ClubBoardScreen::openPair);
    // Adjusting from the drawer begins editing with HEADER as its entry source.
    connect(drawer, &LiveMatchingDrawer::adjustRequested, this, [this] {
        m_editing->begin(domain::EditingEntrySource::HEADER);
    });
    // Must be set before updateLiveMatching(), which finds the drawer through m_drawer. The drawer
    // thus has its state before it opens.
    m_drawer = drawer;
    updateLiveMatching();
    drawer->openDrawer();
}

void ClubBoardScreen::updateLiveMatching()
{
    // The cast gives null when no drawer is open or when another kind is, such as the settings
    // drawer, so callers need not check first.
    auto* drawer = qobject_cast<LiveMatchingDrawer*>(m_drawer.data());
    if (!drawer || !m_session.openEvent)
        return;
    // The last argument is false during an editing call, even if editing is otherwise possible.
    drawer->setState(
        *m_session.openEvent, m_view, m_editing->possible() && !m_editing->callInFlight());
}

} // namespace qv::ui::board
