/*
 * Turns report data into display strings and into plain Qt widgets for sections, tables and trees.
 * Tables and trees take a height that fits their rows, so scrolling is left to the page around
 * them. Sections and trees are made without a parent, so the caller must place them in a layout or
 * delete them.
 */
#include "reports/ReportWidgets.h"

#include "events/EventTable.h"
#include "reports/ReportText.h"
#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv::ui::reportui {

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString title(std::string_view code)
{
    return text(reports::titleCase(code));
}

QString dateTime(domain::Instant at)
{
    return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(at),
                                      QStringLiteral("d MMM yyyy, HH:mm:ss t"));
}

QString mediumDate(domain::Instant at)
{
    return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(at).date(),
                                      QStringLiteral("d MMM yyyy"));
}

QString money(std::int64_t amountMinor)
{
    return text(reports::formatMoney(amountMinor));
}

// Only a missing value gives the absent text; a present 0 is still formatted as a duration.
QString duration(const std::optional<std::int64_t>& ms, const QString& absent)
{
    return ms ? text(reports::formatDuration(*ms)) : absent;
}

// The caller gets the body layout through the reference and appends below the heading already in
// it; the returned box owns that layout.
QWidget* section(const QString& heading, QVBoxLayout*& body)
{
    auto* box = new QWidget;
    box->setAccessibleName(heading);
    body = new QVBoxLayout(box);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(theme::kSpaceS);
    body->addWidget(new Heading(heading, 2));
    return box;
}

// Cells beyond the last header are dropped, and a row shorter than the headers leaves its
// remaining cells unset.
QTableWidget* table(const QString& name, const QStringList& headers, const QList<QStringList>& rows)
{
    auto* widget = createEventTable(name, headers);
    widget->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < headers.size(); ++c)
            setCellText(widget, r, c, rows[r][c]);
    fitTableHeight(widget);
    return widget;
}

QTreeWidget* tree(const QString& name, const QStringList& headers)
{
    auto* widget = new QTreeWidget;
    widget->setAccessibleName(name);
    widget->setHeaderLabels(headers);
    widget->setColumnCount(static_cast<int>(headers.size()));
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->setSelectionMode(QAbstractItemView::NoSelection);
    widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget->setAlternatingRowColors(true);
    widget->setWordWrap(false);
    widget->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Opening or closing a row changes the height needed. Adding rows fires neither signal, so
    // callers run fitTree themselves once the tree is filled.
    QObject::connect(widget, &QTreeWidget::itemExpanded, widget, [widget] { fitTree(widget); });
    QObject::connect(widget, &QTreeWidget::itemCollapsed, widget, [widget] { fitTree(widget); });
    return widget;
}

void fitTree(QTreeWidget* widget)
{
    for (int c = 0; c < widget->columnCount(); ++c)
        widget->resizeColumnToContents(c);
    int height = widget->header()->sizeHint().height() + 2 * widget->frameWidth();
    for (QTreeWidgetItemIterator it(widget); *it; ++it) {
        // The iterator also visits rows under closed parents. Every ancestor must be open, since
        // an open parent inside a closed grandparent is still hidden.
        bool shown = true;
        for (auto* parent = (*it)->parent(); parent; parent = parent->parent())
            shown = shown && parent->isExpanded();
        // A row that has no visible rectangle yet reports height 0, so font height plus spacing
        // stands in for it.
        if (shown)
            height += widget->visualItemRect(*it).height() > 0
                          ? widget->visualItemRect(*it).height()
                          : widget->fontMetrics().height() + theme::kSpaceS;
    }
    widget->setFixedHeight(height + theme::kSpaceXs);
}

} // namespace qv::ui::reportui
