#pragma once

#include "administration/AdministrationFacade.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace qv::ui {

class ActionButton;
class Card;
class FormErrorArea;
class Heading;
class PinField;

namespace admin {
class DataTable;
class GenderField;
class ListState;
} // namespace admin

// The people who operate the program: a list with activation, and a form above it that adds a
// user or edits one, and sets a PIN when one is typed. Once a new user is saved the form
// edits that user, so that saving again after a refused PIN never adds a second user.
class UserAdminScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit UserAdminScreen(AdministrationFacade& facade, QWidget* parent = nullptr);

private:
    void load();
    void showUsers();
    void openForm(const std::optional<domain::User>& user, QWidget* opener);
    void closeForm();
    void save();
    void savePin(const domain::User& saved, const std::string& pin);
    void finishSave();
    void setActive(const UserRow& row, QWidget* button);
    void setFormBusy(bool busy);

    AdministrationFacade& m_facade;
    FormErrorArea* m_listError;
    Card* m_form;
    Heading* m_formTitle;
    FormErrorArea* m_formError;
    QLineEdit* m_firstName;
    QLineEdit* m_lastName;
    QLineEdit* m_email;
    QLineEdit* m_phone;
    admin::GenderField* m_gender;
    QComboBox* m_role;
    PinField* m_pin;
    ActionButton* m_save;
    ActionButton* m_cancel;
    ActionButton* m_add;
    admin::ListState* m_state;
    admin::DataTable* m_table;
    std::vector<UserRow> m_users;
    // The user the form edits; none while it adds one.
    std::optional<std::string> m_editing;
    QPointer<QWidget> m_opener;
    bool m_busy = false;
};

} // namespace qv::ui
