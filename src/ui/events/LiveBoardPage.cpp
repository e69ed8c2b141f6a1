/*
 * Builds the live view of an event: status and timer, courts, upcoming and recent games, players,
 * and attendance and money figures. Each session change rebuilds the content through render(),
 * which first stores the flags that the section builders and actionsEnabled() read. Between
 * rebuilds a one-second timer changes only the countdown text. Player actions go through run(),
 * which blocks further ones until the facade replies and then renders again with any error;
 * finishing a game goes through its own dialog.
 */
#include "events/LiveBoardPage.h"

#include "domain/EnumText.h"
#include "domain/Money.h"
#include "events/EventText.h"
#include "events/FinishGameDialog.h"
#include "runtime/views/Countdown.h"
#include "shell/Routes.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::ui {
namespace {

constexpr int kTickMs = 1000;
constexpr int kCourtColumns = 2;

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The dash stands both for an absent amount and for one that formatMoney() gives no text for, so
// neither is mistaken for zero.
QString moneyText(const std::optional<std::int64_t>& amount)
{
    if (!amount)
        return QStringLiteral("—");
    const auto text = domain::formatMoney(*amount);
    return text ? fromStd(*text) : QStringLiteral("—");
}

PlainLabel* line(const QString& text, TextRole role = TextRole::Body)
{
    auto* label = new PlainLabel(text);
    label->setTextRole(role);
    label->setWordWrap(true);
    return label;
}

ActionButton* smallButton(const QString& label, const QString& accessibleName)
{
    auto* button = new ActionButton(ActionButton::Variant::Secondary, label);
    button->setCompact(true);
    button->setAccessibleName(accessibleName);
    return button;
}

// Returns the outer widget and hands its layout back through body. The widget owns that layout, so
// callers place the returned widget themselves and only add to body.
QWidget* section(const QString& title, QVBoxLayout*& body)
{
    auto* box = new QWidget;
    box->setAccessibleName(title);
    body = new QVBoxLayout(box);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(theme::kSpaceS);
    body->addWidget(new Heading(title, 2));
    return box;
}

} // namespace

LiveBoardPage::LiveBoardPage(EventFacade& facade, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_content(new QVBoxLayout)
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("liveBoardPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, theme::kSpaceS, theme::kSpaceS, 0);
    innerLayout->addWidget(new Heading(tr("Live Board"), 2));
    m_content->setSpacing(theme::kSpaceL);
    // This nested layout is the one part render() empties; the heading above it and the stretch
    // below are built once and stay.
    innerLayout->addLayout(m_content);
    innerLayout->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);

    m_tick->setInterval(kTickMs);
    connect(m_tick, &QTimer::timeout, this, &LiveBoardPage::updateTimer);
    connect(&m_facade, &EventFacade::sessionChanged, this, &LiveBoardPage::render);
    // The signal reports later changes only, so the state already present is drawn here.
    render();
}

// HOLD and READY return fixed text without a countdown. The other phases put a prefix before the
// time left to the deadline: round 3 in play gives "Round 3 · " followed by the countdown text.
QString LiveBoardPage::timerText(const domain::RuntimeCheckpoint& runtime, domain::Instant now)
{
    using domain::RuntimePhase;
    QString prefix;
    switch (runtime.phase) {
    case RuntimePhase::HOLD:
        return tr("Timer paused while Event is on HOLD.");
    case RuntimePhase::READY:
        return tr("Ready · waiting to start");
    case RuntimePhase::ROUND_PLAYING:
        prefix = tr("Round %1 · ").arg(runtime.roundNumber);
        break;
    case RuntimePhase::CHANGEOVER:
        prefix = tr("Changeover · ");
        break;
    case RuntimePhase::PAUSED:
        prefix = tr("Paused · ");
        break;
    }
    return prefix + fromStd(runtime::countdownText(runtime::countdownDeadline(runtime), now));
}

// Empties a layout, going down into nested ones. Widgets belong to the parent widget and not to
// the layout, so deleting a nested layout alone would leave its widgets on screen. Stretch items
// hold neither a widget nor a layout and are simply deleted.
void LiveBoardPage::clear(QLayout* layout)
{
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Gone at once for the operator; deleted once its own signal has returned.
            widget->hide();
            widget->deleteLater();
        } else if (auto* child = item->layout())
            clear(child);
        // For a nested layout the item is the layout object itself, so it may be deleted only
        // after its contents have been taken out.
        delete item;
    }
}

// Buttons take this value when they are built, and run() tests it again when the action starts. An
// event that is not running is not excluded, because payments can still be confirmed then; the
// attendance buttons check m_live separately.
bool LiveBoardPage::actionsEnabled() const
{
    return m_controlling && !m_onHold && !m_busy;
}

void LiveBoardPage::render()
{
    clear(m_content);
    // clear() has just scheduled the old timer heading for deletion. Keeping the pointer would let
    // a later tick write to a widget that no longer exists.
    m_timer = nullptr;
    // The state and view references below are reached through this local, so it has to stay in
    // scope until the sections are built.
    const auto session = m_facade.session();
    if (!session.openEvent || !session.board) {
        m_tick->stop();
        m_content->addWidget(line(tr("Event projection unavailable."), TextRole::Muted));
        return;
    }
    const auto& state = *session.openEvent;
    const runtime::BoardView& view = *session.board;
    m_runtime = view.runtime;
    m_controlling = session.mode == runtime::ControlMode::CONTROLLER;
    m_live = isLive(state);
    m_status = state.event.status;
    // Relies on m_live set just above. A HOLD phase left in the runtime of an ended event does not
    // count, so it neither shows the hold message nor disables the payment buttons.
    m_onHold = m_live && view.runtime && view.runtime->phase == domain::RuntimePhase::HOLD;

    auto* status = new QVBoxLayout;
    status->setSpacing(theme::kSpaceXs);
    auto* started = line(view.startedAt ? tr("Started: %1").arg(localTimeText(*view.startedAt))
                                        : tr("Not started"));
    started->setObjectName(QStringLiteral("startedAt"));
    status->addWidget(started);
    if (session.mode == runtime::ControlMode::OBSERVER) {
        auto* observer =
            line(tr("Observer mode — Live Board actions are read-only."), TextRole::Muted);
        observer->setObjectName(QStringLiteral("observerMode"));
        status->addWidget(observer);
    }
    // m_onHold is true only when view.runtime exists, so the reason can be read without testing
    // the runtime again.
    if (m_onHold) {
        auto* hold = new QHBoxLayout;
        // The reason is a code of ours, but it is escaped all the same: only HOLD is markup.
        const QString reason = view.runtime->holdReason
                                   ? enumLabel(domain::enumName(*view.runtime->holdReason))
                                   : tr("Recovery required.");
        auto* holdText = new QLabel(QStringLiteral("<b>HOLD</b> — ") + reason.toHtmlEscaped());
        holdText->setTextFormat(Qt::RichText);
        holdText->setObjectName(QStringLiteral("holdMessage"));
        holdText->setProperty("textRole", QStringLiteral("error"));
        hold->addWidget(holdText);
        auto* recovery = new ActionButton(ActionButton::Variant::Warning, tr("Open recovery"));
        connect(recovery, &QPushButton::clicked, this, [this] {
            emit navigateRequested(fromStd(shell::recoveryPath(m_facade.eventId())));
        });
        hold->addWidget(recovery);
        hold->addStretch(1);
        status->addLayout(hold);
    }
    auto* counts = line(tr("Courts: %1 · Waiting: %2 · Paid: %3")
                            .arg(view.courts.size())
                            .arg(view.available.size())
                            .arg(view.figures.paid));
    counts->setObjectName(QStringLiteral("liveCounts"));
    status->addWidget(counts);
    if (session.refreshError) {
        auto* refresh = line(fromStd(*session.refreshError), TextRole::Error);
        refresh->setObjectName(QStringLiteral("refreshError"));
        status->addWidget(refresh);
    }
    // The message lives in a member because each rebuild discards its label. It stays through
    // session changes until the next action that run() lets through clears it.
    if (!m_actionError.isEmpty()) {
        auto* failure = line(m_actionError, TextRole::Error);
        failure->setObjectName(QStringLiteral("actionError"));
        status->addWidget(failure);
    }
    if (!m_live) {
        // Any status but RUNNING comes here, drafts included, and the countdown stops even if a
        // runtime is still stored.
        m_tick->stop();
        auto* closed = new Heading(notRunningText(m_status), 3);
        closed->setObjectName(QStringLiteral("notRunning"));
        status->addWidget(closed);
    } else if (view.runtime) {
        m_timer = new Heading(QString(), 3);
        m_timer->setObjectName(QStringLiteral("liveTimer"));
        status->addWidget(m_timer);
        // Fills the heading at once, since the first tick comes a full second after start().
        // Starting a timer that is already running restarts its interval, so a rebuild also delays
        // the next tick.
        updateTimer();
        m_tick->start();
    } else {
        m_tick->stop();
    }
    m_content->addLayout(status);

    const bool gameBased = state.event.mode == domain::EventMode::GAME_BASED;
    auto* columns = new QHBoxLayout;
    columns->setSpacing(theme::kSpaceXl);
    auto* left = new QVBoxLayout;
    left->setSpacing(theme::kSpaceL);
    auto* right = new QVBoxLayout;
    right->setSpacing(theme::kSpaceL);
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    m_content->addLayout(columns);

    // Sections are built into the column layouts through m_content's helpers.
    QVBoxLayout* saved = m_content;
    m_content = left;
    addCourts(view, gameBased);
    addUpcoming(view);
    addRecentGames(view);
    m_content = right;
    addWaiting(view);
    addFigures(view);
    // Must be put back before returning, because the next render() clears whatever m_content
    // points at. If it still pointed at the right column, the status lines and the left column
    // would stay and the new content would be built inside that column.
    m_content = saved;
    left->addStretch(1);
    right->addStretch(1);
}

// Rewrites the one label instead of rendering, so the buttons are not replaced every second while
// someone is about to click. It does nothing when there is no heading or no runtime.
void LiveBoardPage::updateTimer()
{
    if (m_timer && m_runtime)
        m_timer->setText(timerText(*m_runtime, m_facade.now()));
}

void LiveBoardPage::addCourts(const runtime::BoardView& view, bool gameBased)
{
    QVBoxLayout* body = nullptr;
    m_content->addWidget(section(tr("Courts"), body));
    if (view.courts.empty()) {
        body->addWidget(line(tr("No Event Courts configured."), TextRole::Muted));
        return;
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(theme::kSpaceM);
    int index = 0;
    for (const auto& court : view.courts) {
        auto* card = new Card;
        const QString name = fromStd(court.name);
        card->setAccessibleName(tr("Court %1").arg(name));
        auto* layout = card->contentLayout();
        auto* title = new PlainLabel(name);
        title->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
        title->setElideMode(Qt::ElideRight);
        layout->addWidget(title);
        // After the night the courts are simply no longer in use, whatever games were left open.
        const QString state = m_live || court.state == runtime::CourtState::DISABLED
                                  ? courtStateText(court.state)
                                  : enumLabel(domain::enumName(m_status));
        // In an event that has finished, a court still stored as playing takes the event's status
        // here, while a disabled court keeps reading "Disabled".
        layout->addWidget(line(tr("Status: %1").arg(state), TextRole::Muted));
        if (court.currentGame && m_live) {
            layout->addWidget(
                line(enumLabel(domain::enumName(court.currentGame->format)), TextRole::Muted));
            layout->addWidget(line(teamsText(*court.currentGame)));
            // Finishing by hand is offered only in game-based mode, and only when the game has an
            // id, which finishGame() needs to name it.
            if (gameBased && !court.currentGame->gameId.empty()) {
                auto* finish = smallButton(tr("Finish game"), tr("Finish game on %1").arg(name));
                finish->setEnabled(actionsEnabled());
                // The id is captured by value, because the court reference is gone by the time of
                // the click. The dialog is a child of the page but in no layout, so a render()
                // leaves it open, and it is deleted on closing. It submits through its own handler
                // and not through run(), so m_busy stays unset and a refusal goes back to the
                // dialog.
                connect(finish,
                        &QPushButton::clicked,
                        this,
                        [this, gameId = court.currentGame->gameId] {
                            auto* dialog = new FinishGameDialog(m_facade, gameId, this);
                            dialog->setAttribute(Qt::WA_DeleteOnClose);
                            dialog->open();
                        });
                layout->addWidget(finish, 0, Qt::AlignLeft);
            }
        }
        if (court.nextGame && m_live)
            layout->addWidget(
                line(tr("Next: %1").arg(teamsText(*court.nextGame)), TextRole::Muted));
        layout->addStretch(1);
        // Fills the grid row by row: with two columns, the third court has index 2 and lands in
        // row 1, column 0.
        grid->addWidget(card, index / kCourtColumns, index % kCourtColumns);
        ++index;
    }
    body->addLayout(grid);
}

// Builds the row of one player, with name and actions above a line of details. Waiting and paused
// players share it, so the buttons follow the player's own attendance and not the list the row is
// placed in.
QWidget* LiveBoardPage::playerRow(const runtime::PlayerView& player)
{
    const QString name = fromStd(player.name);
    auto* row = new QWidget;
    row->setAccessibleName(name);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, theme::kSpaceXs, 0, theme::kSpaceXs);
    layout->setSpacing(theme::kSpaceXs);
    auto* top = new QHBoxLayout;
    top->setSpacing(theme::kSpaceS);
    auto* title = new PlainLabel(tr("%1 · Skill %2").arg(name).arg(player.skillLevel));
    title->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    top->addWidget(title, 1);
    // Capturing by reference works because this helper is called only inside this function. The
    // action it connects runs later, so each action must capture what it needs by value.
    const auto addAction = [&](const QString& label, const QString& accessible, auto action) {
        auto* button = smallButton(label, accessible);
        button->setEnabled(actionsEnabled());
        connect(button, &QPushButton::clicked, this, action);
        top->addWidget(button);
    };
    // Copied for those handlers, since the player reference does not last beyond the rebuild.
    const std::string id = player.id;
    // A player without a payment record does not count as unpaid here and gets no confirm button.
    const bool unpaid = player.payment && player.payment->status == domain::PaymentStatus::UNPAID;
    if (unpaid)
        addAction(tr("Confirm paid"), tr("Confirm paid for %1").arg(name), [this, id] {
            run([this, id](EventFacade::Done done) {
                m_facade.confirmPayment(EventSurface::LiveBoard, id, std::move(done));
            });
        });
    // Attendance changes only while the night runs; payments can still be taken afterwards.
    if (m_live && player.attendance == domain::AttendanceStatus::AVAILABLE)
        addAction(tr("Pause"), tr("Pause %1").arg(name), [this, id] {
            run([this, id](EventFacade::Done done) {
                m_facade.pausePlayer(EventSurface::LiveBoard, id, std::move(done));
            });
        });
    if (m_live && player.attendance == domain::AttendanceStatus::PAUSED)
        addAction(tr("Resume"), tr("Resume %1").arg(name), [this, id] {
            run([this, id](EventFacade::Done done) {
                m_facade.resumePlayer(EventSurface::LiveBoard, id, std::move(done));
            });
        });
    if (m_live)
        addAction(tr("Leave"), tr("Leave %1").arg(name), [this, id, name] {
            // The page may be destroyed while the question is open, so the callback holds a
            // guarded pointer. run() then tests actionsEnabled() once more: if a hold began or
            // control was lost before the answer, the action is dropped.
            QPointer<LiveBoardPage> self(this);
            confirmAction(this,
                          tr("Mark %1 as left?").arg(name),
                          tr("This removes %1 from the waiting list for this Event.").arg(name),
                          tr("Mark as left"),
                          [self, id] {
                              if (self)
                                  self->run([self, id](EventFacade::Done done) {
                                      self->m_facade.leavePlayer(
                                          EventSurface::LiveBoard, id, std::move(done));
                                  });
                          });
        });
    layout->addLayout(top);

    QString details = tr("Games %1").arg(player.gamesPlayed);
    if (player.lastGameEndedAt)
        details += tr(" · Last game: %1").arg(localTimeText(*player.lastGameEndedAt));
    QString waiting = QStringLiteral("—");
    // The waiting time needs a live event and a start instant above zero; otherwise the dash
    // stays.
    if (m_live && player.availableSince && *player.availableSince > 0) {
        // Whole minutes, rounded down: 150000 ms gives 2. A start later than now() would give a
        // negative number and is shown as 0.
        const auto minutes =
            std::max<std::int64_t>(0, (m_facade.now() - *player.availableSince) / 60000);
        waiting = tr("%1 min").arg(minutes);
    }
    details += tr(" · Waiting %1").arg(waiting);
    const auto payment =
        player.payment ? domain::enumName(player.payment->status) : std::string_view("UNRECORDED");
    details += tr(" · Payment %1").arg(enumLabel(payment).toLower());
    layout->addWidget(line(details, TextRole::Muted));
    return row;
}

void LiveBoardPage::addWaiting(const runtime::BoardView& view)
{
    QVBoxLayout* body = nullptr;
    m_content->addWidget(section(tr("Waiting Players"), body));
    if (view.available.empty())
        body->addWidget(line(tr("No players waiting."), TextRole::Muted));
    // The available and paused lists hold positions in view.players, not players, so they make
    // sense only together with the view they came from.
    for (std::size_t index : view.available)
        body->addWidget(playerRow(view.players[index]));
    // The chip is shown even when the count is zero.
    auto* paused = new StatusChip(tr("Paused %1").arg(view.paused.size()));
    paused->setObjectName(QStringLiteral("pausedCount"));
    body->addWidget(paused, 0, Qt::AlignLeft);
    for (std::size_t index : view.paused)
        body->addWidget(playerRow(view.players[index]));
}

void LiveBoardPage::addUpcoming(const runtime::BoardView& view)
{
    QVBoxLayout* body = nullptr;
    m_content->addWidget(section(tr("Upcoming"), body));
    // Outside a running event, a proposal still present in the view is ignored.
    if (!m_live) {
        body->addWidget(line(tr("No further round is scheduled."), TextRole::Muted));
        return;
    }
    const auto& upcoming = view.upcoming;
    switch (upcoming.kind) {
    // Returning here also leaves out the adjust button, as there is no proposal to open.
    case runtime::ProposalKind::NONE:
        body->addWidget(line(tr("No pending proposal"), TextRole::Muted));
        return;
    case runtime::ProposalKind::ROUND:
        body->addWidget(line(tr("Pending round")));
        break;
    case runtime::ProposalKind::GAME:
        body->addWidget(line(upcoming.courtName
                                 ? tr("Pending game · %1").arg(fromStd(*upcoming.courtName))
                                 : tr("Pending game")));
        break;
    }
    if (!upcoming.unassignedCourtNames.empty()) {
        QStringList names;
        for (const auto& name : upcoming.unassignedCourtNames)
            names << fromStd(name);
        body->addWidget(line(tr("Unassigned Courts: %1").arg(names.join(QStringLiteral(", "))),
                             TextRole::Muted));
    }
    // This only navigates, so it does not depend on actionsEnabled(), and observers can use it
    // too.
    auto* adjust = new ActionButton(ActionButton::Variant::Secondary, tr("View / Adjust"));
    connect(adjust, &QPushButton::clicked, this, [this] {
        emit navigateRequested(fromStd(shell::eventPath(m_facade.eventId(), "matching")));
    });
    body->addWidget(adjust, 0, Qt::AlignLeft);
}

void LiveBoardPage::addRecentGames(const runtime::BoardView& view)
{
    QVBoxLayout* body = nullptr;
    m_content->addWidget(section(tr("Recent Games"), body));
    if (view.recentGames.empty()) {
        body->addWidget(line(tr("No recent games."), TextRole::Muted));
        return;
    }
    for (const auto& game : view.recentGames) {
        QString text =
            teamsText(game.game) + QStringLiteral(" · ") + enumLabel(domain::enumName(game.status));
        if (game.result) {
            text += game.result->outcome == domain::GameOutcome::TEAM_1_WIN ? tr(" · Team 1 won")
                                                                            : tr(" · Team 2 won");
            // Scores appear only when both are present, for example " 21–18"; a single score is
            // left out.
            if (game.result->team1Score && game.result->team2Score)
                text += QStringLiteral(" %1–%2")
                            .arg(*game.result->team1Score)
                            .arg(*game.result->team2Score);
        } else if (game.status == domain::GameStatus::FINISHED) {
            // Said only of finished games; for a cancelled game without a result, the status
            // already in the text is enough.
            text += tr(" · No result");
        }
        body->addWidget(line(text));
        const QString ended = game.endedAt ? localTimeText(*game.endedAt) : tr("Unknown");
        // All three values go in through one arg() call, so a court name that happens to contain
        // "%2" is not filled in by a later value.
        body->addWidget(line(tr("Court: %1 · %2: %3")
                                 .arg(fromStd(game.courtName),
                                      game.status == domain::GameStatus::CANCELLED ? tr("Cancelled")
                                                                                   : tr("Finished"),
                                      ended),
                             TextRole::Muted));
    }
}

void LiveBoardPage::addFigures(const runtime::BoardView& view)
{
    QVBoxLayout* body = nullptr;
    m_content->addWidget(section(tr("Attendance and Finance"), body));
    // The counts are shown as the view supplies them and are not recounted from the player lists.
    const auto& f = view.figures;
    body->addWidget(line(tr("Checked in: %1 · Waiting: %2 · Playing: %3 · Paused: %4 · Left: %5")
                             .arg(f.checkedIn)
                             .arg(f.waiting)
                             .arg(f.playing)
                             .arg(f.paused)
                             .arg(f.left)));
    body->addWidget(line(tr("Paid: %1 · Unpaid: %2 · No payment record: %3")
                             .arg(f.paid)
                             .arg(f.unpaid)
                             .arg(f.unrecorded)));
    body->addWidget(line(tr("Collected: %1 · Outstanding: %2")
                             .arg(moneyText(f.collectedMinor), moneyText(f.outstandingMinor))));
}

// Carries out one player action at a time. The busy flag is set before render() so that the new
// buttons are built disabled, and before the action so that a second request is turned away. The
// rebuild also removes the button whose click is still being handled, which is why clear() defers
// deletion. The action has to call its completion on failure as well, or the page stays busy.
void LiveBoardPage::run(const std::function<void(EventFacade::Done)>& action)
{
    if (!actionsEnabled())
        return;
    m_busy = true;
    m_actionError.clear();
    render();
    QPointer<LiveBoardPage> self(this);
    action([self](Result<void> result) {
        // The reply may arrive after the page has been destroyed.
        if (!self)
            return;
        // Reset on failure as well as success, and before render(), which would otherwise build
        // the buttons disabled again.
        self->m_busy = false;
        if (!result)
            self->m_actionError = liveBoardFailureText(result.error().code);
        self->render();
    });
}

} // namespace qv::ui
