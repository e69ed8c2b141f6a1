/*
 * Shows a one-field form that adds a court or, when given a court id, edits that court and
 * switches it between active and inactive. In edit mode load() fetches the courts, fill() copies
 * the matching one into the form, and the form stays hidden until then. save() and toggleActive()
 * share a busy flag, so one request runs at a time; success leads back to the court list, while a
 * refusal is shown in the form. Answers arrive later, so each callback first checks that the
 * screen still exists.
 */
#include "administration/CourtFormScreen.h"

#include "administration/AdminWidgets.h"
#include "administration/AdministrationFacade.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

using admin::toQString;
using admin::toStdString;

namespace {

const QString kListAddress = QStringLiteral("/admin/courts");

} // namespace

CourtFormScreen::CourtFormScreen(AdministrationFacade& facade,
                                 std::optional<std::string> courtId,
                                 QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_courtId(std::move(courtId))
    , m_error(new FormErrorArea)
    , m_name(new QLineEdit)
    , m_save(new ActionButton(ActionButton::Variant::Primary, tr("Save Court")))
    , m_cancel(new ActionButton(ActionButton::Variant::Secondary, tr("Cancel")))
    , m_toggleActive(new ActionButton(ActionButton::Variant::Danger, tr("Deactivate Court")))
{
    setObjectName(QStringLiteral("courtFormScreen"));
    const bool editing = m_courtId.has_value();
    m_name->setObjectName(QStringLiteral("courtNameEdit"));
    m_save->setObjectName(QStringLiteral("saveCourtButton"));
    m_toggleActive->setObjectName(QStringLiteral("courtActiveButton"));
    m_toggleActive->setVisible(editing);

    auto* form = new Card;
    form->setObjectName(QStringLiteral("courtDetailsForm"));
    form->setAccessibleName(tr("Court details"));
    auto* formLayout = form->contentLayout();
    formLayout->setSpacing(theme::kSpaceM);
    formLayout->addWidget(m_error);
    formLayout->addWidget(new FormRow(tr("Court name"), m_name));
    formLayout->addWidget(admin::buttonRow({m_save, m_cancel, m_toggleActive}));

    // The whole form is the list state's content, so a court that is still loading or failed to
    // load can't be edited.
    m_state = new admin::ListState(admin::scrollPage({form}, admin::kFormMaxWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(new Heading(editing ? tr("Edit Court") : tr("Add Court"), 1));
    layout->addWidget(m_state, 1);

    connect(m_save, &QPushButton::clicked, this, &CourtFormScreen::save);
    // Enter reaches save() without going through the button, so disabling the button doesn't block
    // it; the m_busy check in save() does.
    connect(m_name, &QLineEdit::returnPressed, this, &CourtFormScreen::save);
    connect(
        m_cancel, &QPushButton::clicked, this, [this] { emit navigateRequested(kListAddress); });
    connect(m_toggleActive, &QPushButton::clicked, this, &CourtFormScreen::toggleActive);

    if (editing) {
        // Has to come after the widgets and m_state are built, because load() switches the state
        // page at once and its answer fills the name field.
        load();
    } else {
        m_state->showContent();
        m_name->setFocus(Qt::OtherFocusReason);
    }
}

void CourtFormScreen::load()
{
    m_state->showLoading(tr("Loading Court"));
    // Becomes null when the screen is destroyed, for instance if the user leaves before the answer
    // comes.
    QPointer<CourtFormScreen> self(this);
    m_facade.listCourts([self](Result<std::vector<domain::Court>> courts) {
        if (!self)
            return;
        if (!courts) {
            self->m_state->showFailure(tr("Courts could not be loaded."));
            return;
        }
        for (const auto& court : *courts) {
            if (court.id == *self->m_courtId) {
                self->fill(court);
                self->m_state->showContent();
                return;
            }
        }
        self->m_state->showFailure(tr("The Court was not found."));
    });
}

void CourtFormScreen::fill(const domain::Court& court)
{
    // Kept whole because toggleActive() needs the id and the current state. The button names the
    // opposite of that state: an active court offers "Deactivate Court".
    m_court = court;
    m_name->setText(toQString(court.name));
    m_toggleActive->setLabel(court.active ? tr("Deactivate Court") : tr("Reactivate Court"));
    m_toggleActive->setVariant(court.active ? ActionButton::Variant::Danger
                                            : ActionButton::Variant::Primary);
}

void CourtFormScreen::save()
{
    if (m_busy)
        return;
    m_error->clear();
    const std::string name = toStdString(m_name->text().trimmed());
    if (name.empty()) {
        m_error->showMessage(tr("Court name is required."));
        m_name->setFocus(Qt::OtherFocusReason);
        return;
    }
    setBusy(true);
    QPointer<CourtFormScreen> self(this);
    auto done = [self](Result<domain::Court> result) {
        if (!self)
            return;
        // Released before the result is examined, so that after a refusal the user can correct the
        // name and save again.
        self->setBusy(false);
        if (!result) {
            // With IsFault a broken record rule shows this fixed text, whereas toggleActive() uses
            // the default and shows the service's own message.
            self->m_error->showMessage(admin::refusalText(
                result.error(), tr("The Court could not be saved."), admin::RuleRefusal::IsFault));
            return;
        }
        emit self->navigateRequested(kListAddress);
    };
    if (m_courtId)
        m_facade.updateCourtName(*m_courtId, name, done);
    else
        m_facade.createCourt(name, done);
}

void CourtFormScreen::toggleActive()
{
    // m_court is empty when adding and until load() has found the court, so there is no state to
    // reverse yet. The request sends just the id and the flipped flag; a name edited but not saved
    // is not included.
    if (m_busy || !m_court)
        return;
    m_error->clear();
    setBusy(true);
    QPointer<CourtFormScreen> self(this);
    m_facade.setCourtActive(m_court->id, !m_court->active, [self](Result<domain::Court> result) {
        if (!self)
            return;
        self->setBusy(false);
        if (!result) {
            self->m_error->showMessage(
                admin::refusalText(result.error(), tr("The Court could not be saved.")));
            return;
        }
        emit self->navigateRequested(kListAddress);
    });
}

void CourtFormScreen::setBusy(bool busy)
{
    // The name field stays editable during a request, so the flag is needed as well as the
    // disabled buttons.
    m_busy = busy;
    for (ActionButton* button : {m_save, m_cancel, m_toggleActive})
        button->setEnabled(!busy);
}

} // namespace qv::ui
