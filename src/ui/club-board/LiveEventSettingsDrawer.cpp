#include "club-board/LiveEventSettingsDrawer.h"

#include "club-board/BoardModel.h"
#include "domain/Money.h"
#include "widgets/ActionButton.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::ui::board {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

DurationInput::DurationInput(const QString& name, std::int64_t seconds, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_unit(unitFor(seconds))
    , m_seconds(seconds)
    , m_label(new PlainLabel(this))
    , m_field(new QLineEdit(this))
    , m_error(new PlainLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceXs);
    layout->addWidget(m_label);
    layout->addWidget(m_field);
    layout->addWidget(m_error);
    m_label->setBuddy(m_field);
    m_error->setTextRole(TextRole::Error);
    m_error->hide();
    m_field->installEventFilter(this);
    showValue();
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (text.trimmed().isEmpty() || !ok || !std::isfinite(number) || number < 0 || number * m_unit > 9.0e15)
            m_seconds.reset();
        else
            m_seconds = static_cast<std::int64_t>(std::llround(number * static_cast<double>(m_unit)));
        setError(QString());
    });
}

std::int64_t DurationInput::unitFor(std::int64_t seconds)
{
    if (seconds <= 60)
        return 1;
    if (seconds <= 3600)
        return 60;
    if (seconds <= 86400)
        return 3600;
    return 86400;
}

QString DurationInput::unitLabel(std::int64_t unitSeconds)
{
    switch (unitSeconds) {
    case 1:
        return tr("seconds");
    case 60:
        return tr("minutes");
    case 3600:
        return tr("hours");
    default:
        return tr("days");
    }
}

QString DurationInput::unitName() const
{
    return unitLabel(m_unit);
}

void DurationInput::showValue()
{
    if (m_seconds) {
        QString text = QString::number(static_cast<double>(*m_seconds) / static_cast<double>(m_unit), 'f', 4);
        while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
            text.chop(1);
        m_field->setText(text);
    }
    updateLabel();
}

void DurationInput::updateLabel()
{
    const QString label = tr("%1 (%2)").arg(m_name, unitLabel(m_unit));
    m_label->setText(label);
    m_field->setAccessibleName(m_name);
    m_field->setAccessibleDescription(label);
}

void DurationInput::setError(const QString& error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

bool DurationInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut && m_seconds) {
        m_unit = unitFor(*m_seconds);
        showValue();
    }
    return QWidget::eventFilter(watched, event);
}

LiveEventSettingsDrawer::LiveEventSettingsDrawer(BoardContext context, const runtime::EventState& state, QWidget* host)
    : SideDrawer(tr("Live Event Settings"), 400, host)
    , m_context(std::move(context))
    , m_basedOn(currentLiveSettings(state))
    , m_playing(new DurationInput(tr("Playing duration"), m_basedOn.playingDurationSeconds, this))
    , m_changeover(new DurationInput(tr("Changeover"), m_basedOn.changeoverDurationSeconds, this))
    , m_preparation(new DurationInput(tr("Preparation lead"), m_basedOn.nextRoundPreparationLeadSeconds, this))
    , m_lock(new DurationInput(tr("Lock lead"), m_basedOn.upcomingRoundLockLeadSeconds, this))
    , m_fee(new QLineEdit(this))
    , m_feeRow(nullptr)
    , m_autoStart(new QCheckBox(tr("Auto-start next round"), this))
    , m_error(new FormErrorArea(this))
    , m_save(new ActionButton(ActionButton::Variant::Primary, tr("Save settings"), this))
{
    setObjectName(QStringLiteral("liveEventSettingsDrawer"));
    setAccessibleName(tr("Live Event Settings"));
    auto* intro = new PlainLabel(tr("Timing changes apply to future stages; the current timer is not rewritten."), this);
    intro->setWordWrap(true);
    bodyLayout()->addWidget(intro);
    bodyLayout()->addWidget(m_error);
    for (DurationInput* input : {m_playing, m_changeover, m_preparation, m_lock})
        bodyLayout()->addWidget(input);
    m_fee->setText(fromStd(domain::formatMoneyInput(m_basedOn.defaultFeeMinor).valueOr("0.00")));
    m_feeRow = new FormRow(tr("Default fee (NZD)"), m_fee, this);
    bodyLayout()->addWidget(m_feeRow);
    m_autoStart->setChecked(m_basedOn.autoStartNextRound);
    bodyLayout()->addWidget(m_autoStart);
    bodyLayout()->addWidget(new Heading(tr("Courts"), 3, this));
    for (const auto& court : state.courts) {
        if (!court.active)
            continue;
        auto* box = new QCheckBox(fromStd(court.name), this);
        box->setChecked(std::find(m_basedOn.enabledCourtIds.begin(), m_basedOn.enabledCourtIds.end(), court.id) !=
                        m_basedOn.enabledCourtIds.end());
        connect(box, &QCheckBox::toggled, this, [this, id = court.id](bool on) {
            const bool onAtOpening = std::find(m_basedOn.enabledCourtIds.begin(), m_basedOn.enabledCourtIds.end(), id) !=
                                     m_basedOn.enabledCourtIds.end();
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
    connect(this, &SideDrawer::closed, this, &QObject::deleteLater);
    for (QWidget* field : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QCheckBox*>(field))
            field->setEnabled(m_context.enabled);
    updateSaveButton();
}

void LiveEventSettingsDrawer::updateSaveButton()
{
    const bool anyCourt = std::any_of(m_courts.begin(), m_courts.end(), [](const auto& court) { return court.second->isChecked(); });
    m_save->setEnabled(m_context.enabled && anyCourt);
}

void LiveEventSettingsDrawer::save()
{
    if (!m_context.enabled)
        return;
    m_tried = true;
    m_error->clear();
    bool valid = true;
    const QString missing = tr("Enter a number of 0 or more.");
    for (DurationInput* input : {m_playing, m_changeover, m_preparation, m_lock}) {
        input->setError(input->seconds() ? QString() : missing);
        valid = valid && input->seconds().has_value();
    }
    const auto fee = domain::parseMoneyInput(m_fee->text().toStdString());
    m_feeRow->setError(fee ? QString() : tr("Enter a non-negative NZD amount with at most two decimals."));
    if (!valid || !fee)
        return;
    // The two relations the night's clock depends on, checked here so the drawer can keep the
    // operator's input instead of closing on a change that would be refused.
    if (*m_lock->seconds() >= *m_preparation->seconds()) {
        m_error->showMessage(tr("Lock lead must be non-negative and less than preparation lead."));
        return;
    }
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
    auto isOn = [this](const std::string& id) {
        for (const auto& [courtId, box] : m_courts)
            if (courtId == id)
                return box->isChecked();
        return false;
    };
    for (const auto& id : m_basedOn.enabledCourtIds)
        if (isOn(id))
            settings.enabledCourtIds.push_back(id);
    for (const auto& id : m_switchedOn)
        settings.enabledCourtIds.push_back(id);

    // Closes at once; what the night makes of the change comes back as a notice either way.
    const BoardContext context = m_context;
    context.facade.updateSettings(context.event(), m_basedOn, settings, [context](Result<CommandReport> result) {
        if (!result) {
            context.notify(Toast::Severity::Error,
                           tr("Settings were not saved: %1").arg(fromStd(result.error().message)));
            return;
        }
        context.notify(Toast::Severity::Success, tr("Event settings saved."));
        context.reportWarnings(*result);
    });
    closeDrawer();
}

} // namespace qv::ui::board
