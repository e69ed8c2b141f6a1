#pragma once

#include "domain/Court.h"

#include <QWidget>

#include <optional>
#include <string>

class QLineEdit;

namespace qv::ui {

class ActionButton;
class AdministrationFacade;
class FormErrorArea;

namespace admin {
class ListState;
} // namespace admin

// Adds a club court, or renames one and switches it on or off.
class CourtFormScreen final : public QWidget
{
    Q_OBJECT

public:
    // Without a court id the form adds a new court.
    CourtFormScreen(AdministrationFacade& facade,
                    std::optional<std::string> courtId,
                    QWidget* parent = nullptr);

signals:
    void navigateRequested(const QString& address);

private:
    void load();
    void fill(const domain::Court& court);
    void save();
    void toggleActive();
    void setBusy(bool busy);

    AdministrationFacade& m_facade;
    std::optional<std::string> m_courtId;
    std::optional<domain::Court> m_court;
    admin::ListState* m_state;
    FormErrorArea* m_error;
    QLineEdit* m_name;
    ActionButton* m_save;
    ActionButton* m_cancel;
    ActionButton* m_toggleActive;
    bool m_busy = false;
};

} // namespace qv::ui
