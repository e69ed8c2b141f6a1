/*
 * A side drawer for changing the timing, fee, courts and matching emphasis of a running event. It
 * fills its fields from a snapshot of the settings taken at opening, m_basedOn, and loads the
 * emphasis separately through the facade. save() checks the input, sends the new settings together
 * with that snapshot, and closes without waiting. The answers come back as notices, so the
 * callbacks of save() must not depend on the drawer still existing.
 */
#include "club-board/LiveEventSettingsDrawer.h"

#include "club-board/BoardText.h"
#include "domain/Money.h"
#include "runtime/views/CurrentSettings.h"
#include "widgets/ActionButton.h"
#include "widgets/DurationField.h"
#include "widgets/EmphasisChoice.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui::board {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The context argument is moved into m_context, so the body uses only the member. The snapshot is
// not refreshed while the drawer is open: it is what the fields start from, what the court
// switches are compared with, and what updateSettings receives as the basis of the change.
LiveEventSettingsDrawer::LiveEventSettingsDrawer(BoardContext context,
                                                 const runtime::EventState& state,
                                                 QWidget* host)
    : SideDrawer(tr("Live Event Settings"), 400, host)
    , m_context(std::move(context))
    , m_basedOn(runtime::currentLiveSettings(state))
    , m_playing(new DurationField(tr("Playing duration"), QString(), this))
    , m_changeover(new DurationField(tr("Changeover"), QString(), this))
    , m_preparation(new DurationField(tr("Preparation lead"), QString(), this))
    , m_lock(new DurationField(tr("Lock lead"), QString(), this))
    , m_fee(new QLineEdit(this))
    , m_feeRow(nullptr)
    , m_autoStart(new QCheckBox(tr("Auto-start next round"), this))
    , m_emphasis(new EmphasisChoice(this))
    , m_error(new FormErrorArea(this))
    , m_save(new ActionButton(ActionButton::Variant::Primary, tr("Save settings"), this))
{
    setObjectName(QStringLiteral("liveEventSettingsDrawer"));
    setAccessibleName(tr("Live Event Settings"));
    auto* intro = new PlainLabel(
        tr("Timing changes apply to future stages; the current timer is not rewritten."), this);
    intro->setWordWrap(true);
    bodyLayout()->addWidget(intro);
    bodyLayout()->addWidget(m_error);
    m_playing->setSeconds(m_basedOn.playingDurationSeconds);
    m_changeover->setSeconds(m_basedOn.changeoverDurationSeconds);
    m_preparation->setSeconds(m_basedOn.nextRoundPreparationLeadSeconds);
    m_lock->setSeconds(m_basedOn.upcomingRoundLockLeadSeconds);
    for (DurationField* field : {m_playing, m_changeover, m_preparation, m_lock})
        bodyLayout()->addWidget(field);
    // If the stored fee cannot be formatted, the field starts at "0.00" rather than empty.
    m_fee->setText(fromStd(domain::formatMoneyInput(m_basedOn.defaultFeeMinor).valueOr("0.00")));
    m_feeRow = new FormRow(tr("Default fee (NZD)"), m_fee, this);
    bodyLayout()->addWidget(m_feeRow);
    m_autoStart->setChecked(m_basedOn.autoStartNextRound);
    bodyLayout()->addWidget(m_autoStart);
    buildEmphasisChoice();
    bodyLayout()->addWidget(new Heading(tr("Courts"), 3, this));
    // Inactive courts get no box. save() treats a court without a box as off, so such a court is
    // left out of the saved list even if the snapshot had it enabled.
    for (const auto& court : state.courts) {
        if (!court.active)
            continue;
        auto* box = new QCheckBox(fromStd(court.name), this);
        // Set before the signal is connected, so filling in the initial value does not count as a
        // switch by the operator.
        box->setChecked(
            std::find(m_basedOn.enabledCourtIds.begin(), m_basedOn.enabledCourtIds.end(), court.id)
            != m_basedOn.enabledCourtIds.end());
        connect(box, &QCheckBox::toggled, this, [this, id = court.id](bool on) {
            const bool onAtOpening =
                std::find(m_basedOn.enabledCourtIds.begin(), m_basedOn.enabledCourtIds.end(), id)
                != m_basedOn.enabledCourtIds.end();
            // Removed first and added again only if the court is now on and was off at opening.
            // Repeated toggling thus leaves no duplicates, and a court switched off and on again
            // moves to the end of the list.
            std::erase(m_switchedOn, id);
            if (on && !onAtOpening)
                m_switchedOn.push_back(id);
            updateSaveButton();
        });
        bodyLayout()->addWidget(box);
        m_courts.emplace_back(court.id, box);
    }
    auto* cancel = new ActionButton(ActionButton::Variant::Secondary, tr("Cancel"), this);
    footerLayout()->addStretch(1);
    footerLayout()->addWidget(cancel);
    footerLayout()->addWidget(m_save);
    connect(cancel, &QPushButton::clicked, this, &SideDrawer::closeDrawer);
    connect(m_save, &QPushButton::clicked, this, &LiveEventSettingsDrawer::save);
    // Closing also destroys the drawer, so callbacks that may come later hold a QPointer or a copy
    // of the context.
    connect(this, &SideDrawer::closed, this, &QObject::deleteLater);
    // findChildren also looks inside nested widgets, so line edits and check boxes within the
    // composite fields are reached. It has to run after all of them have been created.
    for (QWidget* field : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QCheckBox*>(field))
            field->setEnabled(m_context.enabled);
    updateSaveButton();
}

// The choice starts disabled and opens only when the stored emphasis has arrived, so the operator
// cannot change a value that is not known yet.
void LiveEventSettingsDrawer::buildEmphasisChoice()
{
    m_emphasis->setToolTip(tr("Applies from the next round matching proposes."));
    m_emphasis->setEnabled(false);
    bodyLayout()->addWidget(new FormRow(tr("Matching emphasis"), m_emphasis, this));
    // The drawer may be closed and deleted before the answer comes; the pointer is then null and
    // the callback does nothing.
    QPointer<LiveEventSettingsDrawer> self(this);
    m_context.facade.loadMatchingEmphasis(m_context.event(),
                                          [self](Result<matching::MatchingPolicy> stored) {
                                              if (!self || !stored)
                                                  return;
                                              // Left unset when loading fails. The control then
                                              // stays disabled, and save() sends no emphasis at
                                              // all.
                                              self->m_emphasisAtOpening = *stored;
                                              self->m_emphasis->setEmphasis(*stored);
                                              self->m_emphasis->setEnabled(self->m_context.enabled);
                                          });
}

// At least one court must remain ticked. With no boxes at all any_of gives false, so saving is off
// in that case too.
void LiveEventSettingsDrawer::updateSaveButton()
{
    const bool anyCourt = std::any_of(m_courts.begin(), m_courts.end(), [](const auto& court) {
        return court.second->isChecked();
    });
    m_save->setEnabled(m_context.enabled && anyCourt);
}

// Works in three steps: each field is checked alone, then the timings against each other, and only
// then is anything sent. A failed check returns early with the drawer open and the input kept.
void LiveEventSettingsDrawer::save()
{
    if (!m_context.enabled)
        return;
    m_tried = true;
    m_error->clear();
    bool valid = true;
    // validate() stands on the left of && so that it runs for every field. The other way round,
    // the first bad field would stop the rest from showing their errors.
    for (DurationField* field : {m_playing, m_changeover, m_preparation, m_lock})
        valid = field->validate() && valid;
    const auto fee = domain::parseMoneyInput(m_fee->text().toStdString());
    // An empty text clears an error left by an earlier attempt.
    m_feeRow->setError(fee ? QString()
                           : tr("Enter a non-negative NZD amount with at most two decimals."));
    // Past this point the code reads the seconds of all four fields without a test, relying on
    // validate() having accepted them.
    if (!valid || !fee)
        return;
    // The two relations the night's clock depends on, checked here so the drawer can keep the
    // operator's input instead of closing on a change that would be refused.
    if (*m_lock->seconds() >= *m_preparation->seconds()) {
        m_error->showMessage(tr("Lock lead must be non-negative and less than preparation lead."));
        return;
    }
    // With the check above this requires lock < preparation < playing, and equal values are
    // refused. Lock 60, preparation 180, playing 900 passes; a preparation of 900 with the same
    // playing time does not.
    if (*m_preparation->seconds() >= *m_playing->seconds()) {
        m_error->showMessage(tr("Preparation lead must be less than playing duration."));
        return;
    }
    runtime::LiveSettings settings;
    settings.playingDurationSeconds = *m_playing->seconds();
    settings.changeoverDurationSeconds = *m_changeover->seconds();
    settings.nextRoundPreparationLeadSeconds = *m_preparation->seconds();
    settings.upcomingRoundLockLeadSeconds = *m_lock->seconds();
    settings.autoStartNextRound = m_autoStart->isChecked();
    settings.defaultFeeMinor = *fee;
    // Looks up the box of a court by id; a court without one counts as off.
    auto isOn = [this](const std::string& id) {
        for (const auto& [courtId, box] : m_courts)
            if (courtId == id)
                return box->isChecked();
        return false;
    };
    // Keeps the order of the enabled courts: those still on stay in their old order, and newly
    // switched ones follow in the order they were ticked. With A, B, C at opening, B switched off
    // and D on, the result is A, C, D. A court switched off and on again keeps its old place.
    for (const auto& id : m_basedOn.enabledCourtIds)
        if (isOn(id))
            settings.enabledCourtIds.push_back(id);
    for (const auto& id : m_switchedOn)
        settings.enabledCourtIds.push_back(id);

    // Closes at once; what the night makes of the change comes back as a notice either way.
    const BoardContext context = m_context;
    const auto emphasis = m_emphasis->emphasis();
    // Sent only if the stored value was loaded and the choice now differs from it. It is a command
    // of its own, apart from the settings below, so either can fail while the other succeeds, and
    // each reports its own failure.
    if (m_emphasisAtOpening && emphasis != *m_emphasisAtOpening)
        context.facade.setMatchingEmphasis(
            context.event(), emphasis, [context](Result<void> result) {
                if (!result)
                    context.notify(Toast::Severity::Error,
                                   tr("Matching emphasis was not saved: %1")
                                       .arg(fromStd(result.error().message)));
            });
    // The snapshot goes along with the new values, so the receiver has both the state the operator
    // started from and the state wanted.
    context.facade.updateSettings(
        context.event(), m_basedOn, settings, [context](Result<CommandReport> result) {
            if (!result) {
                context.notify(
                    Toast::Severity::Error,
                    tr("Settings were not saved: %1").arg(fromStd(result.error().message)));
                return;
            }
            context.notify(Toast::Severity::Success, tr("Event settings saved."));
            context.reportWarnings(*result);
        });
    closeDrawer();
}

} // namespace qv::ui::board
