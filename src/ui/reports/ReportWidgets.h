#pragma once

#include "domain/DomainRule.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

class QTableWidget;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

// Pieces the report screens share. Every text from the club's data is shown literally.
namespace qv::ui::reportui {

[[nodiscard]] QString text(std::string_view utf8);
// The title case of a code, "Timer Based".
[[nodiscard]] QString title(std::string_view code);
// "1 Jun 2026, 19:05:00 NZST": year, short month, day, hour, minute, second, short zone.
[[nodiscard]] QString dateTime(domain::Instant at);
// The medium date style, "1 Jun 2026".
[[nodiscard]] QString mediumDate(domain::Instant at);
[[nodiscard]] QString money(std::int64_t amountMinor);
[[nodiscard]] QString duration(const std::optional<std::int64_t>& ms,
                               const QString& absent = QStringLiteral("Unavailable"));

// A section with a level-2 heading; its body is where the content goes.
[[nodiscard]] QWidget* section(const QString& title, QVBoxLayout*& body);
// A read-only table filled with rows of plain text, sized to show every row.
[[nodiscard]] QTableWidget*
table(const QString& name, const QStringList& headers, const QList<QStringList>& rows);
// A read-only tree whose top rows expand to details.
[[nodiscard]] QTreeWidget* tree(const QString& name, const QStringList& headers);
// Grows a tree to show every expanded row, so the page scrolls instead.
void fitTree(QTreeWidget* tree);

} // namespace qv::ui::reportui
