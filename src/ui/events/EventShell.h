#pragma once

#include "events/EventFacade.h"

#include <QWidget>

class QStackedLayout;
class QTabBar;

namespace qv::ui {

class Heading;
class PlainLabel;
class StatusChip;

// The event tabs, in the order of the tab bar.
enum class EventTab
{
    Overview,
    Board,
    Players,
    Courts,
    Matching,
    Reports
};

// The path segment of a tab ("overview", "board", ...).
[[nodiscard]] QString eventTabSegment(EventTab tab);

// The frame of every page of an event: it opens the event through the window's event session,
// shows the loading and failure states, and once the event is open a header line (name, mode,
// format, status and the controller mode), the tab bar "Event pages", the observer notice and
// the page of the current tab.
class EventShell final : public QWidget
{
    Q_OBJECT

public:
    // The shell takes ownership of `page`.
    EventShell(EventFacade& facade, EventTab tab, QWidget* page, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* page() const { return m_page; }

signals:
    void navigateRequested(const QString& path);

private:
    void render();

    EventFacade& m_facade;
    EventTab m_tab;
    QWidget* m_page;
    QStackedLayout* m_states;
    QWidget* m_statusView;
    Heading* m_statusHeading;
    PlainLabel* m_statusText;
    QWidget* m_openView;
    PlainLabel* m_eventName;
    StatusChip* m_modeChip;
    StatusChip* m_formatChip;
    StatusChip* m_statusChip;
    StatusChip* m_controlChip;
    QTabBar* m_tabs;
    PlainLabel* m_observerNotice;
};

} // namespace qv::ui
