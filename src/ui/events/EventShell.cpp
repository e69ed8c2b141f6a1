/*
 * Frames an event page with a header, status chips and a tab bar, and swaps the frame for a status
 * message while no event can be shown. The constructor builds both views into one stacked layout,
 * then connects to the facade, renders and asks it to open the event, in that order. From then on
 * render() picks the view from the session state at each change. A tab click does not change the
 * page here: it emits a path, and whoever listens has to navigate.
 */
#include "events/EventShell.h"

#include "domain/EnumText.h"
#include "events/EventText.h"
#include "shell/Routes.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace qv::ui {
namespace {

// The order matters twice: a clicked tab's index is looked up here, and the constructor uses the
// numeric value of EventTab as the index of the current tab. So entry n must be the enumerator
// with value n.
constexpr EventTab kTabs[] = {EventTab::Overview,
                              EventTab::Board,
                              EventTab::Players,
                              EventTab::Courts,
                              EventTab::Matching,
                              EventTab::Reports};

QString tabLabel(EventTab tab)
{
    switch (tab) {
    case EventTab::Overview:
        return QObject::tr("Overview");
    case EventTab::Board:
        return QObject::tr("Live Board");
    case EventTab::Players:
        return QObject::tr("Players");
    case EventTab::Courts:
        return QObject::tr("Courts");
    case EventTab::Matching:
        return QObject::tr("Matching");
    case EventTab::Reports:
        return QObject::tr("Reports");
    }
    // Reached by a value outside the enumeration; the label is then empty.
    return {};
}

template <typename E>
QString labelOf(E value)
{
    return enumLabel(domain::enumName(value));
}

} // namespace

// The segment is part of the route, so it is not translated, unlike tabLabel().
QString eventTabSegment(EventTab tab)
{
    switch (tab) {
    case EventTab::Overview:
        return QStringLiteral("overview");
    case EventTab::Board:
        return QStringLiteral("board");
    case EventTab::Players:
        return QStringLiteral("players");
    case EventTab::Courts:
        return QStringLiteral("courts");
    case EventTab::Matching:
        return QStringLiteral("matching");
    case EventTab::Reports:
        return QStringLiteral("reports");
    }
    return {};
}

EventShell::EventShell(EventFacade& facade, EventTab tab, QWidget* page, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_tab(tab)
    , m_page(page)
    , m_states(new QStackedLayout)
    , m_statusView(new QWidget)
    , m_statusHeading(new Heading(QString(), 1))
    , m_statusText(new PlainLabel)
    , m_openView(new QWidget)
    , m_eventName(new PlainLabel)
    , m_modeChip(new StatusChip(QString()))
    , m_formatChip(new StatusChip(QString()))
    , m_statusChip(new StatusChip(QString()))
    , m_controlChip(new StatusChip(QString()))
    , m_tabs(new QTabBar)
    , m_observerNotice(
          new PlainLabel(tr("Viewing only — this Event is being controlled in another tab.")))
{
    setObjectName(QStringLiteral("eventShell"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_states);

    auto* statusLayout = new QVBoxLayout(m_statusView);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(theme::kSpaceS);
    m_statusHeading->setObjectName(QStringLiteral("eventStatusHeading"));
    statusLayout->addWidget(m_statusHeading);
    m_statusText->setObjectName(QStringLiteral("eventStatusText"));
    m_statusText->setWordWrap(true);
    statusLayout->addWidget(m_statusText);
    statusLayout->addStretch(1);
    m_states->addWidget(m_statusView);

    auto* openLayout = new QVBoxLayout(m_openView);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->setSpacing(theme::kSpaceM);
    auto* header = new QHBoxLayout;
    header->setSpacing(theme::kSpaceS);
    m_eventName->setObjectName(QStringLiteral("eventName"));
    m_eventName->setFont(theme::font(theme::kFontHeading2, QFont::DemiBold));
    m_eventName->setElideMode(Qt::ElideRight);
    header->addWidget(m_eventName, 1);
    m_modeChip->setObjectName(QStringLiteral("eventModeChip"));
    m_formatChip->setObjectName(QStringLiteral("eventFormatChip"));
    m_statusChip->setObjectName(QStringLiteral("eventStatusChip"));
    m_controlChip->setObjectName(QStringLiteral("eventControlChip"));
    for (auto* chip : {m_modeChip, m_formatChip, m_statusChip, m_controlChip})
        header->addWidget(chip);
    openLayout->addLayout(header);

    m_tabs->setObjectName(QStringLiteral("eventTabs"));
    m_tabs->setAccessibleName(tr("Event pages"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    for (EventTab each : kTabs)
        m_tabs->addTab(tabLabel(each));
    // Nothing navigates here, because the handler below listens to clicks and not to changes of
    // the current tab.
    m_tabs->setCurrentIndex(static_cast<int>(tab));
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // tabBarClicked reports -1 for a click on the bar beside the tabs, which must not index
        // kTabs.
        if (index < 0 || index >= static_cast<int>(std::size(kTabs)))
            return;
        // A click on index 3 gives EventTab::Courts and so the segment courts in the event's path.
        const auto path =
            shell::eventPath(m_facade.eventId(), eventTabSegment(kTabs[index]).toStdString());
        emit navigateRequested(QString::fromStdString(path));
    });
    openLayout->addWidget(m_tabs);
    m_observerNotice->setObjectName(QStringLiteral("observerNotice"));
    m_observerNotice->setTextRole(TextRole::Muted);
    openLayout->addWidget(m_observerNotice);
    // The page is placed inside the open view, so it disappears with the header when the status
    // view is current. Without a page, a stretch keeps the header at the top.
    if (m_page) {
        m_page->setParent(m_openView);
        openLayout->addWidget(m_page, 1);
    } else {
        openLayout->addStretch(1);
    }
    m_states->addWidget(m_openView);

    connect(&m_facade, &EventFacade::sessionChanged, this, &EventShell::render);
    render();
    // Comes last, so that a signal sent during open() already finds render() connected and both
    // views built.
    m_facade.open();
}

void EventShell::render()
{
    using runtime::SessionStatus;
    const auto session = m_facade.session();
    // RECOVERY_REQUIRED still shows the event, provided the session holds one.
    const bool open = session.openEvent
                      && (session.status == SessionStatus::READY
                          || session.status == SessionStatus::RECOVERY_REQUIRED);
    if (!open) {
        switch (session.status) {
        case SessionStatus::NOT_FOUND:
            m_statusHeading->setText(tr("Event not found"));
            m_statusText->setText(
                QString::fromStdString(session.message.value_or("The Event was not found.")));
            m_statusText->setTextRole(TextRole::Error);
            break;
        case SessionStatus::ERROR:
        // READY or RECOVERY_REQUIRED gets here when the session has no open event, so it is
        // reported like an error.
        case SessionStatus::READY:
        case SessionStatus::RECOVERY_REQUIRED:
            m_statusHeading->setText(tr("Unable to open Event"));
            m_statusText->setText(session.message ? QString::fromStdString(*session.message)
                                                  : tr("The Event projection is unavailable."));
            m_statusText->setTextRole(TextRole::Error);
            break;
        case SessionStatus::IDLE:
        case SessionStatus::LOADING:
            m_statusHeading->setText(tr("Opening Event"));
            m_statusText->setText(tr("Loading durable Event data…"));
            m_statusText->setTextRole(TextRole::Muted);
            break;
        }
        // Returning here leaves the header with its old texts, which are not seen while the status
        // view is current.
        m_states->setCurrentWidget(m_statusView);
        return;
    }
    const auto& event = session.openEvent->event;
    m_eventName->setText(QString::fromStdString(event.name));
    m_modeChip->setText(eventModeText(event.mode));
    m_formatChip->setText(labelOf(event.format));
    m_statusChip->setText(labelOf(event.status));
    // RUNNING alone is highlighted; any other status stays neutral.
    m_statusChip->setTone(event.status == domain::EventStatus::RUNNING ? Tone::Success
                                                                       : Tone::Neutral);
    // The mode is optional: unset makes controlling false, so the chip reads Mode unknown in the
    // neutral, soft style that an observer also gets.
    const bool controlling = session.mode == runtime::ControlMode::CONTROLLER;
    m_controlChip->setText(!session.mode ? tr("Mode unknown")
                           : controlling ? tr("Controller")
                                         : tr("Observer"));
    m_controlChip->setTone(controlling ? Tone::Accent : Tone::Neutral);
    m_controlChip->setEmphasis(controlling ? StatusChip::Emphasis::Solid
                                           : StatusChip::Emphasis::Soft);
    m_observerNotice->setVisible(session.mode == runtime::ControlMode::OBSERVER);
    m_states->setCurrentWidget(m_openView);
}

} // namespace qv::ui
