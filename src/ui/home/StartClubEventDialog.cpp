/*
 * Lets the operator adjust a template's timing, courts and fee for tonight and then starts the
 * night through the facade. The constructor fills the fields from the template and keeps the
 * chosen courts as an ordered id list that the checkboxes edit. On submit, the fields are checked
 * first, and only a valid form becomes a request. The outcome goes back to the base dialog through
 * the completion callback, and a successful start also emits the new night's id. The template is
 * stored unchanged, so the request carries it as it was when the dialog opened.
 */
#include "home/StartClubEventDialog.h"

#include "domain/Money.h"
#include "widgets/DurationField.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

// activeCourts is used only during construction and may go away afterwards; the checkbox handlers
// keep their own copies of the ids. The facade is held by reference and must outlive the dialog.
StartClubEventDialog::StartClubEventDialog(const domain::ClubEventProfile& clubTemplate,
                                           const std::vector<domain::Court>& activeCourts,
                                           HomeFacade& facade,
                                           QWidget* parent)
    : ModalDialog(tr("Start Club Event"), tr("Start Event"), parent)
    , m_template(clubTemplate)
    , m_facade(facade)
    , m_playing(new DurationField(tr("Playing time")))
    , m_changeover(new DurationField(tr("Changeover")))
    , m_preparation(new DurationField(tr("Prepare next round"), tr(" before end")))
    , m_lock(new DurationField(tr("Lock next round"), tr(" before end")))
    , m_autoStart(new QCheckBox(tr("Auto-start next round")))
    , m_fee(new QLineEdit)
    , m_feeRow(new FormRow(tr("Default fee (NZD)"), m_fee))
    , m_advancedToggle(new QToolButton)
    , m_advanced(new QWidget)
{
    setObjectName(QStringLiteral("startClubEventDialog"));
    setSubmitLabels(tr("Start Event"), tr("Starting…"));
    setMinimumWidth(520);
    auto* body = bodyLayout();

    auto* name = new PlainLabel(QString::fromStdString(clubTemplate.name));
    name->setObjectName(QStringLiteral("templateName"));
    name->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
    name->setWordWrap(true);
    body->addWidget(name);

    const auto& timing = clubTemplate.timing;
    m_playing->setSeconds(timing.playingDurationSeconds);
    m_changeover->setSeconds(timing.changeoverDurationSeconds);
    auto* durations = new QHBoxLayout;
    durations->setSpacing(theme::kSpaceL);
    durations->addWidget(m_playing, 1);
    durations->addWidget(m_changeover, 1);
    body->addLayout(durations);

    // Tonight's courts start as the template's default courts that can be offered (the active
    // ones, in the template's order); checking a court appends it, unchecking removes it.
    auto* courts = new QFrame;
    courts->setObjectName(QStringLiteral("courtChoices"));
    courts->setAccessibleName(tr("Courts"));
    auto* courtsLayout = new QVBoxLayout(courts);
    courtsLayout->setContentsMargins(0, 0, 0, 0);
    courtsLayout->setSpacing(theme::kSpaceXs);
    auto* courtsHeading = new Heading(tr("Courts"), 3);
    courtsLayout->addWidget(courtsHeading);
    auto isActive = [&activeCourts](const std::string& id) {
        return std::any_of(
            activeCourts.begin(), activeCourts.end(), [&](const auto& c) { return c.id == id; });
    };
    // Inactive and repeated ids are skipped: defaults c3, c1, c3, c9 with c1, c2 and c3 active
    // give c3, c1. An inactive default would have no checkbox to remove it with.
    for (const auto& courtId : clubTemplate.defaultCourtIds)
        if (isActive(courtId)
            && std::find(m_enabledCourtIds.begin(), m_enabledCourtIds.end(), courtId)
                   == m_enabledCourtIds.end())
            m_enabledCourtIds.push_back(courtId);
    auto* grid = new QHBoxLayout;
    grid->setSpacing(theme::kSpaceL);
    auto* column = new QVBoxLayout;
    int inColumn = 0;
    // A third of the courts, rounded up, but at least four, so there are never more than three
    // columns. For 14 courts, (14 + 2) / 3 is 5 and the columns hold 5, 5 and 4; 5 courts give 4
    // and 1.
    const int perColumn = std::max<int>(4, static_cast<int>((activeCourts.size() + 2) / 3));
    for (const auto& court : activeCourts) {
        // Checkbox text treats "&" as a shortcut marker, so the visible label is escaped while the
        // accessible name takes the court's name unaltered.
        auto* box = new QCheckBox(escapeMnemonic(QString::fromStdString(court.name)));
        box->setAccessibleName(QString::fromStdString(court.name));
        // Set before the signal is connected, so showing the initial state does not run
        // toggleCourt().
        box->setChecked(std::find(m_enabledCourtIds.begin(), m_enabledCourtIds.end(), court.id)
                        != m_enabledCourtIds.end());
        connect(box, &QCheckBox::toggled, this, [this, id = court.id](bool checked) {
            toggleCourt(id, checked);
        });
        // Tested before adding, so a new column is opened only when another court needs it: 8
        // courts fill two columns and leave no empty third.
        if (inColumn == perColumn) {
            column->addStretch(1);
            grid->addLayout(column);
            column = new QVBoxLayout;
            inColumn = 0;
        }
        column->addWidget(box);
        ++inColumn;
    }
    // The loop adds a column only when the next one begins, so the last is added here. With no
    // courts this is the single empty column, which still gives the layout an owner.
    column->addStretch(1);
    grid->addLayout(column);
    grid->addStretch(1);
    courtsLayout->addLayout(grid);
    if (activeCourts.empty()) {
        auto* none = new PlainLabel(tr("No active Courts."));
        none->setTextRole(TextRole::Muted);
        courtsLayout->addWidget(none);
    }
    body->addWidget(courts);

    const auto fee = domain::formatMoneyInput(clubTemplate.defaultFeeMinor);
    // Left empty when the stored amount cannot be formatted.
    m_fee->setText(fee ? QString::fromStdString(*fee) : QString());
    m_fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_feeRow->setMaximumWidth(260);
    body->addWidget(m_feeRow);

    auto* matching = new PlainLabel(tr("Matching: Balanced Club Play"));
    matching->setObjectName(QStringLiteral("matchingPolicy"));
    body->addWidget(matching);

    // Called after the other rows, because it appends to the same body layout and belongs at the
    // bottom.
    buildAdvanced();
    setSubmitHandler([this](Completion completion) { handleSubmit(std::move(completion)); });
}

// Adds the collapsible part of the form. Its fields are filled here even though they start hidden,
// because handleSubmit() checks and sends them whether or not the section was ever opened.
void StartClubEventDialog::buildAdvanced()
{
    const auto& timing = m_template.timing;
    m_advancedToggle->setObjectName(QStringLiteral("advancedTimingToggle"));
    m_advancedToggle->setText(tr("Advanced timing"));
    m_advancedToggle->setAccessibleName(tr("Advanced timing"));
    m_advancedToggle->setCheckable(true);
    m_advancedToggle->setChecked(false);
    m_advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advancedToggle->setArrowType(Qt::RightArrow);
    m_advancedToggle->setAutoRaise(true);
    bodyLayout()->addWidget(m_advancedToggle, 0, Qt::AlignLeft);

    m_advanced->setObjectName(QStringLiteral("advancedTiming"));
    auto* layout = new QVBoxLayout(m_advanced);
    layout->setContentsMargins(theme::kSpaceL, 0, 0, 0);
    layout->setSpacing(theme::kSpaceM);
    m_preparation->setSeconds(timing.nextRoundPreparationLeadSeconds);
    m_lock->setSeconds(timing.upcomingRoundLockLeadSeconds);
    auto* leads = new QHBoxLayout;
    leads->setSpacing(theme::kSpaceL);
    leads->addWidget(m_preparation, 1);
    leads->addWidget(m_lock, 1);
    layout->addLayout(leads);
    m_autoStart->setChecked(timing.autoStartNextRound);
    layout->addWidget(m_autoStart);
    // Matches the unchecked toggle and its right-pointing arrow; the handler below runs only on a
    // change, so the initial state has to be set by hand.
    m_advanced->setVisible(false);
    bodyLayout()->addWidget(m_advanced);

    // Opening by click and by handleSubmit() both pass through this handler, which keeps arrow,
    // visibility and dialog size in step.
    connect(m_advancedToggle, &QToolButton::toggled, this, [this](bool open) {
        m_advancedToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_advanced->setVisible(open);
        adjustSize();
    });
}

// Keeps the list free of duplicates and in order of choice. From c3, c1, unchecking c3 leaves c1,
// and checking it again gives c1, c3. A repeated check or uncheck changes nothing.
void StartClubEventDialog::toggleCourt(const std::string& courtId, bool checked)
{
    auto found = std::find(m_enabledCourtIds.begin(), m_enabledCourtIds.end(), courtId);
    if (checked && found == m_enabledCourtIds.end())
        m_enabledCourtIds.push_back(courtId);
    else if (!checked && found != m_enabledCourtIds.end())
        m_enabledCourtIds.erase(found);
}

// Checks the form, then hands the start to the facade. The completion is called once on a refused
// form, otherwise from the facade's answer.
void StartClubEventDialog::handleSubmit(Completion completion)
{
    const auto fee = domain::parseMoneyInput(m_fee->text().toStdString());
    // A valid fee passes an empty text, which replaces the message left by an earlier attempt.
    m_feeRow->setError(fee ? QString()
                           : tr("Enter a non-negative NZD amount with at most two decimals."));
    // Starts from the fee's result. In the loop validate() stands to the left of &&, so a field
    // that has already failed does not stop the later ones from being checked.
    bool valid = fee.has_value();
    // Every field shows its own message, so all are checked.
    for (DurationField* field : {m_playing, m_changeover, m_preparation, m_lock})
        valid = field->validate() && valid;
    if (!valid) {
        // A message inside the closed section must not stay hidden.
        if (!m_preparation->seconds() || !m_lock->seconds())
            m_advancedToggle->setChecked(true);
        // Refused before the facade is asked, so an invalid form starts nothing.
        completion(Outcome::refused(tr("Check the highlighted fields.")));
        return;
    }

    ClubEventStart request;
    request.openedTemplate = m_template;
    // The durations are read without another test, relying on validate() having accepted all four
    // fields above.
    request.playingDurationSeconds = *m_playing->seconds();
    request.changeoverDurationSeconds = *m_changeover->seconds();
    request.nextRoundPreparationLeadSeconds = *m_preparation->seconds();
    request.upcomingRoundLockLeadSeconds = *m_lock->seconds();
    request.autoStartNextRound = m_autoStart->isChecked();
    request.enabledCourtIds = m_enabledCourtIds;
    request.defaultFeeMinor = *fee;
    request.matchingPolicy = m_template.matchingPolicy;

    // The answer may come after the dialog is gone, so the callback holds a guarded pointer and
    // its own copy of the completion.
    QPointer<StartClubEventDialog> self(this);
    m_facade.start(request, [self, completion](Result<StartedClubNight> started) {
        if (!started) {
            // An unexpected failure gets a general message, since its details would not help the
            // operator; other errors are passed on as they are.
            completion(
                started.error().code == ErrorCode::UNEXPECTED_FAILURE
                    ? Outcome::refused(tr("Club Event could not be started. Please try again."))
                    : Outcome::refused(started.error()));
            return;
        }
        // The success completion closes the dialog, which may destroy it. The id is therefore
        // copied out first, and self is tested only after the completion has run.
        const QString eventId = QString::fromStdString(started->eventId);
        completion(Outcome::success());
        if (self)
            emit self->clubEventStarted(eventId);
    });
}

} // namespace qv::ui
