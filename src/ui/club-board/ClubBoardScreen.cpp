// The Club Board screen: its pages, the layout of its rooms, sessions, commands and notices.
// The rooms are drawn in BoardWaitingPanel.cpp, BoardCourtsPanel.cpp and BoardFooter.cpp; the
// dialogs it opens in BoardDialogs.cpp and the editing of the next round in BoardEditing.cpp.
#include "club-board/ClubBoardScreen.h"

#include "club-board/BoardScreenParts.h"
#include "club-board/CourtCard.h"
#include "editing/BoardProposalEditing.h"
#include "editing/EditItemBinder.h"
#include "recovery/BoardRecoveryControls.h"
#include "recovery/FinishRoundNowControl.h"
#include "widgets/ActionButton.h"
#include "widgets/EmptyState.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui::board {

using namespace parts;

// Each widget gets its parent here, so pages come before panels and panels before what stands on
// them. Members are initialized in the order the header declares them, not the order written here,
// so moving a declaration could pass on a pointer that is not set yet.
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

    buildSectionBar();
    buildWaitingPanel();
    buildCourtsPanel();
    buildFooter();

    auto* boardLayout = new QGridLayout(m_boardPage);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    boardLayout->setHorizontalSpacing(theme::kSpaceL);
    boardLayout->setVerticalSpacing(theme::kSpaceS);

    // Notices float over the bottom-right corner.
    m_toastColumn->setObjectName(QStringLiteral("boardNotices"));
    // m_toasts is declared before m_toastColumn, so the column does not exist yet when m_toasts is
    // initialized. It starts as null and gets its layout here; notify() must not run earlier.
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

// The session is stored first because the calls below read it. Without a board the previous courts
// and players stay in m_view and only the permissions are reset, so isController() turns false and
// runCommand() and startRound() do nothing. The recovery controls may still be absent; the editing
// object must already exist.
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
    // Set before the early return: a call that changes nothing still stops the screen from
    // following the window's full-screen state.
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

// A context can be held longer than the screen lives, so its callbacks go through a QPointer and
// then give an empty reference or drop the message. The event reference, with its revision, is
// looked up on each call, but the controller flag is a copy: a context made before a change of
// permissions keeps the old value.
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

// In presentation the sizes follow the height of the screen, with a floor: a window 480 high gets
// the sizes for 600, one 1080 high those for 1080.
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
    type.buttonHeight = kTouchHeight;
    return type;
}

// Empties the message page, fills it again and switches to it. The countdown tick is cancelled
// because no countdown is visible here; render() arms it again when the board comes back.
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

// The order of the checks matters. NOT_FOUND wins even if an event is still open, while ERROR
// counts only without an open event, so an error beside a running event leaves the board on
// screen. Past these checks there is an open, running event, and the panels can be laid out and
// drawn.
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
        // Courts and waiting list share one cell. This works only because renderSections() shows
        // at most one of them in a narrow window.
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

// Narrow windows show one section at a time.
void ClubBoardScreen::buildSectionBar()
{
    m_sectionBar->setAccessibleName(tr("Mobile Club Board sections"));
    auto* sections = new QHBoxLayout(m_sectionBar);
    sections->setContentsMargins(0, 0, 0, 0);
    const std::pair<Section, QString> sectionNames[] = {{Section::BOARD, tr("BOARD")},
                                                        {Section::PLAYERS, tr("Waiting")},
                                                        {Section::CONTROLS, tr("CONTROLS")}};
    for (const auto& [section, name] : sectionNames) {
        auto* button = new ActionButton(ActionButton::Variant::Secondary, name, m_sectionBar);
        button->setCheckable(true);
        button->setMinimumHeight(kTouchHeight);
        connect(button, &QPushButton::clicked, this, [this, section = section] {
            m_section = section;
            // A checkable button flips itself on a click. Setting the buttons from m_section again
            // keeps the current section checked when it is tapped a second time.
            renderSections();
        });
        button->setProperty("section", static_cast<int>(section));
        sections->addWidget(button);
    }
}

// In a wide window the three panels are shown whatever m_section says; the choice is kept and
// applies again when the window gets narrow. The footer's height is capped only in a narrow
// window, and QWIDGETSIZE_MAX lifts the cap again.
void ClubBoardScreen::renderSections()
{
    const bool narrow = theme::isNarrow(width());
    m_sectionBar->setVisible(narrow);
    for (auto* button : m_sectionBar->findChildren<ActionButton*>())
        button->setChecked(button->property("section").toInt() == static_cast<int>(m_section));
    m_courtsPanel->setVisible(!narrow || m_section == Section::BOARD);
    m_waitingPanel->setVisible(!narrow || m_section == Section::PLAYERS);
    m_footer->setVisible(!narrow || m_section == Section::CONTROLS);
    m_footer->setMaximumHeight(narrow ? kNarrowFooterMaxHeight : QWIDGETSIZE_MAX);
}

// Sends one command and reports its outcome as notices: a failure with the prefix in front,
// warnings one by one, and a success without warnings not at all. Footer commands share
// m_footerBusy, so a second one is dropped while the first waits for its answer; other commands
// leave the flag alone.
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
    // Kept for comparison with the event that is open when the answer arrives. Only the id counts,
    // because the revision may have moved on in the meantime.
    const std::string eventId = eventRef().eventId;
    call([self, failurePrefix, footer, eventId](Result<CommandReport> result) {
        if (!self)
            return;
        // The footer is released before the event ids are compared. Otherwise an answer about an
        // event that has been left would keep the footer of the next one locked.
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

// Shares the busy flag with the footer commands of runCommand(), so a start and a pause cannot be
// sent over each other. It has its own path because its answer has a third outcome: the call can
// succeed with started false, which gets a warning instead of an error.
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

// Only the first call takes effect. The caller's hooks are copied, and the ones assigned below
// replace the caller's; the rest pass through unchanged. Each replacement checks a QPointer first,
// so it does nothing once the screen is gone.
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
    // Not sent as a footer command: the footer stays usable while it runs, and several players can
    // be sent back without waiting for each answer.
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
    // eventFilter() draws the editing buttons again when this button appears or disappears, since
    // they take turns in the same place.
    m_recovery->primaryButton()->installEventFilter(this);
    // A session may have come before these controls existed, when setSession() could not pass it
    // on.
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
            // takeAt() hands over only the layout item, which does not own the widget. The notice
            // is hidden at once because deleteLater() waits for the event loop.
            delete m_toasts->takeAt(index);
            shown->hide();
            shown->deleteLater();
        }
    }
    auto* toast = new Toast(severity, message, m_toastColumn);
    toast->setMinimumWidth(kNoticeMinWidth);
    toast->setMaximumWidth(kNoticeMaxWidth);
    m_toasts->addWidget(toast);
    connect(toast, &Toast::dismissed, toast, &QObject::deleteLater);
    connect(toast, &Toast::expired, toast, &QObject::deleteLater);
    // Errors and warnings stay until dismissed; confirmations go by themselves.
    toast->showFor(severity == Toast::Severity::Error || severity == Toast::Severity::Warning
                       ? 0
                       : kConfirmationMs);
    // New notices go to the end, so index 0 is the oldest. A fifth notice pushes it out, even an
    // error nobody has dismissed.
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

// Keeps the column in the corner, above the footer when that is shown. If the screen were 1000
// wide, the column 320 and kSpaceL 16, the left edge would be at 1000 - 320 - 16 = 664. The column
// is resized first because its position is counted from its own size.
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
    // Measuring waits for the next turn of the event loop, so that the layout behind this event
    // can settle first.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [self = QPointer<ClubBoardScreen>(this)] {
            if (self)
                self->placeToasts();
        });
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // The top-level window can change when the screen is shown or gets a new parent, so the
        // filter moves from the old window to the new one; otherwise changes to and from full
        // screen would go unseen.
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
    // A resize draws the cards again only if the number of columns changes. That saves work during
    // a drag and keeps a redraw that resizes the area from setting off another with the same
    // columns.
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
    // The choice of layout depends on the width and, in presentation, the type sizes on the
    // height, so a running board is drawn again. The message pages do not depend on either and are
    // left alone.
    if (m_session.openEvent && m_session.openEvent->event.status == domain::EventStatus::RUNNING)
        render();
    placeToasts();
}

} // namespace qv::ui::board
