/*
 * Shows the courts in a table for the open event and lets a controlling window assign, enable or
 * disable them. render() rebuilds the whole table from a new session snapshot; it runs when the
 * facade signals a change, when a command starts and when its answer arrives. A click passes
 * through run(), which keeps the court's id in m_running until the answer is back. Because the
 * lock is held per court, a slow command on one court leaves the buttons of the others usable.
 */
#include "events/EventCourtsPage.h"

#include "events/EventTable.h"
#include "events/EventText.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

EventCourtsPage::EventCourtsPage(EventFacade& facade, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_loading(new PlainLabel(tr("Loading Event Courts")))
    , m_observer(new PlainLabel(tr("Observer mode is read-only.")))
    , m_error(new PlainLabel)
    , m_table(createEventTable(tr("Event Courts"),
                               {tr("Court"),
                                tr("Permanent state"),
                                tr("Assignment"),
                                tr("Event state"),
                                tr("Occupancy"),
                                tr("Actions")}))
{
    setObjectName(QStringLiteral("eventCourtsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, theme::kSpaceS, 0, 0);
    layout->setSpacing(theme::kSpaceM);
    layout->addWidget(new Heading(tr("Courts"), 2));
    m_observer->setObjectName(QStringLiteral("observerMode"));
    m_observer->setTextRole(TextRole::Muted);
    layout->addWidget(m_observer);
    m_loading->setTextRole(TextRole::Muted);
    layout->addWidget(m_loading);
    m_error->setObjectName(QStringLiteral("courtsError"));
    m_error->setTextRole(TextRole::Error);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    layout->addWidget(m_table);
    layout->addStretch(1);
    // Connected before the first render() so that no later change is missed; that first call
    // covers an event that was already open and may send no new signal.
    connect(&m_facade, &EventFacade::sessionChanged, this, &EventCourtsPage::render);
    render();
}

void EventCourtsPage::render()
{
    const auto session = m_facade.session();
    const bool controlling = session.mode == runtime::ControlMode::CONTROLLER;
    // An unset mode matches neither value: the notice stays hidden and the buttons stay disabled.
    m_observer->setVisible(session.mode == runtime::ControlMode::OBSERVER);
    m_loading->setVisible(!session.openEvent);
    m_table->setVisible(session.openEvent.has_value());
    if (!session.openEvent)
        return;
    const auto& state = *session.openEvent;
    m_table->clearContents();
    m_table->setRowCount(static_cast<int>(state.courts.size()));
    int row = 0;
    for (const auto& court : state.courts) {
        const std::string id = court.id;
        const QString name = QString::fromStdString(court.name);
        const auto eventCourt = std::find_if(state.eventCourts.begin(),
                                             state.eventCourts.end(),
                                             [&](const auto& c) { return c.courtId == id; });
        // False means eventCourt is the end iterator, so the later uses of it must stay behind
        // this test.
        const bool assigned = eventCourt != state.eventCourts.end();
        // Games left stored as playing when the night ended are not play on the court.
        const bool playing =
            isLive(state)
            && std::any_of(state.games.begin(), state.games.end(), [&](const domain::Game& game) {
                   return game.status == domain::GameStatus::PLAYING && game.courtId == id;
               });
        setCellText(m_table, row, 0, name);
        setCellText(m_table, row, 1, court.active ? tr("Active") : tr("Inactive"));
        setCellText(m_table, row, 2, assigned ? tr("Assigned") : tr("Not assigned"));
        setCellText(m_table,
                    row,
                    3,
                    !assigned             ? QStringLiteral("—")
                    : eventCourt->enabled ? tr("Enabled")
                                          : tr("Disabled"));
        setCellText(m_table, row, 4, playing ? tr("Playing") : tr("Available"));

        // A session change can render again while a command runs; its button stays disabled
        // because the id is still in m_running.
        const bool idle = controlling && !m_running.contains(id);
        ActionButton* button = nullptr;
        if (!assigned) {
            button = new ActionButton(ActionButton::Variant::Secondary, tr("Assign"));
            button->setAccessibleName(tr("Assign %1").arg(name));
            // A court marked inactive cannot be newly assigned, while one already assigned can
            // still be enabled or disabled.
            button->setEnabled(idle && court.active);
            connect(button, &QPushButton::clicked, this, [this, id] {
                run(id, [this, id](EventFacade::Done done) {
                    m_facade.assignCourt(id, std::move(done));
                });
            });
        } else {
            // The target state is fixed when the button is built, so label and command agree: an
            // enabled court gives enable = false, the label Disable and setCourtEnabled(id,
            // false).
            const bool enable = !eventCourt->enabled;
            button = new ActionButton(ActionButton::Variant::Secondary,
                                      enable ? tr("Enable") : tr("Disable"));
            button->setAccessibleName((enable ? tr("Enable %1") : tr("Disable %1")).arg(name));
            button->setEnabled(idle);
            connect(button, &QPushButton::clicked, this, [this, id, enable] {
                run(id, [this, id, enable](EventFacade::Done done) {
                    m_facade.setCourtEnabled(id, enable, std::move(done));
                });
            });
        }
        button->setCompact(true);
        setCellWidgets(m_table, row, 5, {button});
        ++row;
    }
    fitTableHeight(m_table);
}

void EventCourtsPage::run(const std::string& courtId,
                          const std::function<void(EventFacade::Done)>& action)
{
    if (m_running.contains(courtId))
        return;
    // Inserted before action() is called, because an answer that came back at once would otherwise
    // erase nothing and the late insert would leave the court locked.
    m_running.insert(courtId);
    // The error line is shared by the courts, so starting a command also removes another court's
    // older message.
    m_error->hide();
    render();
    // The page may be destroyed before the answer arrives; the QPointer then reads null and the
    // answer is dropped.
    QPointer<EventCourtsPage> self(this);
    action([self, courtId](Result<void> result) {
        if (!self)
            return;
        // Erased on success and failure alike, and before render(), which would otherwise draw the
        // button disabled.
        self->m_running.erase(courtId);
        if (!result) {
            self->m_error->setText(result.error().code == ErrorCode::UNEXPECTED_FAILURE
                                       ? tr("The Event Court could not be updated.")
                                       : QString::fromStdString(result.error().message));
            self->m_error->show();
        }
        self->render();
    });
}

} // namespace qv::ui
