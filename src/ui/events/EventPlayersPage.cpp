/*
 * Handles check-in and the table of attendance, payments and representation for one event.
 * render() turns the session's control mode and live state into m_controlling and m_live, then
 * refills the check-in boxes and the table, so those flags must be set before the fill methods
 * run. Buttons hand a facade command to run(), which sets m_busy, renders, and renders again when
 * the answer arrives. m_busy covers the whole page, so one command at a time is in progress here.
 * The organisations come from a separate load made once in the constructor, and the page works
 * without them until they arrive.
 */
#include "events/EventPlayersPage.h"

#include "domain/EnumText.h"
#include "domain/Money.h"
#include "events/EventTable.h"
#include "events/EventText.h"
#include "widgets/ActionButton.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// Falls back to the raw id when the player is not in the state, so the row can still be told
// apart.
QString playerName(const runtime::EventState& state, const std::string& playerId)
{
    const auto* player = state.findPlayer(playerId);
    return player ? fromStd(domain::displayName(player->firstName, player->lastName))
                  : fromStd(playerId);
}

// Looks at the stored game status alone; fillTable() adds the m_live test, because a game may
// still be stored as playing after the event has ended.
bool isPlaying(const runtime::EventState& state, const std::string& playerId)
{
    return std::any_of(state.games.begin(), state.games.end(), [&](const domain::Game& game) {
        return game.status == domain::GameStatus::PLAYING
               && domain::containsPlayer(game.teams, playerId);
    });
}

} // namespace

EventPlayersPage::EventPlayersPage(EventFacade& facade, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_loading(new PlainLabel(tr("Loading Event Players")))
    , m_observer(new PlainLabel(tr("Observer mode is read-only.")))
    , m_error(new PlainLabel)
    , m_body(new QWidget)
    , m_player(new QComboBox)
    , m_organisation(new QComboBox)
    , m_checkIn(new ActionButton(ActionButton::Variant::Primary, tr("Check in Player")))
    , m_table(createEventTable(tr("Event Players"),
                               {tr("Player"),
                                tr("Attendance"),
                                tr("Checked in"),
                                tr("Playing"),
                                tr("Payment"),
                                tr("Representing"),
                                tr("Actions")}))
    , m_notRunning(new PlainLabel)
    , m_checkInSection(new QWidget)
{
    setObjectName(QStringLiteral("eventPlayersPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, theme::kSpaceS, theme::kSpaceS, 0);
    layout->setSpacing(theme::kSpaceM);
    layout->addWidget(new Heading(tr("Players"), 2));
    m_observer->setObjectName(QStringLiteral("observerMode"));
    m_observer->setTextRole(TextRole::Muted);
    layout->addWidget(m_observer);
    m_loading->setTextRole(TextRole::Muted);
    layout->addWidget(m_loading);
    m_error->setObjectName(QStringLiteral("playersError"));
    m_error->setTextRole(TextRole::Error);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);

    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(theme::kSpaceM);
    m_notRunning->setObjectName(QStringLiteral("notRunning"));
    m_notRunning->setTextRole(TextRole::Muted);
    m_notRunning->setWordWrap(true);
    bodyLayout->addWidget(m_notRunning);
    auto* checkInSection = m_checkInSection;
    checkInSection->setAccessibleName(tr("Check in Player"));
    auto* checkInLayout = new QVBoxLayout(checkInSection);
    checkInLayout->setContentsMargins(0, 0, 0, 0);
    checkInLayout->addWidget(new Heading(tr("Check in Player"), 3));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(theme::kSpaceL);
    m_player->setMinimumWidth(260);
    m_organisation->setMinimumWidth(260);
    fields->addWidget(new FormRow(tr("Player to check in"), m_player));
    fields->addWidget(new FormRow(tr("Representing Organisation"), m_organisation));
    fields->addWidget(m_checkIn, 0, Qt::AlignBottom);
    fields->addStretch(1);
    checkInLayout->addLayout(fields);
    bodyLayout->addWidget(checkInSection);
    bodyLayout->addWidget(m_table);
    layout->addWidget(m_body);
    layout->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);

    connect(m_checkIn, &QPushButton::clicked, this, [this] {
        // Both choices are read before run(), because its render() clears and refills the two
        // boxes before the command is sent.
        const std::string playerId = m_player->currentData().toString().toStdString();
        const auto organisation = chosenOrganisation();
        run([this, playerId, organisation](EventFacade::Done done) {
            m_facade.checkInPlayer(playerId, organisation, std::move(done));
        });
    });
    connect(&m_facade, &EventFacade::sessionChanged, this, &EventPlayersPage::render);
    QPointer<EventPlayersPage> self(this);
    // The answer may come after the page is gone, hence the QPointer. On failure m_choices stays
    // empty: the organisation box has no entries, check-in sends no organisation, and the
    // representation column shows Not recorded.
    m_facade.loadRepresentationChoices([self](Result<RepresentationChoices> choices) {
        if (!self)
            return;
        if (choices) {
            self->m_choices = *choices;
        } else {
            self->m_error->setText(fromStd(choices.error().message));
            self->m_error->show();
        }
        self->render();
    });
    render();
}

// Used both to enable buttons and as the last check in run(). m_controlling is as fresh as the
// last render().
bool EventPlayersPage::canAct() const
{
    return m_controlling && !m_busy;
}

// No value stands for the owner default. It results from the default entry, which carries an empty
// id, and from a box that has no entries yet.
std::optional<std::string> EventPlayersPage::chosenOrganisation() const
{
    const QString id = m_organisation->currentData().toString();
    return id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
}

void EventPlayersPage::render()
{
    const auto session = m_facade.session();
    m_controlling = session.mode == runtime::ControlMode::CONTROLLER;
    m_observer->setVisible(session.mode == runtime::ControlMode::OBSERVER);
    m_loading->setVisible(!session.openEvent);
    m_body->setVisible(session.openEvent.has_value());
    if (!session.openEvent)
        return;
    m_live = isLive(*session.openEvent);
    m_notRunning->setText(
        m_live
            ? QString()
            : notRunningText(session.openEvent->event.status) + QLatin1Char(' ')
                  + tr("Check-in, pause and leave are closed; payments can still be confirmed."));
    m_notRunning->setVisible(!m_live);
    m_checkInSection->setVisible(m_live);
    fillCheckInChoices(*session.openEvent);
    fillTable(*session.openEvent);
}

void EventPlayersPage::fillCheckInChoices(const runtime::EventState& state)
{
    // clear() drops the selection, and a session change can cause a render while the operator is
    // still choosing, so the chosen ids are saved here and looked up again after the refill.
    const QString keptPlayer = m_player->currentData().toString();
    const QString keptOrganisation = m_organisation->currentData().toString();
    m_player->clear();
    for (const auto& player : state.players)
        if (player.active)
            m_player->addItem(fromStd(domain::displayName(player.firstName, player.lastName)),
                              fromStd(player.id));
    // findData() gives -1 for a player who is no longer listed; the box then stays on its first
    // entry.
    if (const int kept = m_player->findData(keptPlayer); kept >= 0)
        m_player->setCurrentIndex(kept);
    m_organisation->clear();
    if (m_choices) {
        const QString owner =
            m_choices->owner ? fromStd(m_choices->owner->name) : tr("Owner organisation");
        m_organisation->addItem(tr("%1 (default)").arg(owner), QString());
        for (const auto& organisation : m_choices->others)
            m_organisation->addItem(fromStd(organisation.name), fromStd(organisation.id));
    }
    if (const int kept = m_organisation->findData(keptOrganisation); kept >= 0)
        m_organisation->setCurrentIndex(kept);
    // An empty player list must keep the button off, since the click handler would otherwise send
    // an empty player id.
    m_checkIn->setEnabled(canAct() && m_live && m_player->count() > 0);
}

void EventPlayersPage::fillTable(const runtime::EventState& state)
{
    // Sorted on a copy, by id rather than by shown name, so rows keep their order between renders
    // whatever order the session lists them in.
    auto attendance = state.attendance;
    std::sort(attendance.begin(), attendance.end(), [](const auto& a, const auto& b) {
        return a.playerId < b.playerId;
    });
    m_table->clearContents();
    m_table->setRowCount(static_cast<int>(attendance.size()));
    int row = 0;
    for (const auto& record : attendance) {
        const std::string id = record.playerId;
        const QString name = playerName(state, id);
        setCellText(m_table, row, 0, name);
        setCellText(m_table, row, 1, enumLabel(domain::enumName(record.status)));
        setCellText(m_table, row, 2, localDateTimeLines(record.checkedInAt));
        setCellText(
            m_table, row, 3, m_live && isPlaying(state, id) ? tr("Playing") : tr("Not playing"));

        const auto payment = std::find_if(state.payments.begin(),
                                          state.payments.end(),
                                          [&](const auto& p) { return p.playerId == id; });
        if (payment == state.payments.end()) {
            setCellText(m_table, row, 4, tr("Not recorded"));
        } else {
            const auto amount = domain::formatMoney(payment->amountMinor);
            QString text = tr("%1 · %2").arg(enumLabel(domain::enumName(payment->status)),
                                             amount ? fromStd(*amount) : QString());
            auto* label = new PlainLabel(text);
            QList<QWidget*> cell{label};
            if (payment->confirmedAt)
                // One short line each, so the table fits beside the navigation without scrolling
                // sideways.
                label->setText(text + QLatin1Char('\n') + tr("Confirmed") + QLatin1Char('\n')
                               + localDateTimeLines(*payment->confirmedAt));
            // The button depends on canAct() and not on m_live, so payments can still be confirmed
            // once the event is over.
            if (payment->status == domain::PaymentStatus::UNPAID) {
                auto* confirm =
                    new ActionButton(ActionButton::Variant::Secondary, tr("Confirm paid"));
                confirm->setCompact(true);
                confirm->setAccessibleName(tr("Confirm paid %1").arg(name));
                confirm->setEnabled(canAct());
                connect(confirm, &QPushButton::clicked, this, [this, id] {
                    run([this, id](EventFacade::Done done) {
                        m_facade.confirmPayment(EventSurface::Players, id, std::move(done));
                    });
                });
                cell << confirm;
            }
            setCellWidgets(m_table, row, 4, cell, Qt::Vertical);
        }

        const auto entry = std::find_if(state.eventPlayerEntries.begin(),
                                        state.eventPlayerEntries.end(),
                                        [&](const auto& e) { return e.playerId == id; });
        // The box needs both the player's entry in this event and the loaded organisations; the
        // cell changes from text to a box on the render that follows the load.
        if (entry == state.eventPlayerEntries.end() || !m_choices) {
            setCellText(m_table, row, 5, tr("Not recorded"));
        } else {
            auto* choice = new QComboBox;
            choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            choice->setMinimumContentsLength(10);
            choice->setAccessibleName(tr("Representation for %1").arg(name));
            const QString owner =
                m_choices->owner ? fromStd(m_choices->owner->name) : tr("Owner organisation");
            // Here the default entry carries the owner's real id, unlike the empty id in the
            // check-in box, because setRepresentation() takes a plain string and not an optional.
            const QString ownerId = m_choices->owner ? fromStd(m_choices->owner->id) : QString();
            choice->addItem(tr("%1 (default)").arg(owner), ownerId);
            for (const auto& organisation : m_choices->others)
                choice->addItem(fromStd(organisation.name), fromStd(organisation.id));
            // An entry with no stored organisation stands for the owner, so it is compared as the
            // owner's id.
            const QString stored = entry->representingOrganisationId
                                       ? fromStd(*entry->representingOrganisationId)
                                       : ownerId;
            // An id that is not in the list gives -1, which max() turns into 0, the default entry.
            // Selecting happens before the connect below, so it does not reach the handler that
            // enables Save.
            choice->setCurrentIndex(std::max(0, choice->findData(stored)));
            auto* save = new ActionButton(ActionButton::Variant::Secondary, tr("Save"));
            save->setCompact(true);
            save->setAccessibleName(tr("Save %1").arg(name));
            save->setEnabled(false);
            choice->setEnabled(canAct());
            // Save is enabled when the pick differs from the stored value: with A stored, choosing
            // B enables it and going back to A disables it. Using save as the context ends the
            // connection when that button is destroyed.
            connect(choice, &QComboBox::currentIndexChanged, save, [this, save, choice, stored] {
                save->setEnabled(canAct() && choice->currentData().toString() != stored);
            });
            connect(save, &QPushButton::clicked, this, [this, id, choice] {
                // Read before run(), whose render() builds new boxes from the stored value and so
                // loses this pick.
                const std::string organisation = choice->currentData().toString().toStdString();
                run([this, id, organisation](EventFacade::Done done) {
                    m_facade.setRepresentation(id, organisation, std::move(done));
                });
            });
            setCellWidgets(m_table, row, 5, {choice, save}, Qt::Vertical);
        }

        QList<QWidget*> actions;
        // The action is copied into the click handler, which outlives this loop pass. Going
        // through run() gives these buttons the same busy check as the others.
        const auto addAction = [&](const QString& label, auto action) {
            auto* button = new ActionButton(ActionButton::Variant::Secondary, label);
            button->setCompact(true);
            button->setAccessibleName(QStringLiteral("%1 %2").arg(label, name));
            button->setEnabled(canAct());
            connect(button, &QPushButton::clicked, this, [this, action] { run(action); });
            actions << button;
        };
        using domain::AttendanceStatus;
        // continue skips the increment at the end of the loop, so the row has to be advanced here
        // as well.
        if (!m_live) {
            setCellText(m_table, row, 6, QStringLiteral("—"));
            ++row;
            continue;
        }
        // The buttons follow the status: AVAILABLE gets Pause and Leave, PAUSED gets Resume and
        // Leave, LEFT gets Re-enter alone, and another status gets Leave alone.
        if (record.status == AttendanceStatus::AVAILABLE)
            addAction(tr("Pause"), [this, id](EventFacade::Done done) {
                m_facade.pausePlayer(EventSurface::Players, id, std::move(done));
            });
        if (record.status == AttendanceStatus::PAUSED)
            addAction(tr("Resume"), [this, id](EventFacade::Done done) {
                m_facade.resumePlayer(EventSurface::Players, id, std::move(done));
            });
        if (record.status != AttendanceStatus::LEFT)
            addAction(tr("Leave"), [this, id](EventFacade::Done done) {
                m_facade.leavePlayer(EventSurface::Players, id, std::move(done));
            });
        else
            addAction(tr("Re-enter"), [this, id](EventFacade::Done done) {
                // Re-entry is a new check-in with the organisation picked in the check-in box
                // above the table, not the one in this row. It is read after run() has rendered,
                // which works because fillCheckInChoices() restores the selection.
                m_facade.checkInPlayer(id, chosenOrganisation(), std::move(done));
            });
        // Stacked, so the table fits beside the navigation at 1280 pixels.
        setCellWidgets(m_table, row, 6, actions, Qt::Vertical);
        ++row;
    }
    fitTableHeight(m_table);
}

void EventPlayersPage::run(const std::function<void(EventFacade::Done)>& action)
{
    // Keeps a second command out even if a click reaches here while one is pending; its answer
    // would clear m_busy too early.
    if (!canAct())
        return;
    // Set before action(), so that an immediate answer can clear it, and before render(), which
    // disables the buttons while the command is out.
    m_busy = true;
    m_error->hide();
    render();
    QPointer<EventPlayersPage> self(this);
    action([self](Result<void> result) {
        if (!self)
            return;
        self->m_busy = false;
        if (!result) {
            // An unexpected failure gets a general text, since the operator cannot act on its
            // cause; other refusals show the message they carry.
            self->m_error->setText(result.error().code == ErrorCode::UNEXPECTED_FAILURE
                                       ? tr("Attendance could not be updated.")
                                       : fromStd(result.error().message));
            self->m_error->show();
        }
        self->render();
    });
}

} // namespace qv::ui
