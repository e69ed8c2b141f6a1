#pragma once

#include "domain/Organisation.h"

#include <QWidget>

#include <optional>

class QLineEdit;

namespace qv::ui {

class ActionButton;
class Card;
class FormErrorArea;
class PlainLabel;
class AdministrationFacade;

// The owner organisation: its name, its sport (fixed at setup) and the default fee new events
// inherit. Both forms share one busy state and one message area.
class OrganisationAdminScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit OrganisationAdminScreen(AdministrationFacade& facade, QWidget* parent = nullptr);

private:
    void load();
    void fill(const domain::Organisation& organisation);
    void saveName();
    void saveFee();
    void setBusy(bool busy, const ActionButton* submitting);
    void showSuccess(const QString& message);
    void showError(const QString& message);

    AdministrationFacade& m_facade;
    PlainLabel* m_unavailable;
    QWidget* m_forms;
    FormErrorArea* m_error;
    PlainLabel* m_success;
    QLineEdit* m_name;
    QLineEdit* m_sport;
    QLineEdit* m_fee;
    ActionButton* m_saveName;
    ActionButton* m_saveFee;
    bool m_busy = false;
};

} // namespace qv::ui
