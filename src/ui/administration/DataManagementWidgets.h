#pragma once

#include "administration/DataManagementFacade.h"
#include "widgets/Theme.h"

#include <QFrame>
#include <QString>

#include <cstdint>

class QTableWidget;

namespace qv::ui {

class PlainLabel;

// Pieces the Data Management tabs share.
namespace data {

// A notice in a tone (warning, error, information), text shown literally.
class Notice final : public QFrame
{
    Q_OBJECT

public:
    Notice(Tone tone, const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setTone(Tone tone);
    [[nodiscard]] QString text() const;

private:
    PlainLabel* m_text;
};

// The two-column table of what a backup holds: "Organisation", "Created", "Users", "Players",
// "Courts", "Events", "Games", "Payments".
class SummaryTable final : public QFrame
{
    Q_OBJECT

public:
    explicit SummaryTable(QWidget* parent = nullptr);
    void setSummary(const DataSummary& summary, std::int64_t createdAt);
    // The value shown beside a row label, for tests.
    [[nodiscard]] QString value(const QString& label) const;

private:
    QTableWidget* m_table;
};

// "19/12/2026 19:30" in the computer's locale.
[[nodiscard]] QString localDateTime(std::int64_t instantMs);
// "12,345" in the computer's locale.
[[nodiscard]] QString count(std::int64_t value);
[[nodiscard]] QString pathText(const std::filesystem::path& path);

} // namespace data
} // namespace qv::ui
