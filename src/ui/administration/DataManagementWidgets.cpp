/*
 * Supplies a toned notice, a read-only summary table and the formatting of dates, counts and
 * paths. The table is laid out once in its constructor, with labels in column 0 and empty items in
 * column 1. setSummary later writes into those items by row position, so its values must keep the
 * order of the labels and both must have eight entries.
 */
#include "administration/DataManagementWidgets.h"

#include "widgets/PlainLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::ui::data {

Notice::Notice(Tone tone, const QString& text, QWidget* parent)
    : QFrame(parent)
    , m_text(new PlainLabel(text))
{
    m_text->setWordWrap(true);
    m_text->setProperty("textRole", QStringLiteral("message"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceM, theme::kSpaceS, theme::kSpaceM, theme::kSpaceS);
    layout->addWidget(m_text, 1);
    setTone(tone);
}

void Notice::setText(const QString& text)
{
    m_text->setText(text);
}

// Style sheet rules that test a dynamic property are not evaluated again when the property
// changes, so the frame is unpolished and polished to pick up the new tone. The label is treated
// the same way because a rule can also reach it through its parent.
void Notice::setTone(Tone tone)
{
    setProperty("toastTone", theme::toneName(tone));
    style()->unpolish(this);
    style()->polish(this);
    m_text->style()->unpolish(m_text);
    m_text->style()->polish(m_text);
}

QString Notice::text() const
{
    return m_text->text();
}

SummaryTable::SummaryTable(QWidget* parent)
    : QFrame(parent)
    , m_table(new QTableWidget(8, 2))
{
    m_table->setObjectName(QStringLiteral("backupSummaryTable"));
    m_table->setAccessibleName(tr("Backup summary"));
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // With no selection, editing or focus, the table shows text only and is not a stop for the Tab
    // key.
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    const QStringList labels = {tr("Organisation"),
                                tr("Created"),
                                tr("Users"),
                                tr("Players"),
                                tr("Courts"),
                                tr("Events"),
                                tr("Games"),
                                tr("Payments")};
    for (int row = 0; row < labels.size(); ++row) {
        auto* label = new QTableWidgetItem(labels[row]);
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        m_table->setItem(row, 0, label);
        m_table->setItem(row, 1, new QTableWidgetItem);
    }
    m_table->resizeRowsToContents();
    // Fixes the height to exactly the rows plus the frame, as both scroll bars are off and a
    // shorter table would cut rows away. With a 1 pixel frame and eight rows of 24 pixels this is
    // 2 + 192 = 194.
    int height = 2 * m_table->frameWidth();
    for (int row = 0; row < m_table->rowCount(); ++row)
        height += m_table->rowHeight(row);
    m_table->setFixedHeight(height);
    m_table->setMaximumWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

void SummaryTable::setSummary(const DataSummary& summary, std::int64_t createdAt)
{
    // A backup without an organisation name shows a dash, so the row does not look unfilled.
    const QString values[] = {summary.organisationName
                                  ? QString::fromStdString(*summary.organisationName)
                                  : QStringLiteral("—"),
                              localDateTime(createdAt),
                              count(summary.users),
                              count(summary.players),
                              count(summary.courts),
                              count(summary.events),
                              count(summary.games),
                              count(summary.payments)};
    for (int row = 0; row < 8; ++row)
        m_table->item(row, 1)->setText(values[row]);
}

// Compares with the label as displayed, so the caller must pass the translated text. An unknown
// label gives an empty string.
QString SummaryTable::value(const QString& label) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (m_table->item(row, 0)->text() == label)
            return m_table->item(row, 1)->text();
    }
    return {};
}

QString localDateTime(std::int64_t instantMs)
{
    const QLocale locale = QLocale::system();
    // The date follows the system's short format while the time is fixed to 24 hours. The instant
    // is milliseconds since the epoch and is shown in local time.
    return locale.toString(QDateTime::fromMSecsSinceEpoch(instantMs),
                           locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm"));
}

QString count(std::int64_t value)
{
    return QLocale::system().toString(static_cast<qlonglong>(value));
}

QString pathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace qv::ui::data
