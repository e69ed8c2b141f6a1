/*
 * Draws a coloured message box and tells assistive technology when a warning or error appears or
 * changes. Callers set everything through one show call, which compares the new content with what
 * is displayed, restyles the frame, fills the two labels and then decides whether to announce. The
 * labels themselves hold the current texts, and the getters read them back from there.
 */
#include "recovery/RecoveryAlert.h"

#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QAccessible>
#include <QVBoxLayout>

#include <array>

namespace qv::ui::recovery {
namespace {

// Background, text and border colours; the text always says what the colour means.
std::array<const char*, 3> coloursFor(Toast::Severity severity)
{
    switch (severity) {
    case Toast::Severity::Info:
        return {"#e0f2fe", "#0c4a6e", "#7dd3fc"};
    case Toast::Severity::Success:
        return {"#dcfce7", "#14532d", "#86efac"};
    case Toast::Severity::Warning:
        return {"#fef3c7", "#78350f", "#f59e0b"};
    case Toast::Severity::Error:
        return {"#fee2e2", "#7f1d1d", "#f87171"};
    }
    // Reached only by a value outside the enumerators; gives neutral colours.
    return {"#ffffff", "#000000", "#cccccc"};
}

} // namespace

RecoveryAlert::RecoveryAlert(QWidget* parent)
    : QFrame(parent)
    , m_heading(new PlainLabel(this))
    , m_message(new PlainLabel(this))
{
    setObjectName(QStringLiteral("recoveryAlert"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceM, theme::kSpaceS, theme::kSpaceM, theme::kSpaceS);
    layout->setSpacing(theme::kSpaceXs);
    m_heading->setObjectName(QStringLiteral("alertHeading"));
    m_heading->setFont(theme::font(theme::kFontBody, QFont::Bold));
    m_heading->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("alertMessage"));
    m_message->setWordWrap(true);
    layout->addWidget(m_heading);
    layout->addWidget(m_message);
    hide();
}

// Can be called repeatedly with the same content, as on a periodic update, without repeating the
// announcement.
void RecoveryAlert::show(Toast::Severity severity, const QString& message, const QString& heading)
{
    // Must be computed before the severity, texts and visibility are overwritten below, or nothing
    // would ever differ. A box that was hidden counts as changed even when its text is the same.
    const bool changed = message != m_message->text() || heading != m_heading->text()
                         || severity != m_severity || isHidden();
    m_severity = severity;
    const auto colours = coloursFor(severity);
    // The selector uses the object name at the time of the call, so an owner that renames the box
    // should do so before showing it. The second rule keeps the labels from drawing a background
    // or border of their own.
    setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %4; border-radius: 6px; }"
                       " QLabel { background: transparent; border: none; color: %3; }")
            .arg(objectName(),
                 QLatin1String(colours[0]),
                 QLatin1String(colours[1]),
                 QLatin1String(colours[2])));
    m_heading->setText(heading);
    m_heading->setVisible(!heading.isEmpty());
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // The heading, when there is one, becomes the accessible name in place of the message.
    setAccessibleName(heading.isEmpty() ? message : heading);
    QFrame::show();
    if (changed && (severity == Toast::Severity::Warning || severity == Toast::Severity::Error)) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

QString RecoveryAlert::message() const
{
    return m_message->text();
}

QString RecoveryAlert::heading() const
{
    return m_heading->text();
}

} // namespace qv::ui::recovery
