/*
 * Lists the club's event templates beside a form that edits one of them or starts a new one. load
 * fetches the catalogue into m_catalogue, showList rebuilds the list from it, and openTemplate
 * copies one entry into the form and into m_open. Saving runs the other way: validated turns the
 * form back into a profile, and save sends it as an update when m_open holds a template and as a
 * creation otherwise. Success reloads the catalogue with the saved id, or goes home after the
 * first template. Replies that arrive after the screen is gone are dropped.
 */
#include "administration/EventTemplatesScreen.h"

#include "administration/AdminWidgets.h"
#include "domain/Money.h"
#include "widgets/Accessibility.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/DurationField.h"
#include "widgets/EmphasisChoice.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Theme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

using admin::toQString;
using admin::toStdString;

namespace {

constexpr int kListWidth = 340;
const char* const kTemplateIdProperty = "templateId";

// Default first, then active before inactive; the catalogue's name order is kept otherwise.
std::vector<const domain::ClubEventProfile*>
listOrder(const std::vector<domain::ClubEventProfile>& templates)
{
    // The result points into the caller's vector, so it must be used before that vector is changed
    // or replaced.
    std::vector<const domain::ClubEventProfile*> ordered;
    for (const auto& profile : templates)
        ordered.push_back(&profile);
    // The stable sort is what keeps the incoming order among equals. For example, A active, B
    // inactive, C default and D active become C, A, D, B.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        if (a->isDefault != b->isDefault)
            return a->isDefault;
        return a->active && !b->active;
    });
    return ordered;
}

QString templateSummary(const domain::ClubEventProfile& profile)
{
    const double minutes = static_cast<double>(profile.timing.playingDurationSeconds) / 60.0;
    const auto courts = profile.defaultCourtIds.size();
    // Precision 12 in the 'g' format drops trailing zeros: 900 seconds reads "15 min" and 750
    // seconds reads "12.5 min".
    return QObject::tr("%1 min · %2 %3 · %4")
        .arg(QString::number(minutes, 'g', 12))
        .arg(courts)
        .arg(courts == 1 ? QObject::tr("court") : QObject::tr("courts"))
        .arg(admin::moneyText(profile.defaultFeeMinor));
}

// Builds the widget for one list row. It has no parent here; showList hands it to the list, which
// then owns it.
QWidget* templateEntry(const domain::ClubEventProfile& profile)
{
    auto* entry = new QWidget;
    auto* layout = new QVBoxLayout(entry);
    layout->setContentsMargins(theme::kSpaceM, theme::kSpaceS, theme::kSpaceM, theme::kSpaceS);
    layout->setSpacing(theme::kSpaceXs);
    auto* top = new QHBoxLayout;
    top->setSpacing(theme::kSpaceS);
    auto* name = new PlainLabel(toQString(profile.name));
    name->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    // The name takes the spare width and is shortened when that is not enough, which leaves room
    // for the chips beside it.
    name->setElideMode(Qt::ElideRight);
    top->addWidget(name, 1);
    if (profile.isDefault)
        top->addWidget(new StatusChip(QObject::tr("Default"), Tone::Success));
    if (!profile.active)
        top->addWidget(new StatusChip(QObject::tr("Inactive"), Tone::Neutral));
    layout->addLayout(top);
    auto* summary = new PlainLabel(templateSummary(profile));
    summary->setTextRole(TextRole::Muted);
    layout->addWidget(summary);
    return entry;
}

PlainLabel* inlineError()
{
    auto* label = new PlainLabel;
    label->setTextRole(TextRole::Error);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

EventTemplatesScreen::EventTemplatesScreen(AdministrationFacade& facade, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_newTemplate(new ActionButton(ActionButton::Variant::Primary, tr("New Template")))
    , m_noTemplates(
          new PlainLabel(tr("No templates yet. Fill in the form to create the first one.")))
    , m_list(new QListWidget)
    , m_formTitle(new Heading(tr("New template"), 2))
    , m_error(new FormErrorArea)
    , m_saved(new PlainLabel)
    , m_name(new QLineEdit)
    , m_nameRow(new FormRow(tr("Template name"), m_name))
    , m_playing(new DurationField(tr("Playing time")))
    , m_changeover(new DurationField(tr("Changeover")))
    , m_preparation(new DurationField(tr("Prepare next round"), tr(" before end")))
    , m_lock(new DurationField(tr("Lock next round"), tr(" before end")))
    , m_autoStart(new QCheckBox(tr("Auto-start next round")))
    , m_courtsGroup(new QWidget)
    , m_courtChoices(new QVBoxLayout)
    , m_courtsRow(new FormRow(tr("Default courts"), m_courtsGroup))
    , m_noActiveCourts(new QWidget)
    , m_fee(new QLineEdit)
    , m_feeRow(new FormRow(tr("Default fee"), m_fee))
    , m_emphasis(new EmphasisChoice)
    , m_active(new QCheckBox(tr("Active template")))
    , m_default(new QCheckBox(tr("Default template")))
    , m_defaultError(inlineError())
    , m_save(new ActionButton(ActionButton::Variant::Primary, tr("Save Template")))
{
    setObjectName(QStringLiteral("eventTemplatesScreen"));
    m_newTemplate->setObjectName(QStringLiteral("newTemplateButton"));
    // Stays hidden until a catalogue has arrived, because openTemplate reads m_catalogue to decide
    // whether a new template starts as the default.
    m_newTemplate->hide();
    auto* home = new ActionButton(ActionButton::Variant::Secondary, tr("Return Home"));
    home->setObjectName(QStringLiteral("returnHomeButton"));

    // The list of templates.
    auto* listColumn = new QWidget;
    listColumn->setObjectName(QStringLiteral("templateListColumn"));
    auto* listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(theme::kSpaceM);
    listLayout->addWidget(new Heading(tr("Templates"), 2));
    m_noTemplates->setObjectName(QStringLiteral("noTemplatesMessage"));
    m_noTemplates->setTextRole(TextRole::Muted);
    m_noTemplates->setWordWrap(true);
    listLayout->addWidget(m_noTemplates);
    m_list->setObjectName(QStringLiteral("templateList"));
    m_list->setAccessibleName(tr("Event Templates"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The chosen template is marked softly, so its summary stays readable.
    const auto& colours = theme::colours();
    // The selectors name the list by its object name, so a change to that name must be made here
    // too. Limiting them to the list also keeps the background and border off the widgets placed
    // in its rows.
    m_list->setStyleSheet(
        QStringLiteral("QListWidget#templateList { background: %1; border: 1px solid %2; }"
                       "QListWidget#templateList::item { border-bottom: 1px solid %2; }"
                       "QListWidget#templateList::item:selected { background: %3;"
                       " border-left: 4px solid %4; }")
            .arg(colours.surface.name(),
                 colours.border.name(),
                 colours.accent.background.name(),
                 colours.accent.solid.name()));
    listLayout->addWidget(m_list, 1);
    // Takes the height while the list is hidden, so the message stays under the heading.
    listLayout->addStretch(0);

    // The form.
    m_name->setObjectName(QStringLiteral("templateNameEdit"));
    // Shown for information only; validated sets the event type without reading this field.
    auto* type = new QLineEdit(tr("Timer-Based"));
    type->setObjectName(QStringLiteral("eventTypeEdit"));
    type->setEnabled(false);
    auto* timing = new QGridLayout;
    timing->setHorizontalSpacing(theme::kSpaceL);
    timing->setVerticalSpacing(theme::kSpaceM);
    timing->addWidget(m_playing, 0, 0);
    timing->addWidget(m_changeover, 0, 1);
    timing->addWidget(m_preparation, 1, 0);
    timing->addWidget(m_lock, 1, 1);
    timing->setColumnStretch(0, 1);
    timing->setColumnStretch(1, 1);
    m_autoStart->setObjectName(QStringLiteral("autoStartCheck"));

    m_courtsGroup->setObjectName(QStringLiteral("defaultCourtsGroup"));
    m_courtsGroup->setAccessibleName(tr("Default courts"));
    auto* courtsLayout = new QVBoxLayout(m_courtsGroup);
    courtsLayout->setContentsMargins(0, 0, 0, 0);
    courtsLayout->setSpacing(theme::kSpaceS);
    m_courtChoices->setContentsMargins(0, 0, 0, 0);
    m_courtChoices->setSpacing(theme::kSpaceXs);
    // The boxes have a layout of their own, so buildCourtChoices can append new ones and they
    // still come above the message about missing courts.
    courtsLayout->addLayout(m_courtChoices);
    auto* noCourtsLayout = new QHBoxLayout(m_noActiveCourts);
    noCourtsLayout->setContentsMargins(0, 0, 0, 0);
    noCourtsLayout->setSpacing(theme::kSpaceS);
    auto* noCourtsText =
        new PlainLabel(tr("Add an active Court under Club Courts before saving a template. "));
    noCourtsText->setObjectName(QStringLiteral("noActiveCourtsMessage"));
    noCourtsText->setWordWrap(true);
    auto* manageCourts = new ActionButton(ActionButton::Variant::Secondary, tr("Manage Courts"));
    manageCourts->setObjectName(QStringLiteral("manageCourtsButton"));
    noCourtsLayout->addWidget(noCourtsText, 1);
    noCourtsLayout->addWidget(manageCourts);
    courtsLayout->addWidget(m_noActiveCourts);
    m_noActiveCourts->hide();

    m_fee->setObjectName(QStringLiteral("defaultFeeEdit"));
    // The hint only guides on-screen keyboards and does not restrict typing; validated does the
    // real check of the amount.
    m_fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_fee->setMaximumWidth(200);
    auto* policy = new PlainLabel(tr("Matching policy: Balanced Club Play"));
    policy->setObjectName(QStringLiteral("matchingPolicyText"));
    policy->setTextRole(TextRole::Muted);
    // Kept on this computer: the club's records only know balanced play.
    m_emphasis->setToolTip(tr("Skill balance keeps teams even. Partner variety spreads partners "
                              "around so nobody partners the same person again and again."));
    m_emphasis->setMaximumWidth(260);
    m_active->setObjectName(QStringLiteral("activeTemplateCheck"));
    m_default->setObjectName(QStringLiteral("defaultTemplateCheck"));
    m_defaultError->setObjectName(QStringLiteral("defaultTemplateError"));
    m_saved->setObjectName(QStringLiteral("formSuccessMessage"));
    m_saved->setTextRole(TextRole::Success);
    m_saved->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    setA11yRole(m_saved, A11yRole::Status);
    m_saved->hide();
    m_save->setObjectName(QStringLiteral("saveTemplateButton"));

    auto* form = new Card;
    form->setObjectName(QStringLiteral("templateDetailsForm"));
    form->setAccessibleName(tr("Template details"));
    auto* formLayout = form->contentLayout();
    formLayout->setSpacing(theme::kSpaceM);
    m_formTitle->setObjectName(QStringLiteral("templateFormTitle"));
    formLayout->addWidget(m_formTitle);
    formLayout->addWidget(m_error);
    formLayout->addWidget(m_saved);
    auto* nameAndType = new QHBoxLayout;
    nameAndType->setSpacing(theme::kSpaceL);
    nameAndType->addWidget(m_nameRow, 2);
    nameAndType->addWidget(new FormRow(tr("Event type"), type), 1);
    formLayout->addLayout(nameAndType);
    formLayout->addWidget(new Heading(tr("Timing"), 3));
    formLayout->addLayout(timing);
    formLayout->addWidget(m_autoStart, 0, Qt::AlignLeft);
    formLayout->addWidget(m_courtsRow);
    formLayout->addWidget(m_feeRow);
    formLayout->addWidget(policy);
    formLayout->addWidget(new FormRow(tr("Matching emphasis"), m_emphasis));
    formLayout->addWidget(m_active, 0, Qt::AlignLeft);
    formLayout->addWidget(m_default, 0, Qt::AlignLeft);
    formLayout->addWidget(m_defaultError);
    formLayout->addWidget(admin::buttonRow({m_save}));

    auto* formScroll = admin::scrollPage({form});
    formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    formScroll->setObjectName(QStringLiteral("templateFormColumn"));
    auto* columns = new QWidget;
    // A plain box layout is used because resizeEvent switches its direction to stack the columns.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, columns);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(theme::kSpaceXl);
    listColumn->setFixedWidth(kListWidth);
    m_columns->addWidget(listColumn);
    m_columns->addWidget(formScroll, 1);
    // Wraps both columns, so that the loading text or a failure with its retry button can stand in
    // for the list and form together.
    m_state = new admin::ListState(columns);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(
        admin::titleRow(new Heading(tr("Club Event Templates"), 1), {m_newTemplate, home}));
    layout->addWidget(m_state, 1);

    connect(m_newTemplate, &QPushButton::clicked, this, [this] {
        m_list->clearSelection();
        // openTemplate leaves the success message alone, so each user action that leaves the saved
        // template hides it first.
        m_saved->hide();
        openTemplate(std::nullopt);
        m_name->setFocus(Qt::OtherFocusReason);
    });
    connect(home, &QPushButton::clicked, this, [this] {
        emit navigateRequested(QStringLiteral("/home"));
    });
    connect(manageCourts, &QPushButton::clicked, this, [this] {
        emit navigateRequested(QStringLiteral("/admin/courts"));
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row carries only the id, and the template is looked up in the current catalogue.
        // openTemplate receives a copy, so m_open does not depend on the catalogue's storage.
        const std::string id = toStdString(item->data(Qt::UserRole).toString());
        m_saved->hide();
        for (const auto& profile : m_catalogue.templates) {
            if (profile.id == id)
                openTemplate(profile);
        }
    });
    connect(m_save, &QPushButton::clicked, this, &EventTemplatesScreen::save);
    // Return in the name or fee field saves just like the button. These fields stay enabled during
    // a save, so save itself has to refuse a second call.
    connect(m_name, &QLineEdit::returnPressed, this, &EventTemplatesScreen::save);
    connect(m_fee, &QLineEdit::returnPressed, this, &EventTemplatesScreen::save);
    connect(m_state, &admin::ListState::retryRequested, this, [this] { load(std::nullopt); });
    // Comes last because the reply fills the list, the form and m_state, which must all exist by
    // then.
    load(std::nullopt);
}

void EventTemplatesScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Below the breakpoint the list stands above the form; at exactly the breakpoint they are
    // still side by side.
    m_columns->setDirection(event->size().width() < theme::kNarrowBreakpoint
                                ? QBoxLayout::TopToBottom
                                : QBoxLayout::LeftToRight);
}

// Fetches the catalogue and refreshes the list. With an id in select, that template is opened
// afterwards. Without one, a template is opened only on the first successful load; a later load
// leaves the form as it is.
void EventTemplatesScreen::load(std::optional<std::string> select)
{
    // Only before the first success: a reload after saving keeps the list and form visible while
    // it runs.
    if (!m_loaded)
        m_state->showLoading(tr("Loading event templates…"));
    // The reply may come after the user has left the screen. QPointer becomes null when the widget
    // is destroyed, and the check in the callback then stops before any member is touched.
    QPointer<EventTemplatesScreen> self(this);
    m_facade.loadTemplates([self, select = std::move(select)](Result<TemplateCatalogue> catalogue) {
        if (!self)
            return;
        if (!catalogue) {
            self->m_state->showFailure(tr("Event templates could not be loaded."), true);
            return;
        }
        // Must be read before m_loaded is set below, or the first arrival could not be told from a
        // reload.
        const bool first = !self->m_loaded;
        self->m_catalogue = std::move(*catalogue);
        self->m_loaded = true;
        self->m_newTemplate->show();
        // The list is rebuilt before openTemplate runs, because openTemplate marks the row of the
        // open template in it.
        self->showList();
        self->m_state->showContent();
        // Open the saved template, or on arrival the default one (else the first).
        std::optional<domain::ClubEventProfile> open;
        const auto ordered = listOrder(self->m_catalogue.templates);
        for (const auto* profile : ordered) {
            // With an id only an exact match counts. On the first load the first entry in list
            // order is taken, which is the default template if there is one.
            if (select ? profile->id == *select : first)
                open = *profile;
            if (open)
                break;
        }
        // open is still empty when the catalogue has no templates or the id is not in it, and
        // openTemplate then shows the form for a new template.
        if (select || first)
            self->openTemplate(open);
    });
}

void EventTemplatesScreen::showList()
{
    // Removes the old rows with their widgets and also the selection, which is set again only by
    // openTemplate.
    m_list->clear();
    const auto ordered = listOrder(m_catalogue.templates);
    m_noTemplates->setVisible(ordered.empty());
    m_list->setVisible(!ordered.empty());
    for (const auto* profile : ordered) {
        auto* item = new QListWidgetItem;
        item->setData(Qt::UserRole, toQString(profile->id));
        // The row is drawn by a widget and the item has no text, so the name is given to assistive
        // technology here.
        item->setData(Qt::AccessibleTextRole, toQString(profile->name));
        QWidget* entry = templateEntry(*profile);
        entry->setProperty(kTemplateIdProperty, toQString(profile->id));
        // The list sizes a row from its item and not from the widget in it, so the widget's size
        // is copied over.
        item->setSizeHint(entry->sizeHint());
        m_list->addItem(item);
        // Works only for an item already in the list, hence after addItem; the list takes
        // ownership of the widget.
        m_list->setItemWidget(item, entry);
    }
}

// Fills the whole form from a template, or from a default-constructed profile when there is none,
// and replaces anything typed but not saved. Old field errors are cleared first, since they belong
// to the previous contents.
void EventTemplatesScreen::openTemplate(const std::optional<domain::ClubEventProfile>& profile)
{
    clearMessages();
    domain::ClubEventProfile shown;
    if (profile) {
        shown = *profile;
    } else {
        // A new template starts from the editor's defaults and is the default when it is the
        // organisation's first.
        shown.isDefault = m_catalogue.templates.empty();
    }
    // From here on m_open decides what save does: update this template, or create one when it is
    // empty.
    m_open = profile;
    m_formTitle->setText(profile ? toQString(profile->name) : tr("New template"));
    m_name->setText(toQString(shown.name));
    m_playing->setSeconds(shown.timing.playingDurationSeconds);
    m_changeover->setSeconds(shown.timing.changeoverDurationSeconds);
    m_preparation->setSeconds(shown.timing.nextRoundPreparationLeadSeconds);
    m_lock->setSeconds(shown.timing.upcomingRoundLockLeadSeconds);
    m_autoStart->setChecked(shown.timing.autoStartNextRound);
    buildCourtChoices(shown.defaultCourtIds);
    m_fee->setText(admin::moneyInputText(shown.defaultFeeMinor));
    // The emphasis is held in a map beside the templates, keyed by template id. A new template, or
    // one without an entry, falls back to balanced club play.
    const auto emphasis =
        profile ? m_catalogue.emphasis.find(profile->id) : m_catalogue.emphasis.end();
    m_emphasis->setEmphasis(emphasis != m_catalogue.emphasis.end()
                                ? emphasis->second
                                : matching::MatchingPolicy::BALANCED_CLUB_PLAY);
    m_active->setChecked(shown.active);
    m_default->setChecked(shown.isDefault);
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // Marks the row also when the template was opened by code, such as after a save. Setting
        // the selection does not emit itemClicked, so this does not open the template again.
        item->setSelected(profile && item->data(Qt::UserRole).toString() == toQString(profile->id));
    }
}

// Replaces the court check boxes with ones for the current catalogue, ticking those in selected.
// m_courtBoxes maps each court id to its box and is what validated reads later.
void EventTemplatesScreen::buildCourtChoices(const std::vector<std::string>& selected)
{
    // Deleting a box also takes it out of its layout. The map must be cleared straight after, as
    // its pointers no longer lead to anything.
    for (auto& [id, box] : m_courtBoxes)
        delete box;
    m_courtBoxes.clear();
    bool anyActive = false;
    for (const auto& court : m_catalogue.courts) {
        const bool chosen = std::find(selected.begin(), selected.end(), court.id) != selected.end();
        // Only active courts are offered; an inactive one the template still names is shown
        // ticked so that it can be taken off.
        if (!court.active && !chosen)
            continue;
        // Only active courts count, so a template whose one remaining court is inactive shows that
        // court ticked and also the message with the Manage Courts button.
        anyActive = anyActive || court.active;
        const QString name = toQString(court.name);
        auto* box = new QCheckBox(court.active ? name : tr("%1 (inactive)").arg(name));
        box->setChecked(chosen);
        box->setProperty("courtActive", court.active);
        m_courtChoices->addWidget(box, 0, Qt::AlignLeft);
        m_courtBoxes.emplace(court.id, box);
    }
    m_noActiveCourts->setVisible(!anyActive);
}

// Reads the form into a profile, or returns nothing after marking the fields that failed. It
// carries on after a failure so that the user sees the problems together and not one per attempt.
// save calls clearMessages first, because this method only adds errors.
std::optional<domain::ClubEventProfile> EventTemplatesScreen::validated()
{
    bool valid = true;
    // The field type is left open because both FormRow and DurationField are passed here, and each
    // has its own setError.
    auto fail = [&valid](auto* field, const QString& message) {
        field->setError(message);
        valid = false;
    };
    // Starting from the open template keeps its id and whatever else the form does not show; a new
    // template starts from the type's defaults.
    domain::ClubEventProfile profile = m_open.value_or(domain::ClubEventProfile{});
    profile.name = toStdString(m_name->text().trimmed());
    if (profile.name.empty())
        fail(m_nameRow, tr("Template name is required."));

    // A duration field reads blank as its own message; otherwise the field's rule applies.
    auto duration = [&](DurationField* field,
                        bool positive,
                        const QString& rule) -> std::optional<std::int64_t> {
        if (field->editor()->text().trimmed().isEmpty()) {
            fail(field, tr("Enter a number of 0 or more."));
            return std::nullopt;
        }
        const auto seconds = field->seconds();
        // Text that gives no number of seconds gets the same message as a number that breaks the
        // rule. Zero is refused only where positive is set, so changeover and lock may be 0.
        if (!seconds || (positive && *seconds <= 0)) {
            fail(field, rule);
            return std::nullopt;
        }
        return seconds;
    };
    const auto playing = duration(m_playing, true, tr("Playing time must be positive."));
    const auto changeover = duration(m_changeover, false, tr("Changeover must be non-negative."));
    const auto preparation =
        duration(m_preparation, true, tr("Preparation lead must be positive."));
    const auto lock = duration(m_lock, false, tr("Lock lead must be non-negative."));
    // The leads are compared only when both values were read, so a field's own message is not
    // replaced. Playing 900, preparation 180 and lock 60 seconds pass. Preparation 900 fails
    // because it must be less than playing, and lock 180 would fail against preparation 180.
    if (playing && preparation && *preparation >= *playing) {
        fail(m_preparation, tr("Preparation lead must be less than playing time."));
    }
    if (preparation && lock && *lock >= *preparation)
        fail(m_lock, tr("Lock lead must be less than preparation lead."));

    // The ids are rebuilt from the catalogue, so they follow its order, and an id whose court is
    // no longer in the catalogue is dropped.
    profile.defaultCourtIds.clear();
    bool inactiveChosen = false;
    for (const auto& court : m_catalogue.courts) {
        const auto box = m_courtBoxes.find(court.id);
        if (box == m_courtBoxes.end() || !box->second->isChecked())
            continue;
        profile.defaultCourtIds.push_back(court.id);
        inactiveChosen = inactiveChosen || !court.active;
    }
    // Both messages use the same row, so only one applies: nothing ticked, or an inactive court
    // among those ticked. Such a court has to be unticked before the template can be saved.
    if (profile.defaultCourtIds.empty())
        fail(m_courtsRow, tr("Select at least one Court."));
    else if (inactiveChosen)
        fail(m_courtsRow, tr("Select only active Courts."));

    // An amount that cannot be parsed gives an empty result, which is marked on the fee row like
    // the other errors.
    const auto fee = domain::parseAdminMoneyInput(toStdString(m_fee->text()));
    if (!fee)
        fail(m_feeRow, tr("Default fee must be a non-negative amount with at most two decimals."));

    profile.active = m_active->isChecked();
    profile.isDefault = m_default->isChecked();
    // The two boxes can be ticked independently in the form, so the combination is refused here.
    if (profile.isDefault && !profile.active) {
        m_defaultError->setText(tr("An inactive template cannot be the default."));
        m_defaultError->show();
        valid = false;
    }
    // Past this point the durations and the fee are known to hold values, as an empty one has
    // already set valid to false. The dereferences below rely on that.
    if (!valid)
        return std::nullopt;
    profile.eventType = domain::EventMode::TIMER_BASED;
    profile.timing.playingDurationSeconds = *playing;
    profile.timing.changeoverDurationSeconds = *changeover;
    profile.timing.nextRoundPreparationLeadSeconds = *preparation;
    profile.timing.upcomingRoundLockLeadSeconds = *lock;
    profile.timing.autoStartNextRound = m_autoStart->isChecked();
    profile.defaultFeeMinor = *fee;
    // The profile carries the balanced policy whatever emphasis was chosen; save passes the choice
    // to the facade as a separate argument.
    profile.matchingPolicy = domain::MatchingPolicy::BALANCED_CLUB_PLAY;
    return profile;
}

// Clears the form's errors but leaves m_saved alone. After a save the reload calls openTemplate,
// which calls this, and "Template saved." has to survive it.
void EventTemplatesScreen::clearMessages()
{
    m_error->clear();
    m_nameRow->clearError();
    for (DurationField* field : {m_playing, m_changeover, m_preparation, m_lock})
        field->setError(QString());
    m_courtsRow->clearError();
    m_feeRow->clearError();
    m_defaultError->hide();
}

void EventTemplatesScreen::save()
{
    // Disabling the button is not enough, because Return in the name or fee field also leads here.
    if (m_busy)
        return;
    clearMessages();
    m_saved->hide();
    const auto profile = validated();
    if (!profile)
        return;
    // Taken before the request, while the catalogue still shows the state without the new
    // template.
    const bool firstTemplate = m_catalogue.templates.empty();
    setBusy(true);
    QPointer<EventTemplatesScreen> self(this);
    auto done = [self, firstTemplate](Result<domain::ClubEventProfile> result) {
        if (!self)
            return;
        // Comes before the result is looked at, so the form can be used again after a refusal as
        // well; what the user typed is still there.
        self->setBusy(false);
        if (!result) {
            self->m_error->showMessage(admin::refusalText(
                result.error(), tr("Template could not be saved. Please try again.")));
            return;
        }
        if (firstTemplate) {
            // Nothing of the screen is used after this signal, since the navigation it asks for
            // may destroy it.
            emit self->navigateRequested(QStringLiteral("/home"));
            return;
        }
        self->m_saved->setText(tr("Template saved."));
        // Reloading by id brings the list up to date and opens the stored version, so saving again
        // after a creation updates that template instead of creating a second one.
        self->load(result->id);
        self->m_saved->show();
        announce(self->m_saved);
    };
    const auto emphasis = m_emphasis->emphasis();
    if (m_open)
        m_facade.updateTemplate(*profile, emphasis, done);
    else
        m_facade.createTemplate(*profile, emphasis, done);
}

// Marks a save as running or finished. The list and New Template are disabled along with Save, so
// the user cannot open another template while a reply is awaited that will itself reload the form.
void EventTemplatesScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_newTemplate->setEnabled(!busy);
    m_list->setEnabled(!busy);
    m_save->setLabel(busy ? tr("Saving…") : tr("Save Template"));
}

} // namespace qv::ui
