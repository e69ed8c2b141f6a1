// The dialogs and drawers the Club Board opens.
#include "club-board/BoardScreenParts.h"
#include "club-board/CheckInDialog.h"
#include "club-board/ClubBoardScreen.h"
#include "club-board/ClubPlayersDrawer.h"
#include "club-board/EventDialogs.h"
#include "club-board/LiveEventSettingsDrawer.h"
#include "club-board/PlayerDialogs.h"
#include "widgets/SideDrawer.h"

#include <set>

namespace qv::ui::board {

using namespace parts;

void BoardContext::reportWarnings(const CommandReport& report) const
{
    for (const auto& warning : report.warnings)
        notify(Toast::Severity::Warning, QString::fromStdString(warning));
}

// Opens the check-in dialog without blocking: the function returns while the dialog is still up,
// so work that must wait for its end belongs in afterClose.
void ClubBoardScreen::openCheckIn(bool newPlayer, std::function<void()> afterClose)
{
    if (!m_session.openEvent)
        return;
    // PlayerList::ALL yields indexes into m_view.players, so they are turned into ids. The set is
    // a snapshot of the board at opening time.
    std::set<std::string> checkedIn;
    for (std::size_t index : m_view.list(PlayerList::ALL))
        checkedIn.insert(m_view.players[index].id);
    // An event without a fee is passed on as a fee of 0.
    auto* dialog = new CheckInDialog(
        context(), m_session.openEvent->event.feeMinor.value_or(0), checkedIn, newPlayer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted on accepting and on cancelling alike, so afterClose runs either way. An
    // empty function must not be connected, since calling it would throw.
    if (afterClose)
        connect(dialog, &QDialog::finished, this, [afterClose] { afterClose(); });
    dialog->open();
}

void ClubBoardScreen::openClubPlayers()
{
    if (!m_session.openEvent)
        return;
    // The drawers share m_drawer, so a new one replaces the last. deleteLater puts off the
    // deletion until control is back in the event loop, which matters if this call came from the
    // old drawer's own signal.
    if (m_drawer)
        m_drawer->deleteLater();
    std::set<std::string> checkedIn;
    for (std::size_t index : m_view.list(PlayerList::ALL))
        checkedIn.insert(m_view.players[index].id);
    auto* drawer = new ClubPlayersDrawer(
        context(), m_session.openEvent->event.feeMinor.value_or(0), checkedIn, this);
    // The drawer's record is handed over, so the details open even for a player the open event
    // does not list.
    connect(drawer, &ClubPlayersDrawer::playerChosen, this, [this](const domain::Player& player) {
        openPlayerDetails(player.id, player);
    });
    // The check-in dialog can outlast the drawer. The QPointer turns null when the drawer is
    // destroyed, and the reload is then skipped.
    connect(drawer,
            &ClubPlayersDrawer::newPlayerRequested,
            this,
            [this, drawer = QPointer<ClubPlayersDrawer>(drawer)] {
                openCheckIn(true, [drawer] {
                    if (drawer)
                        drawer->reload();
                });
            });
    m_drawer = drawer;
    drawer->openDrawer();
}

// Shows the given record, or without one the open event's record for playerId. If neither exists,
// nothing opens.
void ClubBoardScreen::openPlayerDetails(const std::string& playerId,
                                        std::optional<domain::Player> record)
{
    if (!m_session.openEvent)
        return;
    if (!record)
        if (const domain::Player* known = m_session.openEvent->findPlayer(playerId))
            record = *known;
    if (!record)
        return;
    // Null for a player who is not checked in; the dialog then gets nullopt in place of the
    // board's data.
    const PlayerView* onBoard = m_view.findCheckedIn(playerId);
    auto* dialog = new PlayerDetailsDialog(
        context(), *record, onBoard ? std::optional<PlayerView>(*onBoard) : std::nullopt, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ClubBoardScreen::openPair(const std::string& playerId)
{
    if (!m_session.openEvent)
        return;
    const PlayerView* player = m_view.findCheckedIn(playerId);
    if (!player)
        return;
    // Candidates: checked-in players of the club, in club creation order.
    std::vector<domain::Player> candidates;
    // Players who already have a pairing are not removed from the candidates; their ids go to the
    // dialog as a separate set.
    std::set<std::string> paired;
    for (std::size_t index : m_view.list(PlayerList::ALL))
        if (m_view.players[index].pairingId)
            paired.insert(m_view.players[index].id);
    for (const auto& clubPlayer : m_session.openEvent->players)
        if (clubPlayer.id != playerId && m_view.findCheckedIn(clubPlayer.id))
            candidates.push_back(clubPlayer);
    auto* dialog = new PairPlayerDialog(context(), *player, candidates, paired, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Needs a checked-in player with a payment entry and the permission to confirm it; otherwise the
// request is dropped silently.
void ClubBoardScreen::openPayment(const std::string& playerId)
{
    const PlayerView* player = m_view.findCheckedIn(playerId);
    if (!player || !player->payment || !m_view.permissions.confirmPayment)
        return;
    auto* dialog = new ConfirmPaymentDialog(context(), *player, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ClubBoardScreen::openSettings()
{
    if (!m_session.openEvent)
        return;
    if (m_drawer)
        m_drawer->deleteLater();
    auto* drawer = new LiveEventSettingsDrawer(context(), *m_session.openEvent, this);
    m_drawer = drawer;
    drawer->openDrawer();
}

// The permission is checked again here, not only through the footer button's enabled state,
// because the view may have changed since that button was drawn.
void ClubBoardScreen::openEndEvent()
{
    if (!m_session.openEvent || !m_view.permissions.endEvent)
        return;
    auto* dialog = new EndEventDialog(
        context(), fromStd(m_session.openEvent->event.name), m_view.totals, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// The footer's Start Round comes here when no proposal is pending; with one pending it starts the
// round directly.
void ClubBoardScreen::openGenerateAndStart()
{
    if (!isController())
        return;
    auto* dialog = new GenerateAndStartDialog(context(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace qv::ui::board
