#pragma once

#include <QList>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace qv::ui {

// A read-only table whose cells hold plain text or widgets (buttons, choices); the accessible
// name labels it ("Event Players").
[[nodiscard]] QTableWidget* createEventTable(const QString& accessibleName,
                                             const QStringList& headers);
// Sets a cell's text, shown literally.
void setCellText(QTableWidget* table, int row, int column, const QString& text);
// Puts widgets side by side in a cell, or one below the other.
void setCellWidgets(QTableWidget* table,
                    int row,
                    int column,
                    const QList<QWidget*>& widgets,
                    Qt::Orientation orientation = Qt::Horizontal);
// Grows the table to show every row, so the page scrolls instead of the table.
void fitTableHeight(QTableWidget* table);

} // namespace qv::ui
