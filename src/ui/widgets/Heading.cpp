/*
 * Sets a label's font from its heading level and can shrink it to zero size without hiding the
 * widget.
 */
#include "widgets/Heading.h"

#include "widgets/Theme.h"

#include <algorithm>

namespace qv::ui {

Heading::Heading(const QString& text, int level, QWidget* parent)
    : PlainLabel(text, parent)
{
    setHeadingLevel(level);
}

void Heading::setHeadingLevel(int level)
{
    // Out-of-range levels are pulled in: 0 becomes 1 and 7 becomes 3.
    m_level = std::clamp(level, 1, 3);
    setFont(theme::font(theme::headingPixelSize(m_level),
                        m_level == 3 ? QFont::DemiBold : QFont::Bold));
}

void Heading::setVisuallyHidden(bool hidden)
{
    m_visuallyHidden = hidden;
    if (hidden) {
        setFixedSize(0, 0);
    } else {
        // setFixedSize set both limits, so both must be released.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

} // namespace qv::ui
