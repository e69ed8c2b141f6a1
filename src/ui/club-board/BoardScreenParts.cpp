/*
 * Helpers that empty a layout, make footer buttons and choose how many court columns fit the
 * width.
 */
#include "club-board/BoardScreenParts.h"

#include "widgets/Theme.h"

#include <QLayout>
#include <QWidget>

namespace qv::ui::board::parts {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater waits for the event loop, so the widget is hidden now to keep it from
            // showing among its replacements.
            widget->hide();
            widget->deleteLater();
        }
        // An inner layout is itself the item, so it is emptied before the delete below frees it.
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

ActionButton*
footerButton(QWidget* parent, ActionButton::Variant variant, const QString& label, int height)
{
    auto* button = new ActionButton(variant, label, parent);
    button->setMinimumHeight(height);
    return button;
}

int courtColumns(bool narrow, int count, int areaWidth)
{
    // Indexed by column count: 700 wide is too little for three cards of 340, so two are tried
    // against 260.
    constexpr int kMinCardWidth[] = {0, 0, 260, 340};
    int columns = narrow ? 1 : count <= 4 ? 2 : 3;
    if (areaWidth <= 0)
        return columns;
    while (columns > 1
           && (areaWidth - (columns - 1) * theme::kSpaceM) / columns < kMinCardWidth[columns])
        --columns;
    return columns;
}

} // namespace qv::ui::board::parts
