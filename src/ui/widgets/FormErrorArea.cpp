/*
 * Shows one message beside an exclamation mark and keeps its text, accessible name and visibility
 * in step. showMessage sets all three and then announces the frame; clear resets them. An empty
 * message is passed on to clear, so showMessage does not open an empty frame.
 */
#include "widgets/FormErrorArea.h"

#include "widgets/Accessibility.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>

namespace qv::ui {

FormErrorArea::FormErrorArea(QWidget* parent)
    : QFrame(parent)
    , m_icon(new PlainLabel(QStringLiteral("!"), this))
    , m_message(new PlainLabel(this))
{
    setObjectName(QStringLiteral("formErrorArea"));
    m_message->setObjectName(QStringLiteral("formErrorMessage"));
    setProperty("formError", true);
    setA11yRole(this, A11yRole::Alert);
    m_icon->setAccessibleName(tr("Error"));
    m_icon->setFont(theme::font(theme::kFontBody, QFont::Bold));
    m_icon->setAlignment(Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceM, theme::kSpaceS, theme::kSpaceM, theme::kSpaceS);
    layout->setSpacing(theme::kSpaceS);
    layout->addWidget(m_icon);
    layout->addWidget(m_message, 1);
    // An explicit hide keeps the area closed when the parent is shown.
    hide();
}

void FormErrorArea::showMessage(const QString& message)
{
    if (message.isEmpty()) {
        clear();
        return;
    }
    m_message->setText(message);
    // The name is set and the frame shown before announce, so the message is in place by then.
    setAccessibleName(message);
    show();
    announce(this);
}

void FormErrorArea::clear()
{
    m_message->clear();
    setAccessibleName(QString());
    hide();
}

QString FormErrorArea::message() const
{
    return m_message->text();
}

} // namespace qv::ui
