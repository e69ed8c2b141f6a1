#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QComboBox;

namespace qv::ui {

class ActionButton;
class FormErrorArea;
class PinField;

// Sign-in: choose your name, type your 4-digit PIN.
class LoginScreen final : public QWidget
{
    Q_OBJECT

public:
    struct UserChoice
    {
        QString id;
        QString displayName;
    };

    explicit LoginScreen(QWidget* parent = nullptr);

    // The active users, already in display order; the remembered user is preselected when
    // present, else the first.
    void setUsers(const std::vector<UserChoice>& users, const QString& rememberedUserId);
    void setBusy(bool busy);
    void showError(const QString& message);
    // After a successful sign-in: nothing of the PIN stays in the form.
    void clear();

signals:
    void loginRequested(const QString& userId, const QString& pin);

private:
    void submit();
    void updateButton();

    FormErrorArea* m_error;
    QComboBox* m_user;
    PinField* m_pin;
    ActionButton* m_submit;
    bool m_busy = false;
};

} // namespace qv::ui
