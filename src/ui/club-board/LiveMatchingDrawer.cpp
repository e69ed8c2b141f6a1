/*
 * Lays out the drawer's fixed frame once in the constructor and leaves all changing content to
 * setState, which can be called again for every new state. Until the first setState the labels are
 * blank and there is no player to start a pairing from. The pair and adjust buttons only emit
 * signals for the owner to act on, while removing a pairing goes straight to the facade. Closing
 * the drawer schedules its own deletion, so an owner must not keep using a plain pointer to it
 * afterwards.
 */
#include "club-board/LiveMatchingDrawer.h"

#include "club-board/BoardWidgets.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qv::ui::board {
namespace {

QString playerName(const runtime::EventState& state, const std::string& playerId)
{
    // A pairing can name an id that the state does not know; the raw id is then shown, so the row
    // still says who is meant.
    const domain::Player* player = state.findPlayer(playerId);
    return QString::fromStdString(player ? player->displayName() : playerId);
}

} // namespace

LiveMatchingDrawer::LiveMatchingDrawer(BoardContext context, QWidget* host)
    : SideDrawer(tr("Live Matching"), 360, host)
    , m_context(std::move(context))
    , m_status(new PlainLabel(this))
    , m_pairingRound(new PlainLabel(this))
    , m_pair(new ActionButton(ActionButton::Variant::Secondary, tr("+ Pair Players"), this))
    , m_adjust(new ActionButton(ActionButton::Variant::Primary, tr("View / Adjust"), this))
    , m_pairs(new QWidget(this))
{
    setObjectName(QStringLiteral("liveMatchingDrawer"));
    setAccessibleName(tr("Live Matching"));
    m_status->setObjectName(QStringLiteral("nextRoundStatus"));
    m_status->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    m_pairingRound->setObjectName(QStringLiteral("pairingRound"));
    m_pairingRound->setWordWrap(true);
    bodyLayout()->addWidget(m_status);
    bodyLayout()->addWidget(m_pairingRound);
    auto* buttons = new QHBoxLayout;
    for (ActionButton* button : {m_pair, m_adjust}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    bodyLayout()->addLayout(buttons);
    bodyLayout()->addWidget(new Heading(tr("Active pairs"), 3, this));
    new QVBoxLayout(m_pairs);
    m_pairs->layout()->setContentsMargins(0, 0, 0, 0);
    m_pairs->layout()->setSpacing(theme::kSpaceXs);
    bodyLayout()->addWidget(m_pairs);
    bodyLayout()->addStretch(1);
    // The button is enabled from construction, before any setState has chosen a player, so the
    // empty id has to be checked here as well.
    connect(m_pair, &QPushButton::clicked, this, [this] {
        if (!m_firstPlayerId.empty())
            emit pairRequested(m_firstPlayerId);
    });
    // Closing comes first, and the signal can still be emitted because the closed signal leads to
    // deleteLater, which waits for the event loop, and not to an immediate delete.
    connect(m_adjust, &QPushButton::clicked, this, [this] {
        closeDrawer();
        emit adjustRequested();
    });
    connect(this, &SideDrawer::closed, this, &QObject::deleteLater);
}

void LiveMatchingDrawer::setState(const runtime::EventState& state,
                                  const BoardView& view,
                                  bool canAdjust)
{
    const auto& runtime = state.runtime;
    const bool locked = runtime && runtime->nextRoundLockedAt.has_value();
    // A missing proposal outranks the lock: without one the text is "Not ready" even if a lock
    // time is set.
    m_status->setText(tr("Next-round status: ")
                      + (!state.pendingProposal ? tr("Not ready")
                         : locked               ? tr("Locked")
                                                : tr("Ready")));
    // With no runtime the round counts as 0 and as unlocked, so changes are announced for Round 1.
    // During round 4 an unlocked next round gives Round 5; once it is locked, round 5 is settled
    // and the text names Round 6.
    const std::int64_t round = runtime ? runtime->roundNumber : 0;
    m_pairingRound->setText(locked ? tr("Pairing changes apply from Round %1").arg(round + 2)
                                   : tr("Pairing changes apply to Round %1").arg(round + 1));
    const auto& checkedIn = view.list(PlayerList::ALL);
    // The list holds positions in view.players, not players. The empty check must come first,
    // since front() on an empty list is undefined.
    m_firstPlayerId = checkedIn.empty() ? std::string() : view.players[checkedIn.front()].id;
    m_pair->setEnabled(!m_firstPlayerId.empty());
    m_adjust->setEnabled(canAdjust);

    auto* layout = m_pairs->layout();
    // takeAt hands over the layout item but not its widget, so both are disposed of. The widget is
    // hidden at once because deleteLater only runs later, and the old rows would otherwise stay
    // visible beside the new ones.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    bool any = false;
    for (const auto& pairing : state.eventPlayerPairings) {
        if (!pairing.isActive())
            continue;
        any = true;
        auto* row = new QWidget(m_pairs);
        row->setObjectName(QStringLiteral("activePair"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const QString names = playerName(state, pairing.player1Id) + QStringLiteral(" + ")
                              + playerName(state, pairing.player2Id);
        rowLayout->addWidget(new PlainLabel(names, row), 1);
        auto* remove =
            new IconButton(QStringLiteral("\u2702"), tr("Remove Pairing"), Tone::Info, row);
        remove->setEnabled(m_context.enabled);
        // Copied because the click comes long after this call, when the state passed in may no
        // longer exist.
        const std::string pairingId = pairing.id;
        connect(remove, &QToolButton::clicked, this, [this, pairingId] {
            // The refreshed drawer shows the pair gone, or still there.
            m_context.facade.removePairing(
                m_context.event(), pairingId, [](Result<CommandReport>) {});
        });
        rowLayout->addWidget(remove);
        layout->addWidget(row);
    }
    if (!any) {
        auto* none = new PlainLabel(tr("No active pairs"), m_pairs);
        none->setTextRole(TextRole::Muted);
        layout->addWidget(none);
    }
}

} // namespace qv::ui::board
