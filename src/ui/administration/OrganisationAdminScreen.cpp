/*
 * Builds one scrolling page with a form for the name and a form for the default event fee. The
 * constructor wires the widgets and starts the load, whose answer either fills and enables the
 * forms or puts a notice in their place. Each save sends just its own value. One busy flag covers
 * both saves, so they can't overlap, and both report through the same error and success widgets.
 * Facade callbacks hold a QPointer, which turns null if the screen is destroyed before the answer
 * comes.
 */
#include "administration/OrganisationAdminScreen.h"

#include "administration/AdminWidgets.h"
#include "administration/AdministrationFacade.h"
#include "domain/Money.h"
#include "widgets/Accessibility.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::ui {

using admin::toQString;
using admin::toStdString;

namespace {

constexpr int kFormMaxWidth = 720;

// The switch has no default, so a compiler can warn when a new sport lacks a label. A value
// matching no case yields an empty string and a blank field.
QString sportLabel(domain::Sport sport)
{
    switch (sport) {
    case domain::Sport::BADMINTON:
        return QObject::tr("Badminton");
    case domain::Sport::TENNIS:
        return QObject::tr("Tennis");
    }
    return QString();
}

} // namespace

// The widgets start without a parent and gain one as the layouts are attached: cards into m_forms,
// that into the page, the page into the scroll area, and that into this screen, whose destruction
// frees them. Loading comes last so that even an immediate answer finds the page complete.
OrganisationAdminScreen::OrganisationAdminScreen(AdministrationFacade& facade, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_unavailable(new PlainLabel)
    , m_forms(new QWidget)
    , m_error(new FormErrorArea)
    , m_success(new PlainLabel)
    , m_name(new QLineEdit)
    , m_sport(new QLineEdit)
    , m_fee(new QLineEdit)
    , m_saveName(new ActionButton(ActionButton::Variant::Primary, tr("Save Organisation")))
    , m_saveFee(new ActionButton(ActionButton::Variant::Primary, tr("Save default fee")))
{
    setObjectName(QStringLiteral("organisationAdminScreen"));
    m_name->setObjectName(QStringLiteral("organisationNameEdit"));
    m_sport->setObjectName(QStringLiteral("sportEdit"));
    // Display only: neither save sends the sport to the facade.
    m_sport->setEnabled(false);
    m_fee->setObjectName(QStringLiteral("defaultEventFeeEdit"));
    m_fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_fee->setPlaceholderText(QStringLiteral("0.00"));
    m_fee->setMaximumWidth(200);
    m_unavailable->setObjectName(QStringLiteral("organisationUnavailable"));
    m_unavailable->setTextRole(TextRole::Muted);
    m_unavailable->setWordWrap(true);
    m_unavailable->hide();
    m_success->setObjectName(QStringLiteral("formSuccessMessage"));
    m_success->setTextRole(TextRole::Success);
    m_success->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    setA11yRole(m_success, A11yRole::Status);
    m_success->hide();

    auto* details = new Card;
    details->setObjectName(QStringLiteral("organisationDetailsForm"));
    details->setAccessibleName(tr("Organisation details"));
    auto* detailsLayout = details->contentLayout();
    detailsLayout->setSpacing(theme::kSpaceM);
    detailsLayout->addWidget(new Heading(tr("Organisation details"), 2));
    detailsLayout->addWidget(new FormRow(tr("Organisation name"), m_name));
    auto* sportRow = new FormRow(tr("Sport"), m_sport);
    sportRow->setHint(tr("Sport cannot be changed after setup."));
    detailsLayout->addWidget(sportRow);
    m_saveName->setObjectName(QStringLiteral("saveOrganisationButton"));
    detailsLayout->addWidget(admin::buttonRow({m_saveName}));

    auto* pricing = new Card;
    pricing->setObjectName(QStringLiteral("eventPricingForm"));
    pricing->setAccessibleName(tr("Event pricing settings"));
    auto* pricingLayout = pricing->contentLayout();
    pricingLayout->setSpacing(theme::kSpaceM);
    pricingLayout->addWidget(new Heading(tr("Default Event fee"), 2));
    auto* feeRow = new FormRow(tr("Default Event fee"), m_fee);
    feeRow->setHint(tr("New Events inherit this amount unless they define an override."));
    pricingLayout->addWidget(feeRow);
    m_saveFee->setObjectName(QStringLiteral("saveDefaultFeeButton"));
    pricingLayout->addWidget(admin::buttonRow({m_saveFee}));

    auto* formsLayout = new QVBoxLayout(m_forms);
    formsLayout->setContentsMargins(0, 0, 0, 0);
    formsLayout->setSpacing(theme::kSpaceL);
    formsLayout->addWidget(m_error);
    formsLayout->addWidget(m_success);
    formsLayout->addWidget(details);
    formsLayout->addWidget(pricing);
    m_forms->setMaximumWidth(kFormMaxWidth);
    // Disabling the container disables the fields and buttons inside it, so nothing can be saved
    // before load has filled in the stored values.
    m_forms->setEnabled(false);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(theme::kSpaceL);
    pageLayout->addWidget(new Heading(tr("Organisation administration"), 1));
    pageLayout->addWidget(m_unavailable);
    pageLayout->addWidget(m_forms);
    pageLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(m_saveName, &QPushButton::clicked, this, &OrganisationAdminScreen::saveName);
    // Return calls the save without going through the button, so it's the m_busy check, not the
    // disabled button, that stops a second save here.
    connect(m_name, &QLineEdit::returnPressed, this, &OrganisationAdminScreen::saveName);
    connect(m_saveFee, &QPushButton::clicked, this, &OrganisationAdminScreen::saveFee);
    connect(m_fee, &QLineEdit::returnPressed, this, &OrganisationAdminScreen::saveFee);
    load();
}

// Runs once, from the constructor. A failed result and a successful one without an organisation
// end alike: the notice appears and the forms stay hidden, as nothing here shows them again.
void OrganisationAdminScreen::load()
{
    QPointer<OrganisationAdminScreen> self(this);
    m_facade.getOwnerOrganisation([self](Result<std::optional<domain::Organisation>> result) {
        if (!self)
            return;
        if (!result || !*result) {
            self->m_unavailable->setText(tr("The owner Organisation is unavailable."));
            self->m_unavailable->show();
            self->m_forms->hide();
            return;
        }
        // The first dereference opens the result, the second the optional inside it; both were
        // tested above.
        self->fill(**result);
        self->m_forms->setEnabled(true);
    });
}

void OrganisationAdminScreen::fill(const domain::Organisation& organisation)
{
    m_name->setText(toQString(organisation.name));
    m_sport->setText(sportLabel(organisation.sport));
    // An unset fee leaves the field empty so the placeholder shows, whereas a stored zero is a
    // value and is formatted like other amounts.
    m_fee->setText(organisation.defaultEventFeeMinor
                       ? admin::moneyInputText(*organisation.defaultEventFeeMinor)
                       : QString());
}

// Trims the name, so " Club " is sent as "Club", and leaves judging it to the facade. A refusal
// keeps the typed text in the field; success replaces it with the name that came back.
void OrganisationAdminScreen::saveName()
{
    if (m_busy)
        return;
    m_error->clear();
    m_success->hide();
    setBusy(true, m_saveName);
    QPointer<OrganisationAdminScreen> self(this);
    m_facade.updateOwnerName(
        toStdString(m_name->text().trimmed()), [self](Result<domain::Organisation> result) {
            if (!self)
                return;
            self->setBusy(false, nullptr);
            if (!result) {
                self->showError(
                    admin::refusalText(result.error(), tr("The Organisation could not be saved.")));
                return;
            }
            self->m_name->setText(toQString(result->name));
            self->showSuccess(tr("Organisation updated."));
        });
}

// Parses the amount before setting the busy state, so the early return for bad input leaves both
// buttons usable. A returned organisation without a fee leaves the typed text as it is.
void OrganisationAdminScreen::saveFee()
{
    if (m_busy)
        return;
    m_error->clear();
    m_success->hide();
    const auto amount = domain::parseAdminMoneyInput(toStdString(m_fee->text()));
    if (!amount) {
        showError(
            tr("Default Event fee must be a non-negative amount with at most two decimal places."));
        m_fee->setFocus(Qt::OtherFocusReason);
        return;
    }
    setBusy(true, m_saveFee);
    QPointer<OrganisationAdminScreen> self(this);
    m_facade.updateDefaultEventFee(*amount, [self](Result<domain::Organisation> result) {
        if (!self)
            return;
        self->setBusy(false, nullptr);
        if (!result) {
            self->showError(admin::refusalText(result.error(),
                                               tr("The default Event fee could not be saved.")));
            return;
        }
        if (result->defaultEventFeeMinor)
            self->m_fee->setText(admin::moneyInputText(*result->defaultEventFeeMinor));
        self->showSuccess(tr("Default Event fee updated."));
    });
}

// Both buttons switch together, whichever form is saving. Only the name button changes its text,
// while submitting equals m_saveName; m_saveFee or nullptr gives it the resting label.
void OrganisationAdminScreen::setBusy(bool busy, const ActionButton* submitting)
{
    m_busy = busy;
    m_saveName->setEnabled(!busy);
    m_saveFee->setEnabled(!busy);
    m_saveName->setLabel(submitting == m_saveName ? tr("Saving Organisation…")
                                                  : tr("Save Organisation"));
}

// Clears the error so that the two outcomes never stand together; showError hides the success text
// for the same reason. The new text is in place and visible before it is announced.
void OrganisationAdminScreen::showSuccess(const QString& message)
{
    m_error->clear();
    m_success->setText(message);
    m_success->show();
    announce(m_success);
}

void OrganisationAdminScreen::showError(const QString& message)
{
    m_success->hide();
    m_error->showMessage(message);
}

} // namespace qv::ui
