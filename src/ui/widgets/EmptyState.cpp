/*
 * Stacks a centred title, an optional message and any added buttons in one vertical layout. The
 * message label exists from the start and is hidden while its text is empty, so setMessage can
 * bring it in later. addAction appends buttons in call order and returns each one for the caller
 * to connect.
 */
#include "widgets/EmptyState.h"

#include "widgets/ActionButton.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QVBoxLayout>

namespace qv::ui {

EmptyState::EmptyState(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_title(new PlainLabel(title, this))
    , m_message(new PlainLabel(this))
{
    m_title->setFont(theme::font(theme::kFontHeading3, QFont::DemiBold));
    m_title->setTextRole(TextRole::Muted);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_message->setTextRole(TextRole::Muted);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl);
    layout->setSpacing(theme::kSpaceS);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    // Goes through the setter so that an empty message starts out hidden and takes no room.
    setMessage(message);
}

void EmptyState::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString EmptyState::title() const
{
    return m_title->text();
}

void EmptyState::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

QString EmptyState::message() const
{
    return m_message->text();
}

ActionButton* EmptyState::addAction(const QString& label)
{
    auto* button = new ActionButton(ActionButton::Variant::Secondary, label, this);
    // The cast relies on the constructor having installed a QVBoxLayout; change both together.
    static_cast<QVBoxLayout*>(layout())->addSpacing(theme::kSpaceXs);
    static_cast<QVBoxLayout*>(layout())->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

} // namespace qv::ui
