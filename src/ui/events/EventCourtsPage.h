#pragma once

#include "events/EventFacade.h"

#include <QWidget>

#include <set>

class QTableWidget;

namespace qv::ui {

class PlainLabel;

// The Courts tab: every club court with its permanent state, whether the event uses it, its
// state tonight and whether a game is playing on it; assign, enable or disable it.
class EventCourtsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit EventCourtsPage(EventFacade& facade, QWidget* parent = nullptr);

private:
    void render();
    void run(const std::string& courtId, const std::function<void(EventFacade::Done)>& action);

    EventFacade& m_facade;
    PlainLabel* m_loading;
    PlainLabel* m_observer;
    PlainLabel* m_error;
    QTableWidget* m_table;
    // Courts whose action is running.
    std::set<std::string> m_running;
};

} // namespace qv::ui
