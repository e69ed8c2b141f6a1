/*
 * Narrows and orders a list of players as the operator types a search or picks a sort order. Both
 * kinds of input come out as changed(), after which a listener can call apply() with its own full
 * list. No players are kept here, so each result depends only on the list passed in and the two
 * controls.
 */
#include "club-board/PlayerFilter.h"

#include "services/administration/PlayerSearch.h"
#include "widgets/FormRow.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace qv::ui::board {

PlayerFilter::PlayerFilter(const QString& searchLabel, bool withSort, QWidget* parent)
    : QWidget(parent)
    , m_search(new QLineEdit(this))
    , m_sort(new QComboBox(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceM);
    m_search->setClearButtonEnabled(true);
    layout->addWidget(new FormRow(searchLabel, m_search, this), 2);
    for (auto [key, name] : domain::EnumNames<services::PlayerSortKey>::values)
        m_sort->addItem(
            QString::fromUtf8(services::playerSortLabel(key).data(),
                              static_cast<qsizetype>(services::playerSortLabel(key).size())),
            static_cast<int>(key));
    if (withSort)
        layout->addWidget(new FormRow(tr("Sort players"), m_sort, this), 1);
    else
        m_sort->hide();
    // Connected after the combo box is filled, since adding the first item already changes its
    // current index and would emit changed() from the constructor.
    connect(m_search, &QLineEdit::textChanged, this, &PlayerFilter::changed);
    connect(m_sort, &QComboBox::currentIndexChanged, this, &PlayerFilter::changed);
}

std::vector<domain::Player> PlayerFilter::apply(const std::vector<domain::Player>& players) const
{
    // isHidden() reports an explicit hide() rather than being off screen, so a visible sort choice
    // counts even before the window is shown.
    const auto key = m_sort->isHidden()
                         ? services::PlayerSortKey::NAME_ASC
                         : static_cast<services::PlayerSortKey>(m_sort->currentData().toInt());
    return services::searchPlayerList(players, m_search->text().trimmed().toStdString(), key);
}

bool PlayerFilter::searching() const
{
    return !m_search->text().trimmed().isEmpty();
}

void PlayerFilter::reset()
{
    m_search->clear();
    m_sort->setCurrentIndex(0);
}

} // namespace qv::ui::board
