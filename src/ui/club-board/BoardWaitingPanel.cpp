// The waiting panel of the Club Board: the checked-in players in tabs, a row each.
#include "club-board/BoardScreenParts.h"
#include "club-board/BoardWidgets.h"
#include "club-board/ClubBoardScreen.h"
#include "club-board/PlayerActions.h"
#include "editing/EditItemBinder.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace qv::ui::board {

using namespace parts;

// The waiting panel: check-in, the list tabs and the rows of the chosen list.
void ClubBoardScreen::buildWaitingPanel()
{
    auto* waitingLayout = new QVBoxLayout(m_waitingPanel);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingLayout->setSpacing(theme::kSpaceS);
    auto* waitingHeader = new QHBoxLayout;
    auto* waitingHeading = new Heading(tr("Waiting"), 2, m_waitingPanel);
    waitingHeading->setObjectName(QStringLiteral("waitingHeading"));
    waitingHeader->addWidget(waitingHeading, 1);
    waitingHeader->addWidget(m_checkInButton);
    m_checkInButton->setMinimumHeight(kTouchHeight);
    waitingLayout->addLayout(waitingHeader);
    m_tabs->setAccessibleName(tr("Player status"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 6px 8px; }"));
    // Tabs are added in the order of kPlayerLists, and a tab's index is later used to look up its
    // list there. The counts start at 0 until renderWaiting sets the real ones.
    for (PlayerList list : runtime::kPlayerLists)
        m_tabs->addTab(listLabel(list, 0));
    waitingLayout->addWidget(m_tabs);
    m_listArea->setWidgetResizable(true);
    m_listArea->setFrameShape(QFrame::NoFrame);
    m_listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listArea->setWidget(m_list);
    // The layout is owned by m_list and fetched again through m_list->layout(). renderWaiting
    // casts it to QVBoxLayout, so its type must not change without changing that cast.
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, theme::kSpaceS, 0);
    m_list->layout()->setSpacing(theme::kSpaceXs);
    waitingLayout->addWidget(m_listArea, 1);
    // Connected only after the tabs are added: the first addTab makes that tab current and emits
    // currentChanged, which would run renderWaiting before the list was set up.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // QTabBar reports -1 when it has no current tab, which would be out of range as an array
        // index.
        if (index >= 0) {
            m_tab = runtime::kPlayerLists[static_cast<std::size_t>(index)];
            renderWaiting();
        }
    });
    connect(m_checkInButton, &QPushButton::clicked, this, [this] { openCheckIn(false); });
}

// Rebuilds the whole list from m_view instead of updating rows in place, so no widget inside the
// list may be kept by pointer from one call to the next.
void ClubBoardScreen::renderWaiting()
{
    const BoardTypography type = typography();
    m_checkInButton->setEnabled(m_view.permissions.checkIn);
    // Position i means the same list in kPlayerLists, in m_view.lists and in the tab bar.
    for (std::size_t i = 0; i < runtime::kPlayerLists.size(); ++i)
        m_tabs->setTabText(
            static_cast<int>(i),
            listLabel(runtime::kPlayerLists[i], static_cast<int>(m_view.lists[i].size())));
    // Multiplying before dividing matters in integers: a status size of 30 gives 22, while 3 / 4
    // on its own would be 0.
    m_tabs->setFont(
        theme::font(m_presentation ? type.status * 3 / 4 : theme::kFontSmall, QFont::DemiBold));
    // Read before the rows go, because emptying the list can shrink the scroll range and lose the
    // position. It is put back at the end, where the scroll bar limits it to the range it then
    // has.
    const int scroll = m_listArea->verticalScrollBar()->value();
    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
    // The group is cleared while the name buttons that buildRow bound to it still exist;
    // clearLayout then schedules them for deletion.
    m_binder->clear(editing::EditItemBinder::Group::WAITING_LIST);
    clearLayout(layout);
    m_listArea->setAccessibleName(listName(m_tab));
    const auto& rows = m_view.list(m_tab);
    if (rows.empty()) {
        auto* empty = new PlainLabel(tr("No players"), m_list);
        empty->setTextRole(TextRole::Muted);
        empty->setFont(theme::font(type.listName));
        layout->addWidget(empty);
    }
    for (std::size_t index : rows)
        layout->addWidget(buildRow(m_view.players[index], m_tab));
    // Takes up the spare height so that a short list stays at the top. It is a layout item like
    // the rows, so the next clearLayout removes it too.
    layout->addStretch(1);
    m_listArea->verticalScrollBar()->setValue(scroll);
}

// Builds one row as a child of m_list, and the caller places it in the layout. The chips and
// buttons shown depend on the player and on which list is open, so the same player can look
// different under another tab.
QWidget* ClubBoardScreen::buildRow(const PlayerView& player, PlayerList list)
{
    using domain::BoardPlayerStatus;
    const BoardTypography type = typography();
    const QString playerName = fromStd(player.name);
    auto* row = new QFrame(m_list);
    row->setObjectName(QStringLiteral("playerRow:") + fromStd(player.id));
    row->setAccessibleName(playerName);
    // A row that also carries a state or "Sits out next" chip puts the name on a line of its
    // own: beside the chips and icons a name would be cut to a few letters.
    const bool chipped =
        list == PlayerList::ALL || player.sitsOutNext || player.state == BoardPlayerStatus::LEAVING;
    // Created without a parent because its place depends on `chipped`: on a second line under the
    // name, or as the row's only layout.
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceXs);

    auto* name = new PlayerNameButton(player.gender, playerName, type.listName, row);
    name->setMinimumHeight(kTouchHeight);
    name->setAccessibleName(tr("View %1 details").arg(playerName));
    if (chipped) {
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(theme::kSpaceXs);
        lines->addWidget(name);
        lines->addLayout(layout);
        // The stretch comes first, so the chips and icons added later sit at the right end of
        // their line.
        layout->addStretch(1);
    } else {
        row->setLayout(layout);
        layout->addWidget(name, 1);
    }
    // Copied for the click handlers, which run long after this call, when the `player` reference
    // may no longer be valid.
    const std::string playerId = player.id;
    connect(name, &QPushButton::clicked, this, [this, playerId] { openPlayerDetails(playerId); });
    // A player with an edit item gets an accessible name that tells its role, replacing the one
    // set above, and its name button is bound to that item.
    if (const auto item = editItemFor(player)) {
        name->setAccessibleName(
            (player.proposed ? tr("Next up player %1") : tr("Waiting player %1")).arg(playerName));
        m_binder->bind(editing::EditItemBinder::Group::WAITING_LIST, name, *item);
    }

    // An unknown player has no skill level worth showing, so the chip is left out.
    if (player.known) {
        auto* band = new BandChip(player.skillLevel, row);
        connect(
            band, &QPushButton::clicked, this, [this, playerId] { openPlayerDetails(playerId); });
        layout->addWidget(band);
    }
    // This chip takes the place of the state chip: in the All list, a playing player who sits out
    // next shows only this one.
    if (player.sitsOutNext) {
        auto* chip =
            new StatusChip(tr("Sits out next"), Tone::Warning, StatusChip::Emphasis::Outline, row);
        setPlainToolTip(chip, tr("Not in the next round proposal"));
        layout->addWidget(chip);
    } else if (list == PlayerList::ALL || player.state == BoardPlayerStatus::LEAVING) {
        const Tone tone = player.state == BoardPlayerStatus::LEAVING   ? Tone::Danger
                          : player.state == BoardPlayerStatus::AWAY    ? Tone::Warning
                          : player.state == BoardPlayerStatus::PLAYING ? Tone::Accent
                                                                       : Tone::Neutral;
        layout->addWidget(
            new StatusChip(stateLabel(player.state), tone, StatusChip::Emphasis::Soft, row));
    }
    if (player.pairingId) {
        // The symbol alone says little to a screen reader, so the partner's name goes into both
        // the accessible name and the tooltip.
        auto* paired =
            new StatusChip(QStringLiteral("\u221e"), Tone::Info, StatusChip::Emphasis::Soft, row);
        const QString partner = tr("Paired with %1").arg(fromStd(player.partnerName));
        paired->setAccessibleName(partner);
        setPlainToolTip(paired, partner);
        layout->addWidget(paired);
    }

    for (const runtime::PlayerAction action : player.quickActions) {
        const PlayerActionLook look = lookOf(action);
        auto* icon = new IconButton(look.glyph, look.label, look.tone, row);
        icon->setEnabled(m_view.permissions.playerActions);
        // Captures a copy of the whole player, not just the id, because sendPlayerAction takes the
        // player and the view may have been replaced by the time of the click.
        connect(icon, &QToolButton::clicked, this, [this, player, action] {
            // PAIR only opens the pairing step for this player; the other actions are sent as
            // commands straight away.
            if (action == runtime::PlayerAction::PAIR) {
                openPair(player.id);
                return;
            }
            const QString failure = action == runtime::PlayerAction::REMOVE_PAIRING
                                        ? tr("The pairing was not removed: ")
                                        : QString();
            // runCommand supplies `done`, which is handed on to sendPlayerAction as its completion
            // callback.
            runCommand(failure, [this, player, action](auto done) {
                sendPlayerAction(m_facade, eventRef(), player, action, std::move(done));
            });
        });
        layout->addWidget(icon);
    }

    // Players without a payment record get no button at all. The button's face shows only the
    // status word, and the amount appears in the tooltip.
    if (player.payment) {
        const bool paid = player.payment->status == domain::PaymentStatus::PAID;
        const QString amount = moneyText(player.payment->amountMinor);
        auto* payment = new IconButton(
            paid ? tr("Paid") : tr("Unpaid"),
            tr("Payment for %1: %2").arg(playerName, paid ? tr("paid") : tr("unpaid")),
            paid ? Tone::Success : Tone::Warning,
            row,
            IconButton::Face::WORD);
        payment->setObjectName(QStringLiteral("paymentButton"));
        setPlainToolTip(payment, (paid ? tr("Paid · %1") : tr("Unpaid · %1")).arg(amount));
        payment->setEnabled(m_view.permissions.confirmPayment);
        connect(payment, &QToolButton::clicked, this, [this, playerId] { openPayment(playerId); });
        layout->addWidget(payment);
    }
    return row;
}

} // namespace qv::ui::board
