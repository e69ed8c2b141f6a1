/*
 * Lists the users with their role and status, and creates, edits, activates or deactivates them
 * through the facade. Saving is a chain: save() checks the input and creates or updates the user,
 * savePin() follows only if a PIN was typed, and finishSave() closes the form and reloads the
 * list. m_editing decides between create and update, and m_busy keeps the form from being
 * reopened, closed or saved again until the chain ends. Activation runs apart from the form and
 * reports to its own error area or to a dialog. Replies hold a guarded pointer, so one that
 * arrives after the screen is destroyed is dropped.
 */
#include "administration/UserAdminScreen.h"

#include "administration/AdminWidgets.h"
#include "auth/PinField.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/ModalDialog.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv::ui {

using admin::toQString;
using admin::toStdString;

namespace {

// Used as column indexes, so the order must match the titles passed to the table in the
// constructor.
enum Column
{
    UserColumn,
    EmailColumn,
    RoleColumn,
    StatusColumn,
    ActionsColumn
};

// The switch has no default, which lets a compiler warn when a role is added without a label. A
// value outside the enum, such as one from a bad cast, gives an empty string.
QString roleLabel(domain::Role role)
{
    switch (role) {
    case domain::Role::ADMIN:
        return QObject::tr("Admin");
    case domain::Role::OPERATOR:
        return QObject::tr("Operator");
    }
    return QString();
}

// Turns a field that is empty or holds only spaces into "no value", so that an optional detail is
// never saved as an empty string. Other text is trimmed: "  a b " becomes "a b".
std::optional<std::string> nonBlank(const QLineEdit* edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return toStdString(text);
}

// Compares with '0' to '9' and doesn't use QChar::isDigit(), which also accepts the digits of
// other scripts. "0471" passes; "471" fails on its length and "47a1" on its third character.
bool isFourDigits(const QString& pin)
{
    if (pin.size() != 4)
        return false;
    for (const QChar c : pin) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

UserAdminScreen::UserAdminScreen(AdministrationFacade& facade, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_listError(new FormErrorArea)
    , m_form(new Card)
    , m_formTitle(new Heading(tr("Create User"), 2))
    , m_formError(new FormErrorArea)
    , m_firstName(new QLineEdit)
    , m_lastName(new QLineEdit)
    , m_email(new QLineEdit)
    , m_phone(new QLineEdit)
    , m_gender(new admin::GenderField)
    , m_role(new QComboBox)
    , m_pin(new PinField)
    , m_save(new ActionButton(ActionButton::Variant::Primary, tr("Save User")))
    , m_cancel(new ActionButton(ActionButton::Variant::Secondary, tr("Cancel")))
    , m_add(new ActionButton(ActionButton::Variant::Primary, tr("Add User")))
    , m_table(new admin::DataTable(
          tr("Users"), {tr("User"), tr("Email"), tr("Role"), tr("Status"), tr("Actions")}))
{
    setObjectName(QStringLiteral("userAdminScreen"));
    // Built in the body because m_state is declared before m_table and would otherwise be
    // initialized from a pointer that isn't set yet.
    m_state = new admin::ListState(m_table);
    m_table->setObjectName(QStringLiteral("usersTable"));
    m_table->stretchColumn(UserColumn);
    m_listError->setObjectName(QStringLiteral("userListError"));
    m_add->setObjectName(QStringLiteral("addUserButton"));
    m_save->setObjectName(QStringLiteral("saveUserButton"));
    m_firstName->setObjectName(QStringLiteral("userFirstNameEdit"));
    m_lastName->setObjectName(QStringLiteral("userLastNameEdit"));
    m_email->setObjectName(QStringLiteral("userEmailEdit"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_phone->setObjectName(QStringLiteral("userPhoneEdit"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_gender->setObjectName(QStringLiteral("userGenderCombo"));
    m_role->setObjectName(QStringLiteral("userRoleCombo"));
    // Operator must stay at index 0 and Admin at index 1: openForm() selects the role by these
    // positions, while save() reads the item data.
    m_role->addItem(roleLabel(domain::Role::OPERATOR), static_cast<int>(domain::Role::OPERATOR));
    m_role->addItem(roleLabel(domain::Role::ADMIN), static_cast<int>(domain::Role::ADMIN));
    m_pin->setObjectName(QStringLiteral("userPinEdit"));
    m_pin->setMaximumWidth(160);

    m_form->setObjectName(QStringLiteral("userDetailsForm"));
    m_form->setAccessibleName(tr("User details"));
    m_form->setMaximumWidth(admin::kFormMaxWidth + 200);
    auto* formLayout = m_form->contentLayout();
    formLayout->setSpacing(theme::kSpaceM);
    formLayout->addWidget(m_formTitle);
    formLayout->addWidget(m_formError);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(theme::kSpaceL);
    grid->setVerticalSpacing(theme::kSpaceM);
    grid->addWidget(new FormRow(tr("First name"), m_firstName), 0, 0);
    grid->addWidget(new FormRow(tr("Last name"), m_lastName), 0, 1);
    grid->addWidget(new FormRow(tr("Email"), m_email), 1, 0);
    grid->addWidget(new FormRow(tr("Phone"), m_phone), 1, 1);
    grid->addWidget(new FormRow(tr("Gender"), m_gender), 2, 0);
    grid->addWidget(new FormRow(tr("Role"), m_role), 2, 1);
    auto* pinRow = new FormRow(tr("PIN"), m_pin);
    pinRow->setHint(tr("Leave blank to keep the current PIN."));
    grid->addWidget(pinRow, 3, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    formLayout->addLayout(grid);
    formLayout->addWidget(admin::buttonRow({m_save, m_cancel}));
    // The form stays hidden until openForm() shows it for a new or an existing user.
    m_form->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(admin::titleRow(new Heading(tr("User administration"), 1), {m_add}));
    layout->addWidget(m_listError);
    layout->addWidget(m_form);
    layout->addWidget(m_state, 1);

    connect(m_add, &QPushButton::clicked, this, [this] { openForm(std::nullopt, m_add); });
    connect(m_save, &QPushButton::clicked, this, &UserAdminScreen::save);
    // Return in a text field saves just as the button does. The cast gives the braced list one
    // element type, without which the loop wouldn't compile.
    for (QLineEdit* edit :
         {m_firstName, m_lastName, m_email, m_phone, static_cast<QLineEdit*>(m_pin)})
        connect(edit, &QLineEdit::returnPressed, this, &UserAdminScreen::save);
    connect(m_cancel, &QPushButton::clicked, this, &UserAdminScreen::closeForm);
    // A retry asked for after a failed load runs the same request again.
    connect(m_state, &admin::ListState::retryRequested, this, &UserAdminScreen::load);
    load();
}

void UserAdminScreen::load()
{
    // The loading message appears only while there are no rows; a reload after a save leaves the
    // present list in view until the reply comes.
    if (m_users.empty())
        m_state->showLoading(tr("Loading users"));
    QPointer<UserAdminScreen> self(this);
    m_facade.listUsers([self](Result<std::vector<UserRow>> users) {
        if (!self)
            return;
        if (!users) {
            self->m_state->showFailure(tr("Users could not be loaded."), true);
            return;
        }
        self->m_users = std::move(*users);
        self->showUsers();
    });
}

// Rebuilds the whole table from m_users, so the buttons of the earlier rows are replaced too. Code
// that keeps one of them across a reload needs a guarded pointer, as m_opener is.
void UserAdminScreen::showUsers()
{
    if (m_users.empty()) {
        m_state->showEmpty(tr("No users found."));
        return;
    }
    m_table->reset(static_cast<int>(m_users.size()));
    int row = 0;
    for (const auto& entry : m_users) {
        const auto& user = entry.user;
        const QString name = toQString(user.displayName());
        m_table->setText(row, UserColumn, name);
        m_table->setText(
            row, EmailColumn, user.email ? toQString(*user.email) : QStringLiteral("—"));
        m_table->setText(row, RoleColumn, roleLabel(user.role));
        auto* status = new StatusChip(user.active ? tr("Active") : tr("Inactive"),
                                      user.active ? Tone::Success : Tone::Neutral);
        if (entry.hasPin) {
            m_table->setWidgets(row, StatusColumn, {status});
        } else {
            // Without a PIN nobody can sign in as this user.
            auto* noPin =
                new StatusChip(tr("No PIN"), Tone::Warning, StatusChip::Emphasis::Outline);
            m_table->setWidgets(row, StatusColumn, {status, noPin});
        }
        auto* edit = new ActionButton(ActionButton::Variant::Secondary, tr("Edit"));
        edit->setAccessibleName(tr("Edit %1").arg(name));
        // Takes a copy of the user, because a later load() replaces m_users and would leave a
        // reference dangling. The button is passed on so that focus can go back to it when the
        // form closes.
        connect(edit, &QPushButton::clicked, this, [this, user, edit] { openForm(user, edit); });
        const QString toggleWord = user.active ? tr("Deactivate") : tr("Reactivate");
        auto* toggle = new ActionButton(ActionButton::Variant::Secondary, toggleWord);
        // Names the user as well, so that a screen reader can tell the buttons of different rows
        // apart. Passing both values in one arg() call keeps a "%2" inside a name from being taken
        // as a placeholder.
        toggle->setAccessibleName(tr("%1 %2").arg(toggleWord, name));
        connect(toggle, &QPushButton::clicked, this, [this, entry, toggle] {
            setActive(entry, toggle);
        });
        m_table->setWidgets(row, ActionsColumn, {edit, toggle});
        ++row;
    }
    m_state->showContent();
}

// Fills the form from the given user, or empties it for a new one. Does nothing during a save,
// whose reply still writes to m_editing and the title; the Add and Edit buttons stay enabled then,
// so this check is what holds them off.
void UserAdminScreen::openForm(const std::optional<domain::User>& user, QWidget* opener)
{
    if (m_busy)
        return;
    m_opener = opener;
    m_formError->clear();
    // A stored PIN is not shown. The field starts blank in both cases, and blank means no PIN is
    // sent.
    m_pin->clear();
    if (user) {
        m_editing = user->id;
        m_formTitle->setText(tr("Edit User"));
        m_firstName->setText(toQString(user->firstName));
        m_lastName->setText(toQString(user->lastName));
        m_email->setText(user->email ? toQString(*user->email) : QString());
        m_phone->setText(user->phone ? toQString(*user->phone) : QString());
        m_gender->setGender(user->gender);
        m_role->setCurrentIndex(user->role == domain::Role::ADMIN ? 1 : 0);
    } else {
        m_editing.reset();
        m_formTitle->setText(tr("Create User"));
        for (QLineEdit* edit : {m_firstName, m_lastName, m_email, m_phone})
            edit->clear();
        m_gender->setGender(domain::Gender::UNSPECIFIED);
        m_role->setCurrentIndex(0);
    }
    m_form->show();
    m_firstName->setFocus(Qt::OtherFocusReason);
}

// Refuses to close during a save. Otherwise it hides the form, drops the typed PIN and forgets the
// edited user, so the next save can't reach the wrong one.
void UserAdminScreen::closeForm()
{
    if (m_busy)
        return;
    m_form->hide();
    m_pin->clear();
    m_editing.reset();
    // The button that opened the form may have gone with a table rebuild; the guarded pointer is
    // then null and focus isn't moved.
    if (m_opener)
        m_opener->setFocus(Qt::OtherFocusReason);
}

// Checks the fields in order and stops at the first problem, with focus on the field concerned,
// before anything is sent. If both names are blank, the first name gets the focus.
void UserAdminScreen::save()
{
    if (m_busy)
        return;
    m_formError->clear();
    UserDetails details;
    details.firstName = toStdString(m_firstName->text().trimmed());
    details.lastName = toStdString(m_lastName->text().trimmed());
    if (details.firstName.empty() || details.lastName.empty()) {
        m_formError->showMessage(tr("First name and last name are required."));
        (details.firstName.empty() ? m_firstName : m_lastName)->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The PIN is taken untrimmed, so a space counts as a wrong character. It is checked before the
    // user is saved, so a malformed PIN doesn't leave a half-finished save.
    const QString pin = m_pin->text();
    if (!pin.isEmpty() && !isFourDigits(pin)) {
        m_formError->showMessage(tr("A PIN must contain exactly four decimal digits."));
        m_pin->setFocus(Qt::OtherFocusReason);
        return;
    }
    details.email = nonBlank(m_email);
    details.phone = nonBlank(m_phone);
    details.gender = m_gender->gender();
    details.role = static_cast<domain::Role>(m_role->currentData().toInt());

    // Set before the request goes out, because Return in a field still reaches save() while the
    // button is disabled.
    setFormBusy(true);
    QPointer<UserAdminScreen> self(this);
    // The PIN is copied now, so the second step sends what was checked here even if the field has
    // changed since.
    auto done = [self, pin = toStdString(pin)](Result<domain::User> result) {
        if (!self)
            return;
        if (!result) {
            self->setFormBusy(false);
            self->m_formError->showMessage(
                admin::refusalText(result.error(), tr("The User could not be saved.")));
            return;
        }
        // From here on the form edits the saved user: a retry after a refused PIN must not
        // create the user a second time.
        self->m_editing = result->id;
        self->m_formTitle->setText(tr("Edit User"));
        // With no PIN typed the save ends here, and a PIN the user already has isn't touched. The
        // form stays busy across savePin() otherwise.
        if (pin.empty()) {
            self->finishSave();
            return;
        }
        self->savePin(*result, pin);
    };
    if (m_editing)
        m_facade.updateUser(*m_editing, details, done);
    else
        m_facade.createUser(details, done);
}

// Second step of a save, run once the user exists. On refusal the form stays open with its fields,
// and another save updates the same user and sends the PIN again.
void UserAdminScreen::savePin(const domain::User& saved, const std::string& pin)
{
    QPointer<UserAdminScreen> self(this);
    m_facade.setPin(saved.id, pin, [self](Result<void> result) {
        if (!self)
            return;
        if (!result) {
            self->setFormBusy(false);
            self->m_formError->showMessage(
                admin::refusalText(result.error(), tr("The PIN could not be saved.")));
            // The user's details were saved even though the PIN was refused, so the list must show
            // them.
            self->load();
            return;
        }
        self->finishSave();
    });
}

// The busy state must end first, since closeForm() returns without doing anything while it is set.
void UserAdminScreen::finishSave()
{
    setFormBusy(false);
    closeForm();
    load();
}

// Switches the user to the opposite of the state in the given row. Only one case asks first: an
// active user who is signed in. Reactivating anyone, or deactivating somebody else, runs at once.
void UserAdminScreen::setActive(const UserRow& row, QWidget* button)
{
    m_listError->clear();
    const bool activate = !row.user.active;
    // Copied out of the row, because the request and the dialog outlast this call and a reload
    // replaces the rows.
    const std::string userId = row.user.id;
    // Shared by the direct path and the dialog. The caller passes in how to report the result: a
    // null error means success, anything else is the refusal.
    auto run = [this, userId, activate, button = QPointer<QWidget>(button)](
                   std::function<void(const Error*)> finished) {
        if (button)
            button->setEnabled(false);
        QPointer<UserAdminScreen> self(this);
        m_facade.setUserActive(
            userId, activate, [self, button, finished](Result<domain::User> result) {
                if (!self)
                    return;
                if (button)
                    button->setEnabled(true);
                if (!result) {
                    finished(&result.error());
                    return;
                }
                // The result is reported before the reload, so the dialog hears of success without
                // waiting for the new list. A refusal skips the reload, as nothing changed.
                finished(nullptr);
                self->load();
            });
    };
    if (activate || !row.signedIn) {
        run([this](const Error* error) {
            if (error)
                m_listError->showMessage(
                    admin::refusalText(*error, tr("The User could not be saved.")));
        });
        return;
    }
    // Deactivating oneself ends one's own access to the program: ask first.
    auto* dialog = new ModalDialog(tr("Deactivate your own account?"), tr("Deactivate"), this);
    dialog->setObjectName(QStringLiteral("deactivateSelfDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->submitButton()->setVariant(ActionButton::Variant::Danger);
    dialog->cancelButton()->setLabel(tr("Keep my account active"));
    auto* text = new PlainLabel(
        tr("You are signed in as %1. Once deactivated you cannot sign in again until another "
           "Admin reactivates you.")
            .arg(toQString(row.user.displayName())));
    text->setWordWrap(true);
    dialog->bodyLayout()->addWidget(text);
    // The request starts only on confirmation. Its result goes to the dialog through completion,
    // so a refusal is reported there and not in the list's error area.
    dialog->setSubmitHandler([run](ModalDialog::Completion completion) {
        run([completion](const Error* error) {
            completion(error ? ModalDialog::Outcome::refused(*error)
                             : ModalDialog::Outcome::success());
        });
    });
    dialog->open();
}

// The flag is what blocks save(), openForm() and closeForm(); the disabled buttons and the changed
// label only show it. Each path that ends a save must call this with false, or the form stays
// locked.
void UserAdminScreen::setFormBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_save->setLabel(busy ? tr("Saving User…") : tr("Save User"));
}

} // namespace qv::ui
