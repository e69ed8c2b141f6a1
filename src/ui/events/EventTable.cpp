#include "events/EventTable.h"

#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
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

void setCellWidgets(QTableWidget* table, int row, int column, const QList<QWidget*>& widgets)
{
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(theme::kSpaceXs, theme::kSpaceXs, theme::kSpaceXs, theme::kSpaceXs);
    layout->setSpacing(theme::kSpaceS);
    for (auto* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    table->setCellWidget(row, column, cell);
}

void fitTableHeight(QTableWidget* table)
{
    table->resizeRowsToContents();
    table->resizeColumnsToContents();
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    table->setFixedHeight(height);
}

} // namespace qv::ui
