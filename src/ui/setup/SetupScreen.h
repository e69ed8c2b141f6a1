#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QComboBox;
class QLineEdit;

namespace qv::ui {

class ActionButton;
class FormErrorArea;
class PinField;

// First-run setup: the club and its first Admin.
class SetupScreen final : public QWidget
{
    Q_OBJECT

public:
    struct Submission
    {
        QString organisationName;
        QString sport;                          // "BADMINTON" or "TENNIS"
        std::int64_t defaultEventFeeMinor = -1; // -1 when the text is not an amount
        QString adminFirstName;
        QString adminLastName;
        std::optional<QString> adminEmail;
        std::optional<QString> adminPhone;
        QString adminGender; // "FEMALE", "MALE" or "UNSPECIFIED"
        QString pin;
    };

    explicit SetupScreen(QWidget* parent = nullptr);

    void setBusy(bool busy);
    void showError(const QString& message);
    void clear();

    // Cents from fee text: digits, optionally a point and one or two digits; anything else
    // (or an amount too large to keep exactly) is -1.
    static std::int64_t feeTextToCents(const QString& text);

signals:
    void setupRequested(const qv::ui::SetupScreen::Submission& submission);

private:
    void submit();

    FormErrorArea* m_error;
    QLineEdit* m_organisationName;
    QComboBox* m_sport;
    QLineEdit* m_fee;
    QLineEdit* m_firstName;
    QLineEdit* m_lastName;
    QLineEdit* m_email;
    QLineEdit* m_phone;
    QComboBox* m_gender;
    PinField* m_pin;
    PinField* m_confirmPin;
    ActionButton* m_submit;
    bool m_busy = false;
};

} // namespace qv::ui
