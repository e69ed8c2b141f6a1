#include "events/EventTable.h"

#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

QTableWidget* createEventTable(const QString& accessibleName, const QStringList& headers)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setAccessibleName(accessibleName);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Widths are set from the contents, cell widgets included (fitTableHeight).
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    return table;
}

void setCellText(QTableWidget* table, int row, int column, const QString& text)
{
    // Table items draw their text as it is; nothing is taken for markup.
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(QString());
    table->setItem(row, column, item);
}

void setCellWidgets(QTableWidget* table,
                    int row,
                    int column,
                    const QList<QWidget*>& widgets,
                    Qt::Orientation orientation)
{
    auto* cell = new QWidget;
    QBoxLayout* layout = orientation == Qt::Horizontal
                             ? static_cast<QBoxLayout*>(new QHBoxLayout(cell))
                             : static_cast<QBoxLayout*>(new QVBoxLayout(cell));
    layout->setContentsMargins(theme::kSpaceXs, theme::kSpaceXs, theme::kSpaceXs, theme::kSpaceXs);
    layout->setSpacing(orientation == Qt::Horizontal ? theme::kSpaceS : theme::kSpaceXs);
    for (auto* widget : widgets) {
        layout->addWidget(
            widget, 0, orientation == Qt::Horizontal ? Qt::AlignVCenter : Qt::AlignLeft);
        // Styled now, so the width asked for includes the style's padding and weight.
        widget->ensurePolished();
        widget->setMinimumWidth(widget->sizeHint().width());
    }
    layout->addStretch(1);
    table->setCellWidget(row, column, cell);
}

namespace {

// What a cell of widgets needs: its children's styled sizes along its layout, with the
// layout's margins and spacing. Computed here because a cell's own hint can predate styling.
QSize cellSize(QWidget* cell)
{
    auto* layout = qobject_cast<QBoxLayout*>(cell->layout());
    if (!layout)
        return cell->sizeHint();
    const bool across = layout->direction() == QBoxLayout::LeftToRight;
    int along = 0;
    int thick = 0;
    int count = 0;
    for (int index = 0; index < layout->count(); ++index) {
        auto* widget = layout->itemAt(index)->widget();
        if (!widget)
            continue;
        widget->ensurePolished();
        const QSize size = widget->sizeHint().expandedTo(widget->minimumSize());
        along += across ? size.width() : size.height();
        thick = std::max(thick, across ? size.height() : size.width());
        ++count;
    }
    along += std::max(0, count - 1) * layout->spacing();
    const QMargins margins = layout->contentsMargins();
    const int width = (across ? along : thick) + margins.left() + margins.right();
    const int height = (across ? thick : along) + margins.top() + margins.bottom();
    return {width, height};
}

void fitNow(QTableWidget* table)
{
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    // Rows and columns grow to the widgets in their cells, which the item sizes leave out.
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (auto* cell = table->cellWidget(row, column)) {
                const QSize hint = cellSize(cell);
                table->setRowHeight(row, std::max(table->rowHeight(row), hint.height()));
                // A little slack for the cell padding the style sheet gives every cell.
                table->setColumnWidth(
                    column,
                    std::max(table->columnWidth(column), hint.width() + 2 * theme::kSpaceS));
            }
        }
    }
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    const int width = table->horizontalHeader()->length() + 2 * table->frameWidth();
    // As wide as its columns, so no empty band is left on the right; a scroll bar below when
    // the page is narrower.
    table->setMaximumWidth(width);
    if (width > table->width() && table->isVisible())
        height += table->horizontalScrollBar()->sizeHint().height();
    table->setFixedHeight(height);
}

} // namespace

void fitTableHeight(QTableWidget* table)
{
    fitNow(table);
    // Cell widgets take their final size once shown and styled: fit again then.
    QPointer<QTableWidget> guard(table);
    QTimer::singleShot(0, table, [guard] {
        if (guard)
            fitNow(guard);
    });
}

} // namespace qv::ui
