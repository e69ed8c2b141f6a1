#include "events/EventTable.h"

#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTableWidget>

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
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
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

void setCellWidgets(QTableWidget* table, int row, int column, const QList<QWidget*>& widgets, Qt::Orientation orientation)
{
    auto* cell = new QWidget;
    QBoxLayout* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(cell))
                                                       : static_cast<QBoxLayout*>(new QVBoxLayout(cell));
    layout->setContentsMargins(theme::kSpaceXs, theme::kSpaceXs, theme::kSpaceXs, theme::kSpaceXs);
    layout->setSpacing(orientation == Qt::Horizontal ? theme::kSpaceS : theme::kSpaceXs);
    for (auto* widget : widgets)
        layout->addWidget(widget, 0, orientation == Qt::Horizontal ? Qt::AlignVCenter : Qt::AlignLeft);
    layout->addStretch(1);
    table->setCellWidget(row, column, cell);
}

void fitTableHeight(QTableWidget* table)
{
    table->resizeRowsToContents();
    table->resizeColumnsToContents();
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    if (table->horizontalScrollBar()->isVisible() || table->horizontalHeader()->length() > table->viewport()->width())
        height += table->horizontalScrollBar()->sizeHint().height();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    table->setFixedHeight(height);
    // As wide as its columns, so no empty band is left on the right.
    table->setMaximumWidth(table->horizontalHeader()->length() + 2 * table->frameWidth());
}

} // namespace qv::ui
