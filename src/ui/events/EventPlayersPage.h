#pragma once

#include "events/EventFacade.h"

#include <QWidget>

class QComboBox;
class QTableWidget;
class QVBoxLayout;

namespace qv::ui {

class ActionButton;
class PlainLabel;

// The Players tab: check a club player in (with the organisation they represent), and one row
// per checked-in player with attendance, payment, representation and the attendance actions.
class EventPlayersPage final : public QWidget
{
    Q_OBJECT

public:
    explicit EventPlayersPage(EventFacade& facade, QWidget* parent = nullptr);

private:
    void render();
    void fillCheckInChoices(const runtime::EventState& state);
    void fillTable(const runtime::EventState& state);
    [[nodiscard]] std::optional<std::string> chosenOrganisation() const;
    void run(const std::function<void(EventFacade::Done)>& action);
    [[nodiscard]] bool canAct() const;

    EventFacade& m_facade;
    PlainLabel* m_loading;
    PlainLabel* m_observer;
    PlainLabel* m_error;
    QWidget* m_body;
    QComboBox* m_player;
    QComboBox* m_organisation;
    ActionButton* m_checkIn;
    QTableWidget* m_table;
    std::optional<RepresentationChoices> m_choices;
    bool m_busy = false;
    bool m_controlling = false;
    // Attendance changes only while the event runs; afterwards the page keeps payments and
    // representation and says why the rest is gone.
    bool m_live = true;
    PlainLabel* m_notRunning;
    QWidget* m_checkInSection;
};

} // namespace qv::ui
