/*
 * Rewrites strings so that Qt shows them literally, and reverses the mnemonic escaping; the
 * functions keep no state.
 */
#include "widgets/Text.h"

#include <QTextDocument>
#include <QWidget>

namespace qv::ui {

QString escapeMnemonic(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString stripMnemonic(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" shows "&", "&x" shows "x", a trailing "&" shows nothing.
        if (text.at(i) == QLatin1Char('&')) {
            // The character after the marker is copied without a check of its own, so "a&&b&c"
            // becomes "a&bc".
            if (++i < text.size())
                plain += text.at(i);
            continue;
        }
        plain += text.at(i);
    }
    return plain;
}

QString plainToolTip(const QString& text)
{
    // Text Qt would show as it stands is returned unchanged.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(plainToolTip(text));
}

} // namespace qv::ui
