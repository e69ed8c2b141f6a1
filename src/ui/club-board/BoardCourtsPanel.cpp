// The courts panel of the Club Board: the countdown and round status over the court cards.
#include "club-board/BoardScreenParts.h"
#include "club-board/ClubBoardScreen.h"
#include "club-board/CourtCard.h"
#include "editing/BoardProposalEditing.h"
#include "editing/EditItemBinder.h"
#include "runtime/views/Countdown.h"
#include "runtime/views/CurrentSettings.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::ui::board {

using namespace parts;

// The courts panel: its header (countdown, round status, editing controls), the notice and the grid
// of court cards.
void ClubBoardScreen::buildCourtsPanel()
{
    auto* courtsLayout = new QVBoxLayout(m_courtsPanel);
    courtsLayout->setContentsMargins(0, 0, 0, 0);
    courtsLayout->setSpacing(theme::kSpaceS);
    auto* courtsHeader = new QHBoxLayout;
    auto* courtsHeading = new Heading(tr("Courts"), 2, m_courtsPanel);
    courtsHeader->addWidget(courtsHeading, 0, Qt::AlignTop);
    courtsHeader->addStretch(1);
    m_countdown->setObjectName(QStringLiteral("countdown"));
    m_countdown->setAccessibleName(tr("Time remaining"));
    m_countdown->setAlignment(Qt::AlignCenter);
    courtsHeader->addWidget(m_countdown);
    courtsHeader->addStretch(1);
    auto* controlsColumn = new QVBoxLayout;
    m_controlsColumn = controlsColumn;
    QPointer<ClubBoardScreen> board(this);
    m_editing = new editing::BoardProposalEditing(
        nullptr,
        [board](Toast::Severity severity, const QString& message) {
            if (board)
                board->notify(severity, message);
        },
        this);
    m_binder = new editing::EditItemBinder(*m_editing, this);
    m_editButton =
        new ActionButton(ActionButton::Variant::Primary, tr("Edit Proposals"), m_courtsPanel);
    m_editButton->setObjectName(QStringLiteral("editProposalsButton"));
    m_editButton->setMinimumHeight(kTouchHeight);
    m_editButton->hide();
    controlsColumn->addWidget(m_editButton);
    controlsColumn->addWidget(m_refreshButton);
    m_refreshButton->setMinimumHeight(kTouchHeight);
    // One above the other: side by side, "Choose start time" and "Rebuild Proposals" were cut
    // to half their words in the header's column.
    auto* editingRow = new QVBoxLayout;
    editingRow->setSpacing(theme::kSpaceS);
    m_chooseStartButton =
        new ActionButton(ActionButton::Variant::Warning, tr("Choose start time"), m_courtsPanel);
    m_rebuildButton =
        new ActionButton(ActionButton::Variant::Secondary, tr("Rebuild Proposals"), m_courtsPanel);
    for (ActionButton* button : {m_chooseStartButton, m_rebuildButton}) {
        button->setMinimumHeight(kTouchHeight);
        button->hide();
        editingRow->addWidget(button);
    }
    controlsColumn->addLayout(editingRow);
    m_roundStatus->setObjectName(QStringLiteral("roundStatus"));
    m_roundStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controlsColumn->addWidget(m_roundStatus);
    m_editingCaption = new PlainLabel(m_courtsPanel);
    m_editingCaption->setObjectName(QStringLiteral("editingCaption"));
    m_editingCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_editingCaption->setWordWrap(true);
    m_editingCaption->setMaximumWidth(kCaptionMaxWidth);
    m_editingCaption->hide();
    controlsColumn->addWidget(m_editingCaption);
    connect(m_editButton,
            &QPushButton::clicked,
            m_editing,
            &editing::BoardProposalEditing::headerAction);
    connect(m_chooseStartButton,
            &QPushButton::clicked,
            m_editing,
            &editing::BoardProposalEditing::openStartDialog);
    connect(m_rebuildButton,
            &QPushButton::clicked,
            m_editing,
            &editing::BoardProposalEditing::rebuildFromBoard);
    connect(m_editing, &editing::BoardProposalEditing::changed, this, [this] {
        if (!m_session.openEvent)
            return;
        // The footer's round starts wait for an open session or an editing call.
        renderControls();
        renderEditing();
    });
    controlsColumn->addStretch(1);
    courtsHeader->addLayout(controlsColumn);
    courtsLayout->addLayout(courtsHeader);
    m_notice->setObjectName(QStringLiteral("boardNotice"));
    m_notice->setWordWrap(true);
    // The notice reads as a warning banner: the soft colours of the theme's warning tone.
    const ToneColours& warning = theme::toneColours(theme::colours(), Tone::Warning);
    m_notice->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: %4px; padding: %5px %6px;"
                       " font-weight: 600;")
            .arg(warning.background.name(), warning.foreground.name(), warning.border.name())
            .arg(theme::kRadius)
            .arg(theme::kSpaceS)
            .arg(theme::kSpaceM));
    courtsLayout->addWidget(m_notice);
    m_courtsArea->setWidgetResizable(true);
    m_courtsArea->setFrameShape(QFrame::NoFrame);
    m_courtsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_courtsArea->setWidget(m_courtsGrid);
    // The number of card columns follows the room the courts have (see renderCourts).
    m_courtsArea->installEventFilter(this);
    new QGridLayout(m_courtsGrid);
    m_courtsGrid->layout()->setContentsMargins(0, 0, 0, 0);
    courtsLayout->addWidget(m_courtsArea, 1);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_facade.refresh(); });
}

// The width the cards share. Taken from the scroll area with room kept for its scroll bar, so
// that the bar coming and going cannot change the columns back and forth.
int ClubBoardScreen::courtsWidth() const
{
    return m_courtsArea->width() - m_courtsArea->verticalScrollBar()->sizeHint().width();
}

void ClubBoardScreen::renderCourts()
{
    // Before the cards go: the focused name on a court gets its focus back on the new card.
    m_binder->clear(editing::EditItemBinder::Group::COURTS);
    const BoardTypography type = typography();
    auto* grid = static_cast<QGridLayout*>(m_courtsGrid->layout());
    const bool narrow = theme::isNarrow(width());
    const int count = static_cast<int>(m_view.courts.size());
    const int columns = courtColumns(narrow, count, courtsWidth());
    m_courtColumns = columns;
    grid->setHorizontalSpacing(theme::kSpaceM);
    grid->setVerticalSpacing(theme::kSpaceM);

    clearLayout(grid);
    m_cards.clear();
    if (count == 0) {
        auto* none = new PlainLabel(tr("No courts"), m_courtsGrid);
        none->setTextRole(TextRole::Muted);
        grid->addWidget(none, 0, 0);
        return;
    }
    // The drawing grows with the window; on a TV every court must fit without scrolling.
    const int viewport = window() ? window()->height() : height();
    const double share = viewport <= 750 ? 0.193125 : viewport <= 850 ? 0.22725 : 0.261375;
    int drawing = std::max(200, static_cast<int>(std::lround(viewport * share)));
    const int rows = (count + columns - 1) / columns;
    const int available = m_courtsArea->viewport()->height();
    if (!narrow && available > 0) {
        const int playingNowLine = type.status + theme::kSpaceS;
        const int fitted = (available - (rows - 1) * theme::kSpaceM) / rows - playingNowLine;
        drawing = std::clamp(fitted, 150, drawing);
    }

    for (int i = 0; i < count; ++i) {
        const CourtView& court = m_view.courts[static_cast<std::size_t>(i)];
        // While a court change is under way no other is asked for.
        CourtCard::Controls controls;
        controls.canEnable = court.canEnable && !m_courtToggleBusy;
        controls.canDisable = court.canDisable && !m_courtToggleBusy;
        auto* card = new CourtCard(m_courtsGrid);
        grid->addWidget(card, i / columns, i % columns);
        card->show(court, controls, type, drawing);
        connect(card, &CourtCard::enableRequested, this, &ClubBoardScreen::toggleCourt);
        m_cards.push_back(card);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, c < columns ? 1 : 0);
    // Cards keep their height; the room left stays below them.
    for (int r = 0; r <= 8; ++r)
        grid->setRowStretch(r, r == rows ? 1 : 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), rows, 0);
    bindCourtCards();
}

void ClubBoardScreen::toggleCourt(const QString& courtId, bool enabled)
{
    if (!isController() || m_courtToggleBusy || !m_session.openEvent
        || !m_view.permissions.editSettings)
        return;
    const runtime::LiveSettings basedOn = runtime::currentLiveSettings(*m_session.openEvent);
    const runtime::LiveSettings settings =
        runtime::withCourt(basedOn,
                           m_view.courts,
                           courtId.toStdString(),
                           enabled ? runtime::CourtUse::ENABLED : runtime::CourtUse::DISABLED);
    QString name = courtId;
    for (const auto& court : m_view.courts)
        if (fromStd(court.courtId) == courtId)
            name = fromStd(court.name);
    m_courtToggleBusy = true;
    renderCourts();
    QPointer<ClubBoardScreen> self(this);
    m_facade.updateSettings(
        eventRef(), basedOn, settings, [self, name, enabled](Result<CommandReport> result) {
            if (!self)
                return;
            self->m_courtToggleBusy = false;
            self->renderCourts();
            if (!result) {
                self->notify(Toast::Severity::Error,
                             QString::fromStdString(result.error().message));
                return;
            }
            self->notify(Toast::Severity::Success,
                         tr("Court %1 %2.").arg(name, enabled ? tr("enabled") : tr("disabled")));
            for (const auto& warning : result->warnings)
                self->notify(Toast::Severity::Warning, QString::fromStdString(warning));
        });
}

void ClubBoardScreen::updateCountdown()
{
    if (!m_session.openEvent)
        return;
    m_deadline = m_view.countdownDeadline;
    m_countdown->setText(countdownText(m_deadline, m_clock.nowMs()));
}

void ClubBoardScreen::armCountdown()
{
    // One precise timer at the next whole second before the stored deadline, armed again from
    // the clock at every tick, so the countdown never drifts from the deadline.
    m_tick.cancel();
    if (!m_deadline)
        return;
    const auto next = runtime::nextCountdownTick(*m_deadline, m_clock.nowMs());
    if (!next)
        return;
    QPointer<ClubBoardScreen> self(this);
    m_tick = m_scheduler.scheduleAt(*next, [self] {
        if (!self)
            return;
        self->m_countdown->setText(countdownText(self->m_deadline, self->m_clock.nowMs()));
        self->armCountdown();
    });
}

} // namespace qv::ui::board
