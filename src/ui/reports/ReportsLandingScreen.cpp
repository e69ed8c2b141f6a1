/*
 * Shows the event history as a filterable table with an attendance chart beneath it. A change to a
 * filter calls reload, which takes the filters from query and asks the facade for matching events;
 * show then fills the table, and loadChart asks for the attendance of the events listed. Answers
 * come back later on the GUI thread, so each request remembers the value of m_generation and its
 * answer is dropped once that counter has moved on.
 */
#include "reports/ReportsLandingScreen.h"

#include "domain/EnumText.h"
#include "events/EventTable.h"
#include "reports/ReportCharts.h"
#include "reports/ReportWidgets.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {
namespace {

using namespace reportui;

// Fills a combo box with All plus one entry for each enum value. An entry shows the title-cased
// name, while its data keeps the plain enum name that chosen reads back. An empty selected equals
// no value, so the box then stays on All at index 0.
template <typename E>
QComboBox* choice(const QString& label, std::optional<E> selected)
{
    auto* box = new QComboBox;
    box->setAccessibleName(label);
    box->addItem(QObject::tr("All"), QString());
    for (const auto value : domain::allEnumValues<E>()) {
        const auto name = domain::enumName(value);
        box->addItem(title(name), text(name));
        if (selected == value)
            box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

// All carries an empty string as its data, which becomes nullopt here and so sets no restriction
// on that field.
template <typename E>
std::optional<E> chosen(const QComboBox* box)
{
    const auto name = box->currentData().toString().toStdString();
    return name.empty() ? std::nullopt : domain::enumFromName<E>(name);
}

} // namespace

ReportsLandingScreen::ReportsLandingScreen(ReportsFacade& facade,
                                           const reports::HistoricalQuery& initial,
                                           QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_search(new QLineEdit)
    , m_status(choice<domain::EventStatus>(tr("Status"), initial.status))
    , m_mode(choice<domain::EventMode>(tr("Mode"), initial.mode))
    , m_format(choice<domain::EventFormat>(tr("Format"), initial.format))
    , m_state(new PlainLabel)
{
    setProperty("printRole", QStringLiteral("reports-page"));
    // The date range has no input on this page, so it is kept here and joins each query unchanged.
    m_dates.from = initial.from;
    m_dates.to = initial.to;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(new Heading(tr("Reports"), 1));
    auto* intro = new PlainLabel(tr("Browse durable Event history and open an Event report."));
    intro->setTextRole(TextRole::Muted);
    layout->addWidget(intro);

    QVBoxLayout* filters = nullptr;
    auto* filterBox = new QWidget;
    filterBox->setAccessibleName(tr("Report filters"));
    filters = new QVBoxLayout(filterBox);
    filters->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    m_search->setAccessibleName(tr("Search Events"));
    m_search->setText(text(initial.search.value_or(std::string())));
    form->addRow(tr("Search Events"), m_search);
    form->addRow(tr("Status"), m_status);
    form->addRow(tr("Mode"), m_mode);
    form->addRow(tr("Format"), m_format);
    filters->addLayout(form);
    layout->addWidget(filterBox);

    layout->addWidget(m_state);
    m_tableArea = new QVBoxLayout;
    layout->addLayout(m_tableArea);
    m_chartArea = new QVBoxLayout;
    layout->addLayout(m_chartArea);
    layout->addStretch(1);

    // Connected only after the fields hold their initial values, so filling them starts no
    // request; the single reload below makes the first one.
    connect(m_search, &QLineEdit::textChanged, this, &ReportsLandingScreen::reload);
    for (auto* box : {m_status, m_mode, m_format})
        connect(box, &QComboBox::currentIndexChanged, this, &ReportsLandingScreen::reload);
    reload();
}

// Starts from m_dates, where only the date range was set, then adds the current filters. A search
// of blanks alone counts as no search and leaves that field unset.
reports::HistoricalQuery ReportsLandingScreen::query() const
{
    reports::HistoricalQuery query = m_dates;
    const auto search = m_search->text().trimmed();
    if (!search.isEmpty())
        query.search = search.toStdString();
    query.status = chosen<domain::EventStatus>(m_status);
    query.mode = chosen<domain::EventMode>(m_mode);
    query.format = chosen<domain::EventFormat>(m_format);
    return query;
}

void ReportsLandingScreen::reload()
{
    // Each keystroke or choice takes a new number. Typing "ab" right after opening makes requests
    // 1, 2 and 3, and the answers to 1 and 2 are ignored if they arrive after request 3 was made.
    const int generation = ++m_generation;
    m_state->setTextRole(TextRole::Muted);
    m_state->setText(tr("Loading Events…"));
    m_state->show();
    // Read on the GUI thread and captured by value, because the work runs on the reader thread and
    // must not touch the widgets.
    const auto request = query();
    requestReport<reports::HistoricalEvents>(
        m_facade,
        this,
        [request](const reports::ReportingService& service) {
            return service.listHistoricalEvents(request);
        },
        [this, generation](Result<reports::HistoricalEvents> events) {
            // A newer filter has been chosen meanwhile: its answer is the one to show.
            if (generation == m_generation)
                show(events);
        });
}

void ReportsLandingScreen::show(const Result<reports::HistoricalEvents>& events)
{
    // A layout item does not own its widget, so the old table is deleted separately before its
    // item.
    while (auto* item = m_tableArea->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!events) {
        m_state->setTextRole(TextRole::Error);
        m_state->setText(events.error().message.empty() ? tr("Reports could not be loaded.")
                                                        : text(events.error().message));
        return;
    }
    if (events->rows.empty()) {
        m_state->setTextRole(TextRole::Muted);
        // The generation check has passed, so the filters read here are still the ones this answer
        // was made for.
        m_state->setText(query().anyFilter() ? tr("No Events match these filters.")
                                             : tr("No Events have been recorded yet."));
        return;
    }
    m_state->hide();
    const QStringList headers{
        tr("Event"), tr("Mode"), tr("Format"), tr("Status"), tr("Started"), tr("Report")};
    auto* list = createEventTable(tr("Historical Events"), headers);
    list->setRowCount(static_cast<int>(events->rows.size()));
    int row = 0;
    for (const auto& event : events->rows) {
        setCellText(list, row, 0, text(event.eventName));
        setCellText(list, row, 1, title(domain::enumName(event.mode)));
        setCellText(list, row, 2, title(domain::enumName(event.format)));
        setCellText(list, row, 3, title(domain::enumName(event.status)));
        // An event without a start time shows its creation date under Started.
        setCellText(list, row, 4, mediumDate(event.startedAt.value_or(event.createdAt)));
        auto* open = new QPushButton(tr("Open"));
        open->setProperty("printHidden", true);
        open->setAccessibleName(tr("Open %1 reports").arg(text(event.eventName)));
        // Encoding keeps the id a single path segment: an id of a/b becomes a%2Fb and adds no
        // extra slash.
        const auto path = QStringLiteral("/event/%1/reports")
                              .arg(QString::fromUtf8(QUrl::toPercentEncoding(text(event.eventId))));
        connect(open, &QPushButton::clicked, this, [this, path] { emit navigateRequested(path); });
        setCellWidgets(list, row, 5, {open});
        ++row;
    }
    fitTableHeight(list);
    m_tableArea->addWidget(list);
    loadChart(*events);
}

void ReportsLandingScreen::loadChart(const reports::HistoricalEvents& events)
{
    // The chart follows the list: the season's nights, oldest first, up to a year of them.
    std::vector<std::string> ids;
    // Drafts are left out, and the ids keep the order of the list until kSeasonEvents of them are
    // taken.
    for (const auto& event : events.rows) {
        if (event.status != domain::EventStatus::DRAFT && ids.size() < kSeasonEvents)
            ids.push_back(event.eventId);
    }
    // The number is read but not raised: the chart belongs to the list just shown, and the next
    // reload outdates both.
    const int generation = m_generation;
    requestReport<std::vector<reports::SeasonPoint>>(
        m_facade,
        this,
        [ids](const reports::ReportingService& service) {
            return service.getSeasonAttendance(ids);
        },
        [this, generation](Result<std::vector<reports::SeasonPoint>> points) {
            if (generation != m_generation)
                return;
            while (auto* item = m_chartArea->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            // On failure or with no points the previous chart is already gone and the area stays
            // empty.
            if (points && !points->empty())
                m_chartArea->addWidget(attendanceChart(*points));
        });
}

} // namespace qv::ui
