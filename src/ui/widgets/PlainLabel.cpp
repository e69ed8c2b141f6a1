/*
 * Shows label text literally and can cut it to one line. displayedText decides what appears: the
 * whole text, or a version elided to the current contents width. paintEvent draws that result and
 * isElided compares it with text(), so the tool tip follows what is drawn.
 */
#include "widgets/PlainLabel.h"

#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace qv::ui {

PlainLabel::PlainLabel(QWidget* parent)
    : PlainLabel(QString(), parent)
{}

PlainLabel::PlainLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // Set before the text, so QLabel never guesses the format from its content.
    setTextFormat(Qt::PlainText);
    setOpenExternalLinks(false);
    setText(text);
}

void PlainLabel::setTextAndToolTip(const QString& text, const QString& toolTip)
{
    setText(text);
    setPlainToolTip(this, toolTip);
}

void PlainLabel::setTextRole(TextRole role)
{
    // Indexed by the enum value, so the order must match TextRole.
    static const char* const names[] = {"body", "muted", "error", "success"};
    theme::setStyleProperty(this, "textRole", QString::fromLatin1(names[static_cast<int>(role)]));
}

void PlainLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    // The elided text is painted on a single line. Going back to ElideNone does not turn wrapping
    // on again.
    if (mode != Qt::ElideNone)
        setWordWrap(false);
    updateGeometry();
    update();
}

bool PlainLabel::isElided() const
{
    return displayedText() != text();
}

QSize PlainLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    // Room for three ellipses is enough as a minimum, which lets a layout shrink the label below
    // its text width and so makes eliding possible.
    if (m_elideMode != Qt::ElideNone)
        hint.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3);
    return hint;
}

QString PlainLabel::displayedText() const
{
    if (m_elideMode == Qt::ElideNone)
        return text();
    return fontMetrics().elidedText(text(), m_elideMode, contentsRect().width());
}

bool PlainLabel::event(QEvent* event)
{
    // A cut text offers the whole text as its tip unless the label has a tip of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Tool tips detect markup on their own, so the text passes through plainToolTip first.
        QToolTip::showText(help->globalPos(), plainToolTip(text()), this);
        return true;
    }
    return QLabel::event(event);
}

void PlainLabel::paintEvent(QPaintEvent* event)
{
    if (m_elideMode == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    // QLabel cannot elide by itself; the text() stays whole for readers and accessibility.
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter,
                          contentsRect(),
                          static_cast<int>(alignment()) | Qt::TextSingleLine,
                          palette(),
                          isEnabled(),
                          displayedText(),
                          foregroundRole());
}

} // namespace qv::ui
