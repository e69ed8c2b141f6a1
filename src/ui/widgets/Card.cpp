/*
 * A frame created together with its vertical layout, so contentLayout() can be filled right after
 * construction.
 */
#include "widgets/Card.h"

#include "widgets/Theme.h"

#include <QVBoxLayout>

namespace qv::ui {

Card::Card(QWidget* parent)
    : QFrame(parent)
    , m_layout(new QVBoxLayout(this))
{
    setProperty("card", true);
    m_layout->setContentsMargins(theme::kSpaceL, theme::kSpaceL, theme::kSpaceL, theme::kSpaceL);
    m_layout->setSpacing(theme::kSpaceS);
}

} // namespace qv::ui
