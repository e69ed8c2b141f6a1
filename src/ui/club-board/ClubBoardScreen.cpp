#include "club-board/ClubBoardScreen.h"

#include "club-board/BoardWidgets.h"
#include "club-board/CheckInDialog.h"
#include "club-board/ClubPlayersDrawer.h"
#include "club-board/CourtCard.h"
#include "club-board/EventDialogs.h"
#include "club-board/LiveEventSettingsDrawer.h"
#include "club-board/LiveMatchingDrawer.h"
#include "club-board/PlayerActions.h"
#include "club-board/PlayerDialogs.h"
#include "editing/BoardProposalEditing.h"
#include "editing/EditItemBinder.h"
#include "editing/NextAssignmentSelectors.h"
#include "recovery/BoardRecoveryControls.h"
#include "recovery/FinishRoundNowControl.h"
#include "runtime/views/Countdown.h"
#include "runtime/views/CurrentSettings.h"
#include "widgets/ActionButton.h"
#include "widgets/EmptyState.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/SideDrawer.h"
#include "widgets/StatusChip.h"
#include "widgets/Text.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::ui::board {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

ActionButton*
footerButton(QWidget* parent, ActionButton::Variant variant, const QString& label, int height)
{
    auto* button = new ActionButton(variant, label, parent);
    button->setMinimumHeight(height);
    return button;
}

} // namespace

void BoardContext::reportWarnings(const CommandReport& report) const
{
    for (const auto& warning : report.warnings)
        notify(Toast::Severity::Warning, QString::fromStdString(warning));
}

ClubBoardScreen::ClubBoardScreen(ClubBoardFacade& facade,
                                 const platform::Clock& clock,
                                 platform::Scheduler& scheduler,
                                 QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_pages(new QStackedWidget(this))
    , m_messagePage(new QWidget)
    , m_boardPage(new QWidget)
    , m_hiddenHeading(new Heading(tr("Club Board"), 1, m_boardPage))
    , m_sectionBar(new QWidget(m_boardPage))
    , m_waitingPanel(new QWidget(m_boardPage))
    , m_courtsPanel(new QWidget(m_boardPage))
    , m_footer(new QFrame(m_boardPage))
    , m_checkInButton(
          new ActionButton(ActionButton::Variant::Primary, tr("+ Check In"), m_waitingPanel))
    , m_tabs(new QTabBar(m_waitingPanel))
    , m_listArea(new QScrollArea(m_waitingPanel))
    , m_list(new QWidget)
    , m_countdown(new PlainLabel(m_courtsPanel))
    , m_roundStatus(new PlainLabel(m_courtsPanel))
    , m_notice(new PlainLabel(m_courtsPanel))
    , m_refreshButton(
          new ActionButton(ActionButton::Variant::Warning, tr("Refresh Event data"), m_courtsPanel))
    , m_courtsArea(new QScrollArea(m_courtsPanel))
    , m_courtsGrid(new QWidget)
    , m_summary(new PlainLabel(m_footer))
    , m_footerButtons(new QWidget(m_footer))
    , m_toasts(nullptr)
    , m_toastColumn(new QWidget(this))
{
    setObjectName(QStringLiteral("clubBoardScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_pages);
    m_pages->addWidget(m_messagePage);
    m_pages->addWidget(m_boardPage);
    new QVBoxLayout(m_messagePage);

    m_hiddenHeading->setVisuallyHidden(true);

    // Narrow windows show one section at a time.
    m_sectionBar->setAccessibleName(tr("Mobile Club Board sections"));
    auto* sections = new QHBoxLayout(m_sectionBar);
    sections->setContentsMargins(0, 0, 0, 0);
    const std::pair<Section, QString> sectionNames[] = {{Section::BOARD, tr("BOARD")},
                                                        {Section::PLAYERS, tr("Waiting")},
                                                        {Section::CONTROLS, tr("CONTROLS")}};
    for (const auto& [section, name] : sectionNames) {
        auto* button = new ActionButton(ActionButton::Variant::Secondary, name, m_sectionBar);
        button->setCheckable(true);
        button->setMinimumHeight(44);
        connect(button, &QPushButton::clicked, this, [this, section = section] {
            m_section = section;
            renderSections();
        });
        button->setProperty("section", static_cast<int>(section));
        sections->addWidget(button);
    }

    // Waiting panel.
    auto* waitingLayout = new QVBoxLayout(m_waitingPanel);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingLayout->setSpacing(theme::kSpaceS);
    auto* waitingHeader = new QHBoxLayout;
    auto* waitingHeading = new Heading(tr("Waiting"), 2, m_waitingPanel);
    waitingHeading->setObjectName(QStringLiteral("waitingHeading"));
    waitingHeader->addWidget(waitingHeading, 1);
    waitingHeader->addWidget(m_checkInButton);
    m_checkInButton->setMinimumHeight(44);
    waitingLayout->addLayout(waitingHeader);
    m_tabs->setAccessibleName(tr("Player status"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 6px 8px; }"));
    for (PlayerList list : runtime::kPlayerLists)
        m_tabs->addTab(listLabel(list, 0));
    waitingLayout->addWidget(m_tabs);
    m_listArea->setWidgetResizable(true);
    m_listArea->setFrameShape(QFrame::NoFrame);
    m_listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listArea->setWidget(m_list);
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, theme::kSpaceS, 0);
    m_list->layout()->setSpacing(theme::kSpaceXs);
    waitingLayout->addWidget(m_listArea, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) {
            m_tab = runtime::kPlayerLists[static_cast<std::size_t>(index)];
            renderWaiting();
        }
    });
    connect(m_checkInButton, &QPushButton::clicked, this, [this] { openCheckIn(false); });

    // Courts panel.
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
    m_editButton->setMinimumHeight(44);
    m_editButton->hide();
    controlsColumn->addWidget(m_editButton);
    controlsColumn->addWidget(m_refreshButton);
    m_refreshButton->setMinimumHeight(44);
    // One above the other: side by side, "Choose start time" and "Rebuild Proposals" were cut
    // to half their words in the header's column.
    auto* editingRow = new QVBoxLayout;
    editingRow->setSpacing(theme::kSpaceS);
    m_chooseStartButton =
        new ActionButton(ActionButton::Variant::Warning, tr("Choose start time"), m_courtsPanel);
    m_rebuildButton =
        new ActionButton(ActionButton::Variant::Secondary, tr("Rebuild Proposals"), m_courtsPanel);
    for (ActionButton* button : {m_chooseStartButton, m_rebuildButton}) {
        button->setMinimumHeight(44);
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
    m_editingCaption->setMaximumWidth(360);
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
    m_notice->setStyleSheet(
        QStringLiteral("background: #fef3c7; color: #78350f; border: 1px solid #f59e0b;"
                       " border-radius: 6px; padding: 8px 12px; font-weight: 600;"));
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

    // Footer.
    m_footer->setObjectName(QStringLiteral("eventControls"));
    m_footer->setAccessibleName(tr("Event controls"));
    m_footer->setProperty("card", true);
    // The summary reads as one line above the controls: beside them it was squeezed into a
    // column of single words, and a changeover's six controls pushed the board past the window.
    auto* footerLayout = new QVBoxLayout(m_footer);
    footerLayout->setContentsMargins(
        theme::kSpaceM, theme::kSpaceS, theme::kSpaceM, theme::kSpaceS);
    footerLayout->setSpacing(theme::kSpaceS);
    m_summary->setObjectName(QStringLiteral("boardSummary"));
    m_summary->setWordWrap(true);
    footerLayout->addWidget(m_summary);
    auto* footerButtonsLayout = new QGridLayout(m_footerButtons);
    footerButtonsLayout->setContentsMargins(0, 0, 0, 0);
    footerButtonsLayout->setSpacing(theme::kSpaceS);
    footerLayout->addWidget(m_footerButtons, 0, Qt::AlignRight);

    auto* boardLayout = new QGridLayout(m_boardPage);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->setHorizontalSpacing(theme::kSpaceL);
    boardLayout->setVerticalSpacing(theme::kSpaceS);

    // Notices float over the bottom-right corner.
    m_toastColumn->setObjectName(QStringLiteral("boardNotices"));
    m_toasts = new QVBoxLayout(m_toastColumn);
    m_toasts->setContentsMargins(0, 0, 0, 0);
    m_toasts->setSpacing(theme::kSpaceS);
    m_toastColumn->setAttribute(Qt::WA_TransparentForMouseEvents, false);

    renderMessage(tr("Club Board"), tr("Loading Club Event…"), false, false);
}

ClubBoardScreen::~ClubBoardScreen()
{
    m_tick.cancel();
}

bool ClubBoardScreen::isController() const
{
    return m_view.permissions.control;
}

void ClubBoardScreen::setSession(const runtime::EventSessionState& session)
{
    m_session = session;
    if (m_session.board)
        m_view = *m_session.board;
    else
        m_view.permissions = {};
    if (m_recovery)
        m_recovery->setSession(m_session);
    m_editing->setSession(m_session, m_role);
    render();
    updateLiveMatching();
}

void ClubBoardScreen::setPresentation(bool presentation)
{
    m_presentationForced = true;
    if (m_presentation == presentation)
        return;
    m_presentation = presentation;
    render();
}

EventRef ClubBoardScreen::eventRef() const
{
    if (!m_session.openEvent)
        return {};
    return {m_session.openEvent->event.id, m_session.openEvent->revision};
}

BoardContext ClubBoardScreen::context()
{
    QPointer<ClubBoardScreen> self(this);
    return BoardContext{m_facade,
                        [self] { return self ? self->eventRef() : EventRef{}; },
                        [self](Toast::Severity severity, const QString& message) {
                            if (self)
                                self->notify(severity, message);
                        },
                        isController()};
}

BoardTypography ClubBoardScreen::typography() const
{
    if (m_presentation)
        return theme::boardTypography(std::max(height(), 600));
    // At the desk the operator sits close: the same proportions, smaller.
    BoardTypography type = theme::boardTypography(theme::kBoardReferenceHeight);
    type.countdown = 76;
    type.courtName = 22;
    type.playerName = 19;
    type.listName = 16;
    type.status = 16;
    type.buttonHeight = 44;
    return type;
}

void ClubBoardScreen::renderMessage(const QString& title,
                                    const QString& text,
                                    bool withHome,
                                    bool withSummary)
{
    auto* layout = m_messagePage->layout();
    clearLayout(layout);
    auto* state = new EmptyState(title, text, m_messagePage);
    state->setObjectName(QStringLiteral("boardMessage"));
    if (withSummary) {
        auto* summary = state->addAction(tr("View Summary"));
        const QString eventId =
            m_session.openEvent ? fromStd(m_session.openEvent->event.id) : QString();
        connect(summary, &QPushButton::clicked, this, [this, eventId] {
            emit viewSummaryRequested(eventId);
        });
    }
    if (withHome) {
        auto* home = state->addAction(tr("Return Home"));
        connect(home, &QPushButton::clicked, this, &ClubBoardScreen::returnHomeRequested);
    }
    layout->addWidget(state);
    m_pages->setCurrentWidget(m_messagePage);
    m_tick.cancel();
}

void ClubBoardScreen::render()
{
    using runtime::SessionStatus;
    if (m_session.status == SessionStatus::NOT_FOUND) {
        renderMessage(tr("Club Event not found."), QString(), true, false);
        return;
    }
    if (!m_session.openEvent) {
        if (m_session.status == SessionStatus::ERROR)
            renderMessage(tr("Club Board"),
                          fromStd(m_session.message.value_or("The Event could not be opened.")),
                          true,
                          false);
        else
            renderMessage(tr("Club Board"), tr("Loading Club Event…"), false, false);
        return;
    }
    if (m_session.openEvent->event.status != domain::EventStatus::RUNNING) {
        renderMessage(tr("This Club Event has ended."), QString(), true, true);
        return;
    }
    m_pages->setCurrentWidget(m_boardPage);

    auto* layout = static_cast<QGridLayout*>(m_boardPage->layout());
    const bool narrow = theme::isNarrow(width());
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_hiddenHeading, m_sectionBar, m_waitingPanel, m_courtsPanel, m_footer})
        layout->removeWidget(widget);
    layout->addWidget(m_hiddenHeading, 0, 0, 1, 2);
    if (narrow) {
        layout->addWidget(m_sectionBar, 1, 0, 1, 2);
        layout->addWidget(m_courtsPanel, 2, 0, 1, 2);
        layout->addWidget(m_waitingPanel, 2, 0, 1, 2);
        layout->addWidget(m_footer, 3, 0, 1, 2);
        layout->setColumnStretch(0, 1);
        layout->setColumnStretch(1, 0);
        layout->setRowStretch(2, 1);
    } else {
        layout->addWidget(m_waitingPanel, 1, 0);
        layout->addWidget(m_courtsPanel, 1, 1);
        layout->addWidget(m_footer, 2, 0, 1, 2);
        // On the hall's screen the courts take more of the width: names on court must read from
        // afar. At the desk the waiting list gets two fifths, so names and their actions fit on a
        // row.
        layout->setColumnStretch(0, m_presentation ? 1 : 2);
        layout->setColumnStretch(1, 3);
        layout->setRowStretch(1, 1);
        layout->setRowStretch(2, 0);
        m_waitingPanel->setMinimumWidth(18 * theme::kFontBody);
        m_courtsPanel->setMinimumWidth(22 * theme::kFontBody);
    }
    renderSections();
    renderWaiting();
    renderCourts();
    renderControls();
    renderEditing();
    updateCountdown();
    armCountdown();
}

void ClubBoardScreen::renderSections()
{
    const bool narrow = theme::isNarrow(width());
    m_sectionBar->setVisible(narrow);
    for (auto* button : m_sectionBar->findChildren<ActionButton*>())
        button->setChecked(button->property("section").toInt() == static_cast<int>(m_section));
    m_courtsPanel->setVisible(!narrow || m_section == Section::BOARD);
    m_waitingPanel->setVisible(!narrow || m_section == Section::PLAYERS);
    m_footer->setVisible(!narrow || m_section == Section::CONTROLS);
    m_footer->setMaximumHeight(narrow ? 240 : QWIDGETSIZE_MAX);
}

void ClubBoardScreen::renderWaiting()
{
    const BoardTypography type = typography();
    m_checkInButton->setEnabled(m_view.permissions.checkIn);
    for (std::size_t i = 0; i < runtime::kPlayerLists.size(); ++i)
        m_tabs->setTabText(
            static_cast<int>(i),
            listLabel(runtime::kPlayerLists[i], static_cast<int>(m_view.lists[i].size())));
    m_tabs->setFont(
        theme::font(m_presentation ? type.status * 3 / 4 : theme::kFontSmall, QFont::DemiBold));
    const int scroll = m_listArea->verticalScrollBar()->value();
    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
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
    layout->addStretch(1);
    m_listArea->verticalScrollBar()->setValue(scroll);
}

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
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceXs);

    auto* name = new PlayerNameButton(player.gender, playerName, type.listName, row);
    name->setMinimumHeight(44);
    name->setAccessibleName(tr("View %1 details").arg(playerName));
    if (chipped) {
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(theme::kSpaceXs);
        lines->addWidget(name);
        lines->addLayout(layout);
        layout->addStretch(1);
    } else {
        row->setLayout(layout);
        layout->addWidget(name, 1);
    }
    const std::string playerId = player.id;
    connect(name, &QPushButton::clicked, this, [this, playerId] { openPlayerDetails(playerId); });
    if (const auto item = editItemFor(player)) {
        name->setAccessibleName(
            (player.proposed ? tr("Next up player %1") : tr("Waiting player %1")).arg(playerName));
        m_binder->bind(editing::EditItemBinder::Group::WAITING_LIST, name, *item);
    }

    if (player.known) {
        auto* band = new BandChip(player.skillLevel, row);
        connect(
            band, &QPushButton::clicked, this, [this, playerId] { openPlayerDetails(playerId); });
        layout->addWidget(band);
    }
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
        connect(icon, &QToolButton::clicked, this, [this, player, action] {
            if (action == runtime::PlayerAction::PAIR) {
                openPair(player.id);
                return;
            }
            const QString failure = action == runtime::PlayerAction::REMOVE_PAIRING
                                        ? tr("The pairing was not removed: ")
                                        : QString();
            runCommand(failure, [this, player, action](auto done) {
                sendPlayerAction(m_facade, eventRef(), player, action, std::move(done));
            });
        });
        layout->addWidget(icon);
    }

    if (player.payment) {
        const bool paid = player.payment->status == domain::PaymentStatus::PAID;
        const QString amount = moneyText(player.payment->amountMinor);
        auto* payment = new IconButton(
            paid ? tr("Paid") : tr("Unpaid"),
            tr("Payment for %1: %2").arg(playerName, paid ? tr("paid") : tr("unpaid")),
            paid ? Tone::Success : Tone::Warning,
            row);
        payment->setObjectName(QStringLiteral("paymentButton"));
        setPlainToolTip(payment, (paid ? tr("Paid · %1") : tr("Unpaid · %1")).arg(amount));
        payment->setStyleSheet(payment->styleSheet().replace(QStringLiteral("font-size: 17px"),
                                                             QStringLiteral("font-size: 12px")));
        payment->setEnabled(m_view.permissions.confirmPayment);
        connect(payment, &QToolButton::clicked, this, [this, playerId] { openPayment(playerId); });
        layout->addWidget(payment);
    }
    return row;
}

namespace {

// Two columns for up to four courts and three for more, as long as every card keeps room for
// a player's name beside the partner's at a size read from the hall ("Emma Wirihana" fell to
// "Em…" on three columns beside the waiting list at 1280 pixels); otherwise fewer columns and
// rows to scroll. Two columns may be narrower than three: their names fall back to the first
// name and initial, and a single column of eight courts would need far more scrolling.
int courtColumns(bool narrow, int count, int areaWidth)
{
    constexpr int kMinCardWidth[] = {0, 0, 260, 340};
    int columns = narrow ? 1 : count <= 4 ? 2 : 3;
    if (areaWidth <= 0)
        return columns;
    while (columns > 1
           && (areaWidth - (columns - 1) * theme::kSpaceM) / columns < kMinCardWidth[columns])
        --columns;
    return columns;
}

} // namespace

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

void ClubBoardScreen::renderControls()
{
    const BoardTypography type = typography();
    const auto& permissions = m_view.permissions;
    m_countdown->setFont(theme::font(type.countdown, QFont::Bold));
    m_countdown->setMinimumWidth(
        QFontMetrics(m_countdown->font()).horizontalAdvance(QStringLiteral("00:00")) + 8);
    m_roundStatus->setFont(
        theme::font(m_presentation ? type.status * 4 / 3 : type.status, QFont::DemiBold));
    m_roundStatus->setTextAndToolTip(roundStatusText(m_view), roundStatusText(m_view));
    m_summary->setFont(
        theme::font(std::max(theme::kFontBody, type.status * 3 / 4), QFont::DemiBold));
    m_summary->setText(summaryText(m_view.counts));

    m_refreshButton->setVisible(m_session.refreshError.has_value() && !m_recovery);
    QString notice;
    if (m_session.refreshError)
        notice = fromStd(*m_session.refreshError);
    if (m_view.held) {
        const QString reason = fromStd(m_session.recoveryReason.value_or("RECOVERY_REQUIRED"));
        notice =
            (notice.isEmpty() ? QString() : notice + QLatin1Char('\n'))
            + (m_recovery
                   ? m_recovery->heldNotice()
                   : tr("This Club Event is held (%1) and needs recovery before play continues.")
                         .arg(reason));
    }
    if (!permissions.control)
        notice =
            (notice.isEmpty() ? QString() : notice + QLatin1Char('\n'))
            + tr(
                "Observing: another window controls this Club Event. The board is read-only here.");
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());

    auto* grid = static_cast<QGridLayout*>(m_footerButtons->layout());
    clearLayout(grid);
    std::vector<QWidget*> placed;
    const int height = std::max(44, type.buttonHeight * 3 / 4);
    if (m_recovery) {
        const bool refreshNeeded = m_session.refreshError.has_value();
        auto* status = footerButton(m_footerButtons,
                                    refreshNeeded ? ActionButton::Variant::Warning
                                                  : ActionButton::Variant::Secondary,
                                    tr("Event Status & Controls"),
                                    height);
        status->setObjectName(QStringLiteral("eventStatusButton"));
        if (refreshNeeded) {
            status->setAccessibleName(tr("Event Status & Controls: refresh needed"));
            status->setToolTip(tr("Event data could not be refreshed. Open controls to retry."));
        }
        connect(status, &QPushButton::clicked, this, [this] { m_recovery->openDrawer(false); });
        placed.push_back(status);
    }
    auto* settings = footerButton(
        m_footerButtons, ActionButton::Variant::Secondary, tr("Event settings"), height);
    settings->setEnabled(permissions.editSettings);
    connect(settings, &QPushButton::clicked, this, &ClubBoardScreen::openSettings);
    placed.push_back(settings);
    auto* end =
        footerButton(m_footerButtons, ActionButton::Variant::Danger, tr("End Event"), height);
    end->setEnabled(permissions.endEvent);
    connect(end, &QPushButton::clicked, this, &ClubBoardScreen::openEndEvent);
    placed.push_back(end);
    auto* liveMatching = footerButton(
        m_footerButtons, ActionButton::Variant::Secondary, tr("Live Matching"), height);
    liveMatching->setObjectName(QStringLiteral("liveMatchingButton"));
    connect(liveMatching, &QPushButton::clicked, this, &ClubBoardScreen::openLiveMatching);
    placed.push_back(liveMatching);
    auto* players =
        footerButton(m_footerButtons, ActionButton::Variant::Secondary, tr("Club Players"), height);
    connect(players, &QPushButton::clicked, this, &ClubBoardScreen::openClubPlayers);
    placed.push_back(players);

    // The night says which round commands its phase offers; the board holds them back while
    // one of its own calls or the editing of the next round is under way.
    const bool editingOpen = m_editing->session().has_value() || m_editing->busy();
    for (const runtime::RoundCommandView& offered : permissions.roundCommands) {
        using runtime::RoundCommand;
        // With Event Status & Controls a paused night is resumed there, after its assignments
        // are checked, and a held automatic start is released by Continue Event, which checks
        // the next round first.
        if (m_recovery
            && (offered.command == RoundCommand::RESUME_EVENT
                || offered.command == RoundCommand::RESUME_AUTO_START))
            continue;
        QString label;
        auto variant = ActionButton::Variant::Secondary;
        bool enabled = permissions.control && offered.possible && !m_footerBusy;
        std::function<void()> action;
        switch (offered.command) {
        case RoundCommand::PAUSE_EVENT:
            label = tr("Pause Event");
            action = [this] {
                runCommand(
                    QString(),
                    [this](auto done) { m_facade.pauseEvent(eventRef(), std::move(done)); },
                    true);
            };
            break;
        case RoundCommand::RESUME_EVENT:
            label = tr("Resume Event");
            variant = ActionButton::Variant::Primary;
            action = [this] {
                runCommand(
                    QString(),
                    [this](auto done) { m_facade.resumeEvent(eventRef(), std::move(done)); },
                    true);
            };
            break;
        case RoundCommand::PAUSE_AUTO_START:
        case RoundCommand::RESUME_AUTO_START: {
            const bool pause = offered.command == RoundCommand::PAUSE_AUTO_START;
            label = pause ? tr("Pause Auto Start") : tr("Resume Auto Start");
            action = [this, pause] {
                runCommand(
                    QString(),
                    [this, pause](auto done) {
                        m_facade.pauseAutoStart(eventRef(), pause, std::move(done));
                    },
                    true);
            };
            break;
        }
        case RoundCommand::START_ROUND_EARLY:
            label = tr("Start Round Early");
            variant = ActionButton::Variant::Primary;
            enabled = enabled && !editingOpen;
            action = [this] { startRound(); };
            break;
        case RoundCommand::START_ROUND:
            label = m_footerBusy ? tr("Starting…") : tr("Start Round");
            variant = ActionButton::Variant::Primary;
            enabled = enabled && !editingOpen;
            action = [this] {
                if (m_view.hasPendingProposal)
                    startRound();
                else
                    openGenerateAndStart();
            };
            break;
        }
        auto* button = footerButton(m_footerButtons, variant, label, height);
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, std::move(action));
        placed.push_back(button);
    }

    // Up to five controls share one row; more take two rows, so the footer never asks for more
    // width than the board has at 1280 pixels.
    const int count = static_cast<int>(placed.size());
    const int perRow = count <= 5 ? std::max(count, 1) : (count + 1) / 2;
    for (int index = 0; index < count; ++index)
        grid->addWidget(placed[static_cast<std::size_t>(index)], index / perRow, index % perRow);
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

void ClubBoardScreen::runCommand(const QString& failurePrefix,
                                 std::function<void(ClubBoardFacade::Done<CommandReport>)> call,
                                 bool footer)
{
    if (!isController())
        return;
    if (footer) {
        if (m_footerBusy)
            return;
        m_footerBusy = true;
        renderControls();
    }
    QPointer<ClubBoardScreen> self(this);
    const std::string eventId = eventRef().eventId;
    call([self, failurePrefix, footer, eventId](Result<CommandReport> result) {
        if (!self)
            return;
        if (footer) {
            self->m_footerBusy = false;
            if (self->m_session.openEvent)
                self->renderControls();
        }
        // An answer about an event the board no longer shows is not reported here.
        if (self->eventRef().eventId != eventId)
            return;
        if (!result) {
            self->notify(Toast::Severity::Error,
                         failurePrefix + QString::fromStdString(result.error().message));
            return;
        }
        for (const auto& warning : result->warnings)
            self->notify(Toast::Severity::Warning, QString::fromStdString(warning));
    });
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

void ClubBoardScreen::startRound()
{
    if (!isController() || m_footerBusy)
        return;
    m_footerBusy = true;
    renderControls();
    QPointer<ClubBoardScreen> self(this);
    m_facade.startRound(eventRef(), [self](Result<RoundStart> result) {
        if (!self)
            return;
        self->m_footerBusy = false;
        if (self->m_session.openEvent)
            self->renderControls();
        if (!result)
            self->notify(Toast::Severity::Error, QString::fromStdString(result.error().message));
        else if (!result->started)
            self->notify(
                Toast::Severity::Warning,
                tr("The round was not started. Check the pending proposal before trying again."));
    });
}

void ClubBoardScreen::setLifecycle(recovery::LifecycleFacade& facade,
                                   const recovery::BoardRecoveryHooks& hooks)
{
    if (m_recovery)
        return;
    QPointer<ClubBoardScreen> self(this);
    recovery::BoardRecoveryHooks board = hooks;
    board.publish = [self](Toast::Severity severity, const QString& message) {
        if (self)
            self->notify(severity, message);
    };
    board.refresh = [self] {
        if (self)
            self->m_facade.refresh();
    };
    board.startRound = [self] {
        if (self)
            self->startRound();
    };
    board.pauseEvent = [self] {
        if (self)
            self->runCommand(
                QString(),
                [self](auto done) { self->m_facade.pauseEvent(self->eventRef(), std::move(done)); },
                true);
    };
    board.showCourts = [self] {
        if (!self)
            return;
        self->m_section = Section::BOARD;
        self->renderSections();
    };
    board.returnToWaiting = [self](const std::string& playerId) {
        if (self)
            self->runCommand(QString(), [self, playerId](auto done) {
                self->m_facade.returnToWaiting(self->eventRef(), playerId, std::move(done));
            });
    };
    m_recovery = new recovery::BoardRecoveryControls(facade, m_clock, std::move(board), this);
    m_refreshButton->hide();
    m_controlsColumn->insertWidget(0, m_recovery->primaryButton());
    // The editing button stands in the primary button's place while the night needs nothing.
    m_controlsColumn->insertWidget(2, m_recovery->finishRoundNow());
    m_recovery->primaryButton()->installEventFilter(this);
    m_recovery->setSession(m_session);
    if (m_session.openEvent)
        render();
}

void ClubBoardScreen::notify(Toast::Severity severity, const QString& message)
{
    // The same advice after every change of the draft is said once, at the newest place.
    for (int index = m_toasts->count() - 1; index >= 0; --index) {
        auto* shown = qobject_cast<Toast*>(m_toasts->itemAt(index)->widget());
        if (shown && shown->message() == message) {
            delete m_toasts->takeAt(index);
            shown->hide();
            shown->deleteLater();
        }
    }
    auto* toast = new Toast(severity, message, m_toastColumn);
    toast->setMinimumWidth(360);
    toast->setMaximumWidth(480);
    m_toasts->addWidget(toast);
    connect(toast, &Toast::dismissed, toast, &QObject::deleteLater);
    connect(toast, &Toast::expired, toast, &QObject::deleteLater);
    // Errors and warnings stay until dismissed; confirmations go by themselves.
    toast->showFor(
        severity == Toast::Severity::Error || severity == Toast::Severity::Warning ? 0 : 6000);
    while (m_toasts->count() > 4) {
        QLayoutItem* oldest = m_toasts->takeAt(0);
        if (oldest->widget())
            oldest->widget()->deleteLater();
        delete oldest;
    }
    placeToasts();
    m_toastColumn->show();
    m_toastColumn->raise();
}

void ClubBoardScreen::placeToasts()
{
    // Before the board is first shown the footer has no height yet: its size hint stands in.
    const int footer = m_footer->isVisibleTo(this)
                           ? std::max(m_footer->height(), m_footer->sizeHint().height())
                           : 0;
    m_toastColumn->adjustSize();
    m_toastColumn->move(width() - m_toastColumn->width() - theme::kSpaceL,
                        height() - m_toastColumn->height() - theme::kSpaceL - footer);
}

bool ClubBoardScreen::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [self = QPointer<ClubBoardScreen>(this)] {
            if (self)
                self->placeToasts();
        });
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        if (QWidget* top = window(); top && top != m_watchedWindow) {
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = top;
            top->installEventFilter(this);
            if (!m_presentationForced)
                m_presentation = top->isFullScreen();
        }
    }
    return QWidget::event(event);
}

bool ClubBoardScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_recovery && watched == m_recovery->primaryButton()
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        && m_session.openEvent)
        renderEditing();
    if (watched == m_courtsArea && event->type() == QEvent::Resize && !m_cards.empty()
        && courtColumns(
               theme::isNarrow(width()), static_cast<int>(m_view.courts.size()), courtsWidth())
               != m_courtColumns)
        renderCourts();
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange
        && !m_presentationForced) {
        const bool full = m_watchedWindow->isFullScreen();
        if (full != m_presentation) {
            m_presentation = full;
            if (m_session.openEvent)
                render();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClubBoardScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_session.openEvent && m_session.openEvent->event.status == domain::EventStatus::RUNNING)
        render();
    placeToasts();
}

// Dialogs and drawers.

void ClubBoardScreen::openCheckIn(bool newPlayer, std::function<void()> afterClose)
{
    if (!m_session.openEvent)
        return;
    std::set<std::string> checkedIn;
    for (std::size_t index : m_view.list(PlayerList::ALL))
        checkedIn.insert(m_view.players[index].id);
    auto* dialog = new CheckInDialog(
        context(), m_session.openEvent->event.feeMinor.value_or(0), checkedIn, newPlayer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (afterClose)
        connect(dialog, &QDialog::finished, this, [afterClose] { afterClose(); });
    dialog->open();
}

void ClubBoardScreen::openClubPlayers()
{
    if (!m_session.openEvent)
        return;
    if (m_drawer)
        m_drawer->deleteLater();
    std::set<std::string> checkedIn;
    for (std::size_t index : m_view.list(PlayerList::ALL))
        checkedIn.insert(m_view.players[index].id);
    auto* drawer = new ClubPlayersDrawer(
        context(), m_session.openEvent->event.feeMinor.value_or(0), checkedIn, this);
    connect(drawer, &ClubPlayersDrawer::playerChosen, this, [this](const domain::Player& player) {
        openPlayerDetails(player.id, player);
    });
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

void ClubBoardScreen::openEndEvent()
{
    if (!m_session.openEvent || !m_view.permissions.endEvent)
        return;
    auto* dialog = new EndEventDialog(
        context(), fromStd(m_session.openEvent->event.name), m_view.totals, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ClubBoardScreen::openGenerateAndStart()
{
    if (!isController())
        return;
    auto* dialog = new GenerateAndStartDialog(context(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace qv::ui::board

namespace qv::ui::board {

// Editing the next round.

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
        return std::nullopt;
    }
    if (m_editing->drag().view().eligibleWaiting.contains(player.id))
        return editing::EditItem::waiting(player.id);
    return std::nullopt;
}

void ClubBoardScreen::bindCourtCards()
{
    m_binder->clear(editing::EditItemBinder::Group::COURTS);
    const auto& view = m_editing->drag().view();
    for (CourtCard* card : m_cards) {
        const CourtView& court = card->court();
        if (m_editing->possible())
            for (const auto& [label, playerId] : card->proposedLabels())
                m_binder->bind(editing::EditItemBinder::Group::COURTS,
                               label,
                               editing::EditItem::proposed(court.courtId, playerId));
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
            players.emplace_back(id, player ? fromStd(player->displayName()) : fromStd(id));
        }
        card->setCourtEditor(new editing::NextAssignmentSelectors(
            *m_editing, court.courtId, fromStd(court.name), std::move(players), card));
    }
}

void ClubBoardScreen::renderEditing()
{
    const bool hasFacade = m_editing->hasFacade();
    const bool attention = m_recovery && !m_recovery->primaryButton()->isHidden();
    const bool controller = isController();
    const bool busy = m_editing->busy();
    const auto& session = m_editing->session();

    m_editButton->setVisible(hasFacade && !attention);
    m_editButton->setLabel(m_editing->callInFlight()             ? tr("Saving proposals…")
                           : session && session->startOnApproval ? tr("Approve & Start Round")
                           : session                             ? tr("Approve Proposals")
                                                                 : tr("Edit Proposals"));
    m_editButton->setVariant(session ? ActionButton::Variant::Warning
                                     : ActionButton::Variant::Primary);
    m_editButton->setEnabled(m_editing->possible() && !busy);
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
        m_editingCaption->setTextRole(TextRole::Muted);
        m_editingCaption->setTextAndToolTip(m_editing->refusal(), m_editing->refusal());
    }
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
    connect(drawer, &LiveMatchingDrawer::adjustRequested, this, [this] {
        m_editing->begin(domain::EditingEntrySource::HEADER);
    });
    m_drawer = drawer;
    updateLiveMatching();
    drawer->openDrawer();
}

void ClubBoardScreen::updateLiveMatching()
{
    auto* drawer = qobject_cast<LiveMatchingDrawer*>(m_drawer.data());
    if (!drawer || !m_session.openEvent)
        return;
    drawer->setState(
        *m_session.openEvent, m_view, m_editing->possible() && !m_editing->callInFlight());
}

} // namespace qv::ui::board
