/*
 * Offers two matching policies in a combo box and stores each enum value as item data, so reading
 * the choice depends on neither item order nor translated text.
 */
#include "widgets/EmphasisChoice.h"

namespace qv::ui {

EmphasisChoice::EmphasisChoice(QWidget* parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("matchingEmphasisChoice"));
    addItem(tr("Skill balance"), static_cast<int>(matching::MatchingPolicy::BALANCED_CLUB_PLAY));
    addItem(tr("Partner variety"), static_cast<int>(matching::MatchingPolicy::VARIED_CLUB_PLAY));
}

matching::MatchingPolicy EmphasisChoice::emphasis() const
{
    return static_cast<matching::MatchingPolicy>(currentData().toInt());
}

void EmphasisChoice::setEmphasis(matching::MatchingPolicy emphasis)
{
    // findData gives -1 for a policy without an item, which deselects.
    setCurrentIndex(findData(static_cast<int>(emphasis)));
}

} // namespace qv::ui
