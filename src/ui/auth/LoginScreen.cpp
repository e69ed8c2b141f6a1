/*
 * Collects a user and a PIN and emits them as a login request; checking them is left to the
 * receiver. That receiver supplies the choices with setUsers(), brackets the attempt with
 * setBusy() and reports a refusal with showError(). The button follows the busy flag and the
 * selection through updateButton().
 */
#include "auth/LoginScreen.h"

#include "auth/PinField.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace qv::ui {

LoginScreen::LoginScreen(QWidget* parent)
    : QWidget(parent)
    , m_error(new FormErrorArea)
    , m_user(new QComboBox)
    , m_pin(new PinField)
    , m_submit(new ActionButton(ActionButton::Variant::Primary, tr("Log in")))
{
    setObjectName(QStringLiteral("loginScreen"));
    auto* form = new Card(this);
    form->setObjectName(QStringLiteral("loginForm"));
    form->setAccessibleName(tr("Login"));
    form->setMaximumWidth(theme::kLoginFormMaxWidth);
    // Keeps the minimum from exceeding the maximum: a limit of 500 gives 420, a limit of 400 gives
    // 400.
    form->setMinimumWidth(std::min(theme::kLoginFormMaxWidth, 420));
    auto* content = form->contentLayout();
    content->setSpacing(theme::kSpaceM);
    content->addWidget(new Heading(tr("Log in"), 1));
    content->addWidget(m_error);
    m_user->setObjectName(QStringLiteral("userField"));
    content->addWidget(new FormRow(tr("User"), m_user));
    m_pin->setObjectName(QStringLiteral("pinField"));
    content->addWidget(new FormRow(tr("4-digit PIN"), m_pin));
    m_submit->setObjectName(QStringLiteral("loginButton"));
    m_submit->setDefault(true);
    content->addWidget(m_submit, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    // Spare height is split one part above and two below, so 300 pixels put the card about 100
    // from the top.
    layout->addStretch(1);
    layout->addWidget(form, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    connect(m_submit, &QPushButton::clicked, this, &LoginScreen::submit);
    connect(m_pin, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_user, &QComboBox::currentIndexChanged, this, &LoginScreen::updateButton);
    updateButton();
}

void LoginScreen::setUsers(const std::vector<UserChoice>& users, const QString& rememberedUserId)
{
    m_user->clear();
    int selected = 0;
    for (const auto& user : users) {
        // The count before adding is the index this user is about to get: for the third user it is
        // 2. An unknown or empty remembered id leaves the first user selected.
        if (user.id == rememberedUserId)
            selected = m_user->count();
        m_user->addItem(user.displayName, user.id);
    }
    // An index of -1 means no selection, which keeps the button disabled.
    m_user->setCurrentIndex(users.empty() ? -1 : selected);
    updateButton();
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setLabel(busy ? tr("Logging in…") : tr("Log in"));
    updateButton();
}

// Empties the PIN and focuses it, so the next attempt starts afresh; the chosen user stays.
void LoginScreen::showError(const QString& message)
{
    m_error->showMessage(message);
    m_pin->clear();
    m_pin->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::clear()
{
    m_error->clear();
    m_pin->clear();
}

// Return in the PIN field comes here without passing the button, so the button's conditions are
// checked again. An incomplete PIN is kept for the user to finish.
void LoginScreen::submit()
{
    // A second submit while one runs is ignored.
    if (m_busy || m_user->currentIndex() < 0)
        return;
    if (!m_pin->isComplete()) {
        m_error->showMessage(tr("Enter your 4-digit PIN."));
        return;
    }
    emit loginRequested(m_user->currentData().toString(), m_pin->text());
}

void LoginScreen::updateButton()
{
    m_submit->setEnabled(!m_busy && m_user->currentIndex() >= 0);
}

} // namespace qv::ui
