/*
 * Builds a notification frame from a severity and a message, then hides it on a click or when its
 * time runs out. The severity is turned once, in the constructor, into a tone name for the style
 * sheet, a glyph and an accessibility role. showFor() starts the countdown, on the scheduler given
 * to setTimeSource() or else on a QTimer made at first use. Both countdowns end in expire(), while
 * the close button emits dismissed(). Either way the frame is only hidden, not deleted.
 */
#include "widgets/Toast.h"

#include "platform/Clock.h"
#include "widgets/Accessibility.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace qv::ui {

namespace {

Tone toneOf(Toast::Severity severity)
{
    switch (severity) {
    case Toast::Severity::Info:
        return Tone::Info;
    case Toast::Severity::Success:
        return Tone::Success;
    case Toast::Severity::Warning:
        return Tone::Warning;
    case Toast::Severity::Error:
        return Tone::Danger;
    }
    // Reached only for a value outside the enumerators; it keeps the function from ending without
    // a return value.
    return Tone::Info;
}

QString glyphOf(Toast::Severity severity)
{
    switch (severity) {
    case Toast::Severity::Info:
        return QStringLiteral("i");
    case Toast::Severity::Success:
        return QStringLiteral("✓");
    case Toast::Severity::Warning:
        return QStringLiteral("!");
    case Toast::Severity::Error:
        return QStringLiteral("✕");
    }
    return QStringLiteral("i");
}

} // namespace

Toast::Toast(Severity severity, const QString& message, QWidget* parent)
    : QFrame(parent)
    , m_severity(severity)
    , m_icon(new PlainLabel(glyphOf(severity), this))
    , m_message(new PlainLabel(message, this))
    , m_closeButton(new QToolButton(this))
{
    const QString tone = theme::toneName(toneOf(severity));
    setProperty("toastTone", tone);
    setA11yRole(this,
                severity == Severity::Warning || severity == Severity::Error ? A11yRole::Alert
                                                                             : A11yRole::Status);
    setAccessibleName(message);
    setMaximumWidth(400);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    m_icon->setProperty("toastIcon", tone);
    m_icon->setAccessibleName(severityTitle(severity));
    m_icon->setFixedSize(22, 22);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setFont(theme::font(theme::kFontSmall, QFont::Bold));

    m_message->setProperty("textRole", QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_closeButton->setText(QStringLiteral("×"));
    m_closeButton->setProperty("closeButton", true);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    // Reads message() for the accessible name, so m_message must already exist here.
    setCloseActionName(tr("Dismiss notification"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceM, theme::kSpaceM, theme::kSpaceS, theme::kSpaceM);
    layout->setSpacing(theme::kSpaceM);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_closeButton, 0, Qt::AlignTop);

    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        // The countdown stops first, so a closed toast does not also report expired() later.
        stopTimer();
        hide();
        emit dismissed();
    });
}

Toast::~Toast()
{
    // A job still waiting in the scheduler is cancelled here; the QTimer is a child and goes with
    // the toast.
    m_scheduled.cancel();
}

QString Toast::message() const
{
    return m_message->text();
}

QString Toast::severityTitle(Severity severity)
{
    switch (severity) {
    case Severity::Info:
        return tr("Info");
    case Severity::Success:
        return tr("Success");
    case Severity::Warning:
        return tr("Warning");
    case Severity::Error:
        return tr("Error");
    }
    return tr("Info");
}

void Toast::setCloseActionName(const QString& actionName)
{
    m_closeButton->setAccessibleName(actionName + QStringLiteral(": ") + message());
    m_closeButton->setToolTip(actionName);
}

void Toast::setTimeSource(platform::Scheduler& scheduler, const platform::Clock& clock)
{
    // Ends a countdown running on the old source. A toast on screen then stays until it is closed
    // or shown again.
    stopTimer();
    m_scheduler = &scheduler;
    m_clock = &clock;
}

void Toast::showFor(int durationMs)
{
    stopTimer();
    show();
    raise();
    announce(this);
    // The old countdown is already stopped, so showFor(0) turns a timed toast into one that stays.
    if (durationMs <= 0)
        return;
    if (m_scheduler) {
        QPointer<Toast> self(this);
        // The scheduler takes a due time, not a delay: at 10000 ms on the clock, a duration of
        // 5000 is due at 15000.
        m_scheduled = m_scheduler->scheduleAt(m_clock->nowMs() + durationMs, [self] {
            if (self)
                self->expire();
        });
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &Toast::expire);
    }
    m_timer->start(durationMs);
}

void Toast::stopTimer()
{
    m_scheduled.cancel();
    if (m_timer)
        m_timer->stop();
}

void Toast::expire()
{
    hide();
    emit expired();
}

} // namespace qv::ui
