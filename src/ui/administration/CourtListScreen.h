#pragma once

#include "domain/Court.h"

#include <QWidget>

#include <vector>

class QComboBox;

namespace qv::ui {

class AdministrationFacade;

namespace admin {
class DataTable;
class ListState;
} // namespace admin

// The club's courts in creation order (the order of every court list in the program), filtered
// by status.
class CourtListScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit CourtListScreen(AdministrationFacade& facade, QWidget* parent = nullptr);

signals:
    void navigateRequested(const QString& address);

private:
    void load();
    void refresh();

    AdministrationFacade& m_facade;
    QComboBox* m_status;
    admin::ListState* m_state;
    admin::DataTable* m_table;
    std::vector<domain::Court> m_courts;
    bool m_loaded = false;
};

} // namespace qv::ui
