/*
 * Builds the first-run form for the organisation and its admin, checks the input and hands it over
 * as a Submission. Pressing the button runs submit, which stops at the first problem it finds or
 * emits setupRequested; nothing is saved here. Through setBusy, showError and clear the
 * surrounding code can show progress, report a failure and empty the typed fields.
 */
#include "setup/SetupScreen.h"

#include "auth/PinField.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::ui {
namespace {

// The largest amount kept exactly everywhere the fee travels (2^53 - 1 cents).
constexpr std::int64_t kMaxSafeCents = 9007199254740991;

QLineEdit* textField(const char* objectName)
{
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(objectName));
    return field;
}

// Blank input becomes nullopt, so a detail left out is told apart from a text; other input loses
// its outer spaces.
std::optional<QString> optionalText(const QLineEdit* field)
{
    const QString text = field->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// Converts a fee to cents in whole numbers, so nothing is rounded; -1 marks text that is not a
// valid amount. "12.5" gives 12 units and the fraction "5", padded to "50", so 1250; "12" gives
// 1200. A digit is needed before the point, so ".5" is refused.
std::int64_t SetupScreen::feeTextToCents(const QString& text)
{
    static const QRegularExpression amount(QStringLiteral("^([0-9]+)(?:\\.([0-9]{1,2}))?$"));
    const auto match = amount.match(text);
    if (!match.hasMatch())
        return -1;
    QString whole = match.captured(1);
    // Leading zeros go first so that the length check counts only digits that matter. One digit
    // stays, so "000" becomes "0".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // Sixteen digits fit in 64 bits, so the conversion below cannot overflow.
    if (whole.size() > 16)
        return -1;
    const std::int64_t units = whole.toLongLong();
    QString fraction = match.captured(2);
    // Padding on the right makes a lone digit tenths: "5" is 50 cents, not 5.
    while (fraction.size() < 2)
        fraction.append(QLatin1Char('0'));
    // Checked before multiplying and with room for 99 cents: (9007199254740991 - 99) / 100 is
    // 90071992547408, so the largest result is 9007199254740899.
    if (units > (kMaxSafeCents - 99) / 100)
        return -1;
    return units * 100 + fraction.toLongLong();
}

SetupScreen::SetupScreen(QWidget* parent)
    : QWidget(parent)
    , m_error(new FormErrorArea)
    , m_organisationName(textField("organisationName"))
    , m_sport(new QComboBox)
    , m_fee(textField("defaultEventFee"))
    , m_firstName(textField("adminFirstName"))
    , m_lastName(textField("adminLastName"))
    , m_email(textField("adminEmail"))
    , m_phone(textField("adminPhone"))
    , m_gender(new QComboBox)
    , m_pin(new PinField)
    , m_confirmPin(new PinField)
    , m_submit(new ActionButton(ActionButton::Variant::Primary, tr("Complete setup")))
{
    setObjectName(QStringLiteral("setupScreen"));
    m_sport->setObjectName(QStringLiteral("sport"));
    // The label is translated, while the data is a fixed code; submit sends the code, so the
    // language shown does not affect it.
    m_sport->addItem(tr("Badminton"), QStringLiteral("BADMINTON"));
    m_sport->addItem(tr("Tennis"), QStringLiteral("TENNIS"));
    m_gender->setObjectName(QStringLiteral("adminGender"));
    m_gender->addItem(tr("Female"), QStringLiteral("FEMALE"));
    m_gender->addItem(tr("Male"), QStringLiteral("MALE"));
    m_gender->addItem(tr("Other / not specified"), QStringLiteral("UNSPECIFIED"));
    // Index 2 is UNSPECIFIED, so this number must follow any change to the order of the entries
    // above.
    m_gender->setCurrentIndex(2);
    m_pin->setObjectName(QStringLiteral("pin"));
    m_confirmPin->setObjectName(QStringLiteral("confirmPin"));
    m_fee->setText(QStringLiteral("0.00"));
    // The pattern has to accept half-typed text such as "12.", so it is looser than
    // feeTextToCents, which decides what counts as an amount.
    m_fee->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]{0,2}")), m_fee));

    auto* form = new Card;
    form->setObjectName(QStringLiteral("setupForm"));
    form->setAccessibleName(tr("First-run setup"));
    form->setMaximumWidth(theme::kSetupFormMaxWidth);
    form->setMinimumWidth(560);
    auto* content = form->contentLayout();
    content->setSpacing(theme::kSpaceM);
    content->addWidget(new Heading(tr("Set up Quorvel"), 1));
    content->addWidget(m_error);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(theme::kSpaceL);
    grid->setVerticalSpacing(theme::kSpaceM);
    // Each row fills its cell from the top, so labels of neighbouring fields line up.
    const auto place = [grid](QWidget* row, int line, int column, int span = 1) {
        grid->addWidget(row, line, column, 1, span, Qt::AlignTop);
    };
    place(new FormRow(tr("Organisation name"), m_organisationName), 0, 0, 2);
    place(new FormRow(tr("Sport"), m_sport), 1, 0);
    auto* feeRow = new FormRow(tr("Default Event fee"), m_fee);
    feeRow->setHint(tr("Amount charged at check-in; use 0.00 for a free Event."));
    place(feeRow, 2, 0, 2);
    place(new FormRow(tr("Admin first name"), m_firstName), 3, 0);
    place(new FormRow(tr("Admin last name"), m_lastName), 3, 1);
    auto* emailRow = new FormRow(tr("Admin email"), m_email);
    emailRow->setHint(tr("Optional"));
    place(emailRow, 4, 0);
    auto* phoneRow = new FormRow(tr("Admin phone"), m_phone);
    phoneRow->setHint(tr("Optional"));
    place(phoneRow, 4, 1);
    place(new FormRow(tr("Admin gender"), m_gender), 5, 0);
    place(new FormRow(tr("4-digit PIN"), m_pin), 6, 0);
    place(new FormRow(tr("Confirm PIN"), m_confirmPin), 6, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    content->addLayout(grid);
    m_submit->setObjectName(QStringLiteral("completeSetupButton"));
    m_submit->setDefault(true);
    content->addWidget(m_submit, 0, Qt::AlignRight);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    // One part of the spare height goes above the form and two below, so it sits higher than the
    // middle. The resizable scroll area stretches the page to its own size, which gives these
    // stretches space to share.
    pageLayout->addStretch(1);
    pageLayout->addWidget(form, 0, Qt::AlignHCenter);
    pageLayout->addStretch(2);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(m_submit, &QPushButton::clicked, this, &SetupScreen::submit);
}

// While busy, the button is disabled and submit returns at once. Since submit does not set this
// state itself, the code that handles setupRequested has to switch it on, and off again before
// another try.
void SetupScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setLabel(busy ? tr("Completing setup…") : tr("Complete setup"));
    m_submit->setEnabled(!busy);
}

void SetupScreen::showError(const QString& message)
{
    m_error->showMessage(message);
}

void SetupScreen::clear()
{
    for (auto* field : {m_organisationName, m_firstName, m_lastName, m_email, m_phone})
        field->clear();
    // The fee returns to its starting value instead of going blank, because submit refuses an
    // empty fee.
    m_fee->setText(QStringLiteral("0.00"));
    m_pin->clear();
    m_confirmPin->clear();
    m_error->clear();
}

void SetupScreen::submit()
{
    if (m_busy)
        return;
    // Reports a blank field and moves the focus to it. The calls below are joined with ||, so
    // checking stops at the first blank field and a single message shows.
    const auto required = [this](QLineEdit* field, const QString& label) {
        if (!field->text().trimmed().isEmpty())
            return true;
        m_error->showMessage(tr("%1 is required.").arg(label));
        field->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (!required(m_organisationName, tr("Organisation name"))
        || !required(m_fee, tr("Default Event fee"))
        || !required(m_firstName, tr("Admin first name"))
        || !required(m_lastName, tr("Admin last name")))
        return;
    // Completeness is checked before the comparison, so two equal but short PINs are refused too.
    if (!m_pin->isComplete()) {
        m_error->showMessage(tr("A PIN must contain exactly four decimal digits."));
        m_pin->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_pin->text() != m_confirmPin->text()) {
        m_error->showMessage(tr("PIN confirmation must match the 4-digit PIN."));
        m_confirmPin->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_error->clear();
    Submission submission;
    // The names travel as typed, outer spaces included; the blank check above trims only its own
    // copy.
    submission.organisationName = m_organisationName->text();
    submission.sport = m_sport->currentData().toString();
    submission.defaultEventFeeMinor = feeTextToCents(m_fee->text());
    submission.adminFirstName = m_firstName->text();
    submission.adminLastName = m_lastName->text();
    submission.adminEmail = optionalText(m_email);
    submission.adminPhone = optionalText(m_phone);
    submission.adminGender = m_gender->currentData().toString();
    submission.pin = m_pin->text();
    emit setupRequested(submission);
}

} // namespace qv::ui
