/*
 * Shows one court as a drawn playing surface with name, status and player labels on top. The
 * constructor builds the widget tree once; show() then copies the given view into m_court, refills
 * the texts, chips and labels, and requests a repaint. Painting, status placement and the button
 * handlers read m_court later, and show() is the one place that writes it. The buttons do not
 * switch the court themselves: they emit enableRequested, and the card looks different only after
 * show() is called with a changed view.
 */
#include "club-board/CourtCard.h"

#include "club-board/BoardWidgets.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui::board {
namespace {

using runtime::CourtState;

// Joins the players in team order, so two players give "A / B", one gives "A", and an empty team
// gives an empty string.
QString teamText(const std::vector<CourtPlayerView>& team)
{
    QStringList names;
    for (const auto& player : team)
        names << courtPlayerName(player);
    return names.join(QStringLiteral(" / "));
}

// CHANGEOVER and READY share one word, so the five states handled here give four words. There is
// no default label, which lets a compiler warn when a state is added; a value outside the cases
// ends in the empty string below.
QString stateWord(CourtState state)
{
    switch (state) {
    case CourtState::DISABLED:
        return CourtCard::tr("DISABLED");
    case CourtState::PLAYING:
        return CourtCard::tr("PLAYING");
    // A free court with its next game proposed, in the changeover or before it.
    case CourtState::CHANGEOVER:
    case CourtState::READY:
        return CourtCard::tr("READY");
    case CourtState::AVAILABLE:
        return CourtCard::tr("AVAILABLE");
    }
    return {};
}

// The names on the court belong to the proposed game once there is one, so the words over them
// say "Up next" even while the current game still plays there (that one is named under the
// drawing).
enum class CourtStatus
{
    UNAVAILABLE,
    UP_NEXT,
    PLAYING_NOW,
    AVAILABLE
};

// The order of the tests decides. A court that is off is unavailable whatever games it holds, and
// a next game wins over a current one: with both set the result is UP_NEXT. show() picks the names
// to draw by the same preference, so the two must change together or the words would describe the
// wrong game.
CourtStatus statusOf(const CourtView& court)
{
    if (!court.enabled)
        return CourtStatus::UNAVAILABLE;
    if (court.nextGame)
        return CourtStatus::UP_NEXT;
    if (court.currentGame)
        return CourtStatus::PLAYING_NOW;
    return CourtStatus::AVAILABLE;
}

QString statusWords(CourtStatus status)
{
    switch (status) {
    case CourtStatus::UNAVAILABLE:
        return CourtCard::tr("Unavailable");
    case CourtStatus::UP_NEXT:
        return CourtCard::tr("Up next");
    case CourtStatus::PLAYING_NOW:
        return CourtCard::tr("Playing now");
    case CourtStatus::AVAILABLE:
        return CourtCard::tr("Available for play");
    }
    return {};
}

// The tone only backs up the text from statusWords, so a new status needs a case in both
// functions.
Tone statusTone(CourtStatus status)
{
    switch (status) {
    case CourtStatus::UNAVAILABLE:
        return Tone::Neutral;
    case CourtStatus::UP_NEXT:
        return Tone::Warning;
    case CourtStatus::PLAYING_NOW:
        return Tone::Accent;
    case CourtStatus::AVAILABLE:
        return Tone::Success;
    }
    return Tone::Neutral;
}

// Empties a layout so it can be filled again. takeAt(0) removes the first item and moves the rest
// up, and returns null once the layout is empty, which ends the loop. Deleting an item does not
// delete its widget, so the widget is released separately; deleteLater lets events already under
// way for it finish first.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// m_surface and m_disabledLayer are passed as parents to widgets initialised after them, so they
// must stay declared before those widgets in the class: members are initialised in declaration
// order, not in the order of this list.
CourtCard::CourtCard(QWidget* parent)
    : QFrame(parent)
    , m_surface(new QWidget(this))
    , m_name(new PlainLabel(m_surface))
    , m_status(new StatusChip(QString(), Tone::Neutral, StatusChip::Emphasis::Solid, m_surface))
    , m_upNext(new StatusChip(tr("Up next"), Tone::Warning, StatusChip::Emphasis::Solid, m_surface))
    , m_stateChip(new QPushButton(m_surface))
    , m_teams{new QWidget(m_surface), new QWidget(m_surface)}
    , m_disabledLayer(new QWidget(this))
    , m_padlock(new QPushButton(tr("Enable"), m_disabledLayer))
    , m_playingNow(new PlainLabel(this))
{
    setObjectName(QStringLiteral("courtCard"));
    setProperty("card", true);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    m_name->setObjectName(QStringLiteral("courtName"));
    m_name->setElideMode(Qt::ElideRight);
    m_name->setStyleSheet(QStringLiteral(
        "color: white; background: rgba(0,0,0,0.35); border-radius: 6px; padding: 0px 8px;"));
    m_status->setObjectName(QStringLiteral("courtStatus"));
    m_stateChip->setObjectName(QStringLiteral("courtState"));
    m_stateChip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    // Equal stretches on both sides of the status push the name to the left edge and the state
    // chip to the right edge.
    auto* top = new QHBoxLayout;
    top->setSpacing(theme::kSpaceS);
    m_name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    top->addWidget(m_name);
    top->addStretch(1);
    top->addWidget(m_status, 0, Qt::AlignTop);
    top->addStretch(1);
    top->addWidget(m_stateChip, 0, Qt::AlignTop);

    // A hidden widget takes no room in a layout, so this row stays empty until placeStatus shows
    // the chip.
    m_upNext->setObjectName(QStringLiteral("courtStatusBelow"));
    m_upNext->hide();
    auto* below = new QHBoxLayout;
    below->addStretch(1);
    below->addWidget(m_upNext);
    below->addStretch(1);

    auto* halves = new QHBoxLayout;
    halves->setSpacing(theme::kSpaceXl);
    // Each half gets its column layout here and keeps it; show() fetches it through layout() and
    // only swaps the labels inside. The equal stretch of 1 keeps the halves the same width, so
    // each team stays on its side of the net.
    for (QWidget* team : m_teams) {
        auto* column = new QVBoxLayout(team);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kSpaceS);
        halves->addWidget(team, 1);
    }

    auto* surfaceLayout = new QVBoxLayout(m_surface);
    surfaceLayout->setContentsMargins(
        theme::kSpaceM, theme::kSpaceM, theme::kSpaceM, theme::kSpaceM);
    surfaceLayout->addLayout(top);
    surfaceLayout->addLayout(below);
    surfaceLayout->addStretch(1);
    surfaceLayout->addLayout(halves);
    surfaceLayout->addStretch(1);

    m_playingNow->setObjectName(QStringLiteral("playingNow"));
    m_playingNow->setElideMode(Qt::ElideRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::kSpaceXs);
    layout->setSpacing(theme::kSpaceXs);
    layout->addWidget(m_surface, 1);
    layout->addWidget(m_playingNow);

    // The layer is in no layout, so placeOverlay sets its geometry by hand. This style has no
    // selector and would reach the button inside as well, which is why m_padlock sets its own
    // background, radius and border.
    m_disabledLayer->setStyleSheet(
        QStringLiteral("background: rgba(255,255,255,0.55); border-radius: 8px;"));
    m_padlock->setStyleSheet(QStringLiteral(
        "QPushButton { font-size: 16px; font-weight: 700; min-height: 44px; padding: 0px 16px;"
        " border-radius: 22px; background: white; color: #111827; border: 2px solid #6b7280; }"));
    setPlainToolTip(m_padlock, tr("Enable court"));
    m_disabledLayer->hide();
    // Connected once for the life of the card. The handlers read m_court when clicked, so they
    // name the court shown last and not the one present at construction.
    connect(m_padlock, &QPushButton::clicked, this, [this] {
        emit enableRequested(QString::fromStdString(m_court.courtId), true);
    });
    connect(m_stateChip, &QPushButton::clicked, this, [this] {
        emit enableRequested(QString::fromStdString(m_court.courtId), false);
    });
}

// Fills the card from a view and may be called again at any time with a newer one. The name hides
// QWidget::show(), so on a CourtCard the plain call needs setVisible(true) or a base class
// pointer.
void CourtCard::show(const CourtView& court,
                     const Controls& controls,
                     const BoardTypography& type,
                     int drawingHeight)
{
    // Stored before anything else because placeStatus, called below, works from m_court and not
    // from the argument.
    m_court = court;
    const CourtState state = court.state;
    const QString courtName = QString::fromStdString(court.name);
    setAccessibleName(tr("Court %1").arg(courtName));
    // Equal minimum and maximum fix the height of the drawing, whatever the labels inside would
    // ask for.
    m_surface->setMinimumHeight(drawingHeight);
    m_surface->setMaximumHeight(drawingHeight);

    m_name->setFont(theme::font(type.courtName, QFont::Bold));
    m_name->setText(courtName);
    // The name may take 55% of the card but at least 100 pixels: a width of 300 gives 165, while
    // 150 would give 82 and is lifted to 100. resizeEvent repeats the same formula, so change
    // both.
    m_name->setMaximumWidth(std::max(100, width() * 55 / 100));

    const CourtStatus status = statusOf(court);
    m_status->setText(statusWords(status));
    // Three quarters of the status size, so 20 becomes 15. The state chip and the "Playing now"
    // line use the same fraction.
    m_status->setFont(theme::font(type.status * 3 / 4, QFont::DemiBold));
    m_status->setTone(statusTone(status));
    m_upNext->setFont(m_status->font());
    placeStatus();

    // The chip only ever switches a court off. Switching it on again belongs to the button on the
    // disabled layer, so on a disabled court the chip is plain text: not enabled, out of the tab
    // order, and named by its state word.
    const bool chipIsButton = state != CourtState::DISABLED && controls.canDisable;
    m_stateChip->setText(stateWord(state));
    m_stateChip->setEnabled(chipIsButton);
    m_stateChip->setFocusPolicy(chipIsButton ? Qt::StrongFocus : Qt::NoFocus);
    m_stateChip->setAccessibleName(chipIsButton ? tr("Disable court %1").arg(courtName)
                                                : stateWord(state));
    setPlainToolTip(m_stateChip,
                    chipIsButton ? tr("Disable court")
                    : state == CourtState::DISABLED
                        ? tr("Court disabled")
                        : tr("Use Event settings to change court availability."));
    const bool primary = state == CourtState::PLAYING;
    m_stateChip->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border-radius: 12px; padding: 4px 12px;"
            " font-weight: 700; font-size: %3px; border: none; }")
            .arg(primary ? QStringLiteral("#0f766e") : QStringLiteral("white"),
                 primary ? QStringLiteral("white") : QStringLiteral("#111827"))
            .arg(type.status * 3 / 4));

    // The same preference as in statusOf: the next game if there is one, else the current game,
    // else nothing.
    const std::optional<runtime::GameView>& shown =
        court.nextGame ? court.nextGame : court.currentGame;
    // Dropped before the old labels go. They are released with deleteLater and live until control
    // returns to the event loop, so their pointers would not be null yet and proposedLabels()
    // would still hand them out.
    m_proposedLabels.clear();
    for (int side = 0; side < 2; ++side) {
        // Cleared before the check below, so a court that is disabled or has no game loses its old
        // names. A game with a single team fills the left half and leaves the right one empty.
        clearLayout(m_teams[side]->layout());
        if (state == CourtState::DISABLED || !shown
            || static_cast<int>(shown->teams.size()) <= side)
            continue;
        for (const auto& player : shown->teams[static_cast<std::size_t>(side)]) {
            const QString name = courtPlayerName(player);
            // For a player who is not known, the full text from courtPlayerName stands in for the
            // first name.
            auto* label =
                new FittedNameLabel(genderSymbol(player.gender),
                                    player.known ? QString::fromStdString(player.firstName) : name,
                                    QString::fromStdString(player.lastName),
                                    m_teams[side]);
            label->setObjectName(court.nextGame ? QStringLiteral("proposedPlayer")
                                                : QStringLiteral("playingPlayer"));
            label->setAccessibleName(court.nextGame ? tr("Proposed player %1").arg(name) : name);
            label->setFont(theme::font(type.playerName, QFont::Bold));
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: #111827; "
                                                "border-radius: 8px; padding: 2px 6px; }")
                                     .arg(genderTint(player.gender).name()));
            m_teams[side]->layout()->addWidget(label);
            // Only players of a proposed game are recorded, so a court that shows its current game
            // offers nothing to edit.
            if (court.nextGame)
                m_proposedLabels.emplace_back(label, player.id);
        }
    }

    // Needed only when the next game has taken over the halves; otherwise the current players are
    // already drawn there. teams.at(0) requires the current game to have at least one team, while
    // a second one is optional.
    if (court.currentGame && court.nextGame && state != CourtState::DISABLED) {
        const auto& teams = court.currentGame->teams;
        m_playingNow->setText(tr("Playing now: ") + teamText(teams.at(0)) + tr(" vs ")
                              + (teams.size() > 1 ? teamText(teams[1]) : QString()));
        m_playingNow->setFont(theme::font(type.status * 3 / 4, QFont::DemiBold));
        m_playingNow->show();
    } else {
        m_playingNow->hide();
    }

    m_disabledLayer->setVisible(state == CourtState::DISABLED);
    m_padlock->setAccessibleName(tr("Enable court %1").arg(courtName));
    m_padlock->setEnabled(controls.canEnable);
    // The button's size hint can change with its content, so the overlay is placed again and not
    // only on resize.
    placeOverlay();
    update();
}

// The stored pointers are QPointers, which turn null when a label is destroyed, so only labels
// that still exist are returned. The pointers are good until the next show(), which replaces the
// labels.
std::vector<std::pair<QWidget*, std::string>> CourtCard::proposedLabels() const
{
    std::vector<std::pair<QWidget*, std::string>> labels;
    for (const auto& [label, playerId] : m_proposedLabels)
        if (label)
            labels.emplace_back(label, playerId);
    return labels;
}

// The card takes ownership: the editor becomes its child, and the previous one is deleted.
void CourtCard::setCourtEditor(QWidget* editor)
{
    // Without this test, passing the current editor again would schedule it for deletion and then
    // keep using it.
    if (m_editor == editor)
        return;
    if (m_editor)
        m_editor->deleteLater();
    m_editor = editor;
    if (!editor)
        return;
    // Under the drawing: on the court there is no room for four choosers at a readable size.
    editor->setParent(this);
    layout()->addWidget(editor);
}

void CourtCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_name->setMaximumWidth(std::max(100, width() * 55 / 100));
    placeStatus();
    placeOverlay();
}

// Chooses between the two status chips by width, so at most one of them shows. At 340 pixels or
// more the chip in the top row is used; at 339 the row below appears, and only for a proposed
// game. It depends on both m_court and the width, so show() and resizeEvent both call it.
void CourtCard::placeStatus()
{
    // On a narrow card the state chip alone says what the court is doing, except when the names
    // drawn are the next game's.
    const bool wide = width() >= 340;
    m_status->setVisible(wide);
    m_upNext->setVisible(!wide && statusOf(m_court) == CourtStatus::UP_NEXT);
}

// Lays the disabled layer exactly over the drawing. Both are children of the card, so the surface
// geometry can be used as it is.
void CourtCard::placeOverlay()
{
    m_disabledLayer->setGeometry(m_surface->geometry());
    // Centred by the size hint, the size the button is given just after: a layer 300 wide and a
    // button 100 wide give x = 100.
    m_padlock->move((m_disabledLayer->width() - m_padlock->sizeHint().width()) / 2,
                    (m_disabledLayer->height() - m_padlock->sizeHint().height()) / 2);
    m_padlock->resize(m_padlock->sizeHint());
    // Keeps the layer above the surface, so the button on it receives the clicks.
    m_disabledLayer->raise();
}

// Paints on the card itself, beneath the child widgets, so the labels and chips appear on top of
// the drawing. Sizes are fractions of the surface, which lets the court scale with the card.
void CourtCard::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool disabled = !m_court.enabled;
    // The half pixel inset keeps the smoothed edge inside the surface: 400 by 200 becomes 399 by
    // 199. The margin is then 7% of the shorter side, about 13.9.
    const QRectF outer = QRectF(m_surface->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disabled ? QColor(0xe5, 0xe7, 0xeb) : QColor(0xdc, 0xeb, 0xe6));
    painter.drawRoundedRect(outer, theme::kCardRadius, theme::kCardRadius);

    // The playing surface, its lines and the net across the middle (team 1 left, team 2 right).
    const qreal margin = std::min(outer.width(), outer.height()) * 0.07;
    const QRectF court = outer.adjusted(margin, margin, -margin, -margin);
    painter.setBrush(disabled ? QColor(0x9c, 0xa3, 0xaf) : QColor(0x0f, 0x76, 0x6e));
    painter.drawRect(court);
    // Lines grow with the court but never fall below 2 pixels: a height of 360 gives 4, while 171
    // would give 1.9 and stays at 2.
    QPen line(Qt::white, std::max<qreal>(2.0, court.height() / 90.0));
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(court);
    const qreal sideInset = court.height() * 0.08;
    painter.drawLine(QPointF(court.left(), court.top() + sideInset),
                     QPointF(court.right(), court.top() + sideInset));
    painter.drawLine(QPointF(court.left(), court.bottom() - sideInset),
                     QPointF(court.right(), court.bottom() - sideInset));
    const qreal serviceOffset = court.width() * 0.15;
    const qreal centre = court.center().x();
    painter.drawLine(QPointF(centre - serviceOffset, court.top()),
                     QPointF(centre - serviceOffset, court.bottom()));
    painter.drawLine(QPointF(centre + serviceOffset, court.top()),
                     QPointF(centre + serviceOffset, court.bottom()));
    // The two centre lines stop at the service lines, which leaves the strip on either side of the
    // net open.
    painter.drawLine(QPointF(court.left(), court.center().y()),
                     QPointF(centre - serviceOffset, court.center().y()));
    painter.drawLine(QPointF(centre + serviceOffset, court.center().y()),
                     QPointF(court.right(), court.center().y()));
    // Drawn last so it lies over the court lines, 2.2 times as thick as they are, and running half
    // a margin past the court at top and bottom.
    QPen net(QColor(255, 255, 255, 230), line.widthF() * 2.2);
    painter.setPen(net);
    painter.drawLine(QPointF(centre, outer.top() + margin / 2),
                     QPointF(centre, outer.bottom() - margin / 2));
}

} // namespace qv::ui::board
