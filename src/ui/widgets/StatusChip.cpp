/*
 * Stores a chip's tone and emphasis as the dynamic properties chipTone and chipEmphasis, which
 * selectors in the application style sheet match. The constructor sets them directly; the setters
 * use theme::setStyleProperty(), which polishes the widget again so that a change shows.
 */
#include "widgets/StatusChip.h"

namespace qv::ui {

namespace {

QString emphasisName(StatusChip::Emphasis emphasis)
{
    switch (emphasis) {
    case StatusChip::Emphasis::Soft:
        return QStringLiteral("soft");
    case StatusChip::Emphasis::Solid:
        return QStringLiteral("solid");
    case StatusChip::Emphasis::Outline:
        return QStringLiteral("outline");
    }
    // Reached only by a value outside the enum, which then looks like the default emphasis.
    return QStringLiteral("soft");
}

} // namespace

StatusChip::StatusChip(const QString& text, Tone tone, Emphasis emphasis, QWidget* parent)
    : PlainLabel(text, parent)
    , m_tone(tone)
    , m_emphasis(emphasis)
{
    setProperty("chipTone", theme::toneName(tone));
    setProperty("chipEmphasis", emphasisName(emphasis));
    setFont(theme::font(theme::kFontSmall, QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void StatusChip::setTone(Tone tone)
{
    m_tone = tone;
    theme::setStyleProperty(this, "chipTone", theme::toneName(tone));
}

void StatusChip::setEmphasis(Emphasis emphasis)
{
    m_emphasis = emphasis;
    theme::setStyleProperty(this, "chipEmphasis", emphasisName(emphasis));
}

} // namespace qv::ui
