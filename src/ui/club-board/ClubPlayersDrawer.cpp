/*
 * Draws a side drawer with the club's players, where one can be picked or checked in to the open
 * event. reload() fetches the players into m_players, and render() builds the rows again from that
 * list, the filter and m_checkedIn. checkIn() sends the command through the context's facade, and
 * its answer leads back to render(). While it waits, m_busy blocks a second check-in, picking a
 * player and the close buttons. The drawer deletes itself once closed, so the answers first check
 * that it still exists.
 */
#include "club-board/ClubPlayersDrawer.h"

#include "club-board/BoardWidgets.h"
#include "club-board/PlayerFilter.h"
#include "widgets/ActionButton.h"
#include "widgets/FormErrorArea.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui::board {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

ClubPlayersDrawer::ClubPlayersDrawer(BoardContext context,
                                     std::int64_t eventFeeMinor,
                                     std::set<std::string> checkedIn,
                                     QWidget* host)
    : SideDrawer(tr("Club Players"), 420, host)
    , m_context(std::move(context))
    , m_feeMinor(eventFeeMinor)
    , m_checkedIn(std::move(checkedIn))
    , m_filter(new PlayerFilter(tr("Search club players"), false, this))
    , m_error(new FormErrorArea(this))
    , m_list(new QWidget(this))
    , m_newPlayer(new ActionButton(ActionButton::Variant::Secondary, tr("New Player"), this))
    , m_close(new ActionButton(ActionButton::Variant::Secondary, tr("Close"), this))
{
    setObjectName(QStringLiteral("clubPlayersDrawer"));
    setAccessibleName(tr("Club Players"));
    auto* top = new QHBoxLayout;
    top->addWidget(m_newPlayer);
    top->addStretch(1);
    bodyLayout()->addLayout(top);
    bodyLayout()->addWidget(m_filter);
    bodyLayout()->addWidget(m_error);
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, 0, 0);
    m_list->layout()->setSpacing(theme::kSpaceXs);
    bodyLayout()->addWidget(m_list);
    bodyLayout()->addStretch(1);
    footerLayout()->addStretch(1);
    footerLayout()->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            closeDrawer();
    });
    connect(m_newPlayer, &QPushButton::clicked, this, &ClubPlayersDrawer::newPlayerRequested);
    connect(m_filter, &PlayerFilter::changed, this, &ClubPlayersDrawer::render);
    connect(this, &SideDrawer::closed, this, &QObject::deleteLater);
    // Comes last, because reload() draws at once and needs the list's layout from above.
    reload();
}

// Draws the loading text first, then asks for the players. If that fails, the error is shown and
// the players of an earlier load, if there were some, are listed again.
void ClubPlayersDrawer::reload()
{
    m_loading = true;
    render();
    QPointer<ClubPlayersDrawer> self(this);
    m_context.facade.listClubPlayers([self](Result<std::vector<domain::Player>> players) {
        if (!self)
            return;
        self->m_loading = false;
        if (!players)
            self->m_error->showMessage(tr("Club players could not be loaded."));
        else
            self->m_players = std::move(*players);
        self->render();
    });
}

void ClubPlayersDrawer::render()
{
    auto* layout = m_list->layout();
    // The layout item does not own its widget, so both are removed. The rows go through
    // deleteLater() because render() can be running inside the click of a row's own button, by way
    // of checkIn(); deleting that button at once would destroy it in the middle of its own signal.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (m_loading) {
        layout->addWidget(new PlainLabel(tr("Loading players…"), m_list));
        return;
    }
    const auto players = m_filter->apply(m_players);
    if (players.empty())
        layout->addWidget(new PlainLabel(tr("No players found."), m_list));
    for (const auto& player : players) {
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("clubPlayerRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(theme::kSpaceXs);
        const QString name = fromStd(player.displayName());
        auto* nameButton = new PlayerNameButton(player.gender, name, theme::kFontBody, row);
        nameButton->setMinimumHeight(40);
        nameButton->setAccessibleName(name);
        // The player is copied into the handler, since the filtered list it came from is gone when
        // render() returns.
        connect(nameButton, &QPushButton::clicked, this, [this, player] {
            if (m_busy)
                return;
            emit playerChosen(player);
            closeDrawer();
        });
        rowLayout->addWidget(nameButton, 1);
        rowLayout->addWidget(new BandChip(player.skillLevel, row));
        auto* skill = new PlainLabel(QString::number(player.skillLevel), row);
        skill->setAccessibleName(tr("Skill %1 of 10").arg(player.skillLevel));
        rowLayout->addWidget(skill);
        if (!player.active)
            rowLayout->addWidget(
                new StatusChip(tr("Inactive"), Tone::Neutral, StatusChip::Emphasis::Outline, row));
        // The chip wins over the button, so a player marked as checked in gets no second button. A
        // player who is not marked gets one only if active and if the context allows changes.
        if (m_checkedIn.contains(player.id)) {
            rowLayout->addWidget(new StatusChip(
                tr("Already checked in"), Tone::Neutral, StatusChip::Emphasis::Soft, row));
        } else if (player.active && m_context.enabled) {
            // While a check-in waits, only the row that matches m_checkingIn changes its text, but
            // the buttons of the other rows are disabled too.
            auto* button =
                new ActionButton(ActionButton::Variant::Primary,
                                 m_checkingIn == player.id ? tr("Checking in…") : tr("Check in"),
                                 row);
            button->setAccessibleName(tr("Check in %1").arg(name));
            button->setEnabled(!m_busy);
            connect(button, &QPushButton::clicked, this, [this, player] { checkIn(player); });
            rowLayout->addWidget(button);
        }
        layout->addWidget(row);
    }
}

// Switches only the buttons that last as long as the drawer. The check-in buttons in the rows read
// m_busy when they are built, so a change here needs a render() after it.
void ClubPlayersDrawer::setBusy(bool busy)
{
    m_busy = busy;
    m_close->setEnabled(!busy);
    closeButton()->setEnabled(!busy);
    m_newPlayer->setEnabled(!busy);
}

void ClubPlayersDrawer::checkIn(const domain::Player& player)
{
    if (m_busy || !m_context.enabled)
        return;
    m_error->clear();
    m_checkingIn = player.id;
    setBusy(true);
    render();
    const QString name = fromStd(player.displayName());
    QPointer<ClubPlayersDrawer> self(this);
    // The event reference is asked for at this moment, so the command carries the current one and
    // not the one from when the drawer opened.
    m_context.facade.checkIn(m_context.event(),
                             player.id,
                             m_feeMinor,
                             [self, name, id = player.id](Result<CommandReport> result) {
                                 if (!self)
                                     return;
                                 self->setBusy(false);
                                 self->m_checkingIn.clear();
                                 if (!result) {
                                     const QString message = fromStd(result.error().message);
                                     self->m_error->showMessage(message);
                                     self->m_context.notify(Toast::Severity::Error, message);
                                 } else {
                                     // Noted here without loading the list again; the render()
                                     // below then shows the chip in place of the button.
                                     self->m_checkedIn.insert(id);
                                     self->m_context.notify(Toast::Severity::Success,
                                                            tr("%1 checked in.").arg(name));
                                     self->m_context.reportWarnings(*result);
                                 }
                                 self->render();
                             });
}

void ClubPlayersDrawer::keyPressEvent(QKeyEvent* event)
{
    // Escape is swallowed while a check-in waits, in line with the disabled close buttons; other
    // keys go on to SideDrawer.
    if (m_busy && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    SideDrawer::keyPressEvent(event);
}

} // namespace qv::ui::board
