#pragma once

#include "domain/Player.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLineEdit;

namespace qv::ui {

class AdministrationFacade;

namespace admin {
class DataTable;
class ListState;
} // namespace admin

// The club's players: filtered by skill level and status, then searched (ignoring case and
// accents) and sorted. "#" is each player's place in creation order, whatever the sort.
class PlayerListScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerListScreen(AdministrationFacade& facade, QWidget* parent = nullptr);

signals:
    void navigateRequested(const QString& address);

private:
    void load();
    void refresh();

    AdministrationFacade& m_facade;
    QLineEdit* m_search;
    QComboBox* m_skill;
    QComboBox* m_status;
    QComboBox* m_sort;
    admin::ListState* m_state;
    admin::DataTable* m_table;
    std::vector<domain::Player> m_players;
    bool m_loaded = false;
};

} // namespace qv::ui
