/*
 * Runs the report screen of one event: it requests reports through the facade, shows them with the
 * section builders, and saves or prints them. A tab goes from loadTab through a placeholder and a
 * request to fill or fail, and a generation number per tab lets answers to superseded requests be
 * dropped. Every reload fetches the summary, because the heading, the event mode and the print
 * buttons depend on it. Changing a games filter updates m_filters and loads the games again.
 * Finance saving uses the last report shown, while printing fetches a full report of its own.
 */
#include "reports/EventReportsScreen.h"

#include "domain/EnumText.h"
#include "events/EventTable.h"
#include "reports/EventReportTabs.h"
#include "reports/FinanceCsv.h"
#include "reports/ReportPrint.h"
#include "reports/ReportText.h"
#include "reports/ReportWidgets.h"
#include "runtime/matching/MatchingEmphasis.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

namespace qv::ui {
namespace {

using namespace reportui;

// The last finance download number of each day in this run, for when the preferences store
// does not hold it.
std::map<QString, int>& financeSequenceMemory()
{
    // Built on first use and kept until the program ends, so all report screens share the same
    // counters.
    static std::map<QString, int> memory;
    return memory;
}

const QString kFinanceSequenceKey = QStringLiteral("quorvel-finance-report-sequence:");

// takeAt only detaches an item, so the widget and the layout item both have to be deleted here.
// widget() is null for an item that is not a widget, and deleting null does nothing. Widgets
// inside a nested layout would not be reached.
void clear(QVBoxLayout* layout)
{
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QWidget* note(const QString& message, TextRole role)
{
    auto* label = new PlainLabel(message);
    label->setTextRole(role);
    label->setWordWrap(true);
    return label;
}

} // namespace

EventReportsScreen::EventReportsScreen(ReportsFacade& facade,
                                       std::string eventId,
                                       GameFilters filters,
                                       QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_eventId(std::move(eventId))
    , m_filters(std::move(filters))
    , m_heading(new Heading(tr("Event Reports"), 2))
    , m_line(new PlainLabel)
    , m_message(new PlainLabel(tr("Loading report…")))
    , m_print(new QPushButton(tr("Print report")))
    , m_pdf(new QPushButton(tr("Save as PDF")))
    , m_tabs(new QTabWidget)
{
    setProperty("printRole", QStringLiteral("event-report"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(m_heading);
    titles->addWidget(m_line);
    header->addLayout(titles, 1);
    header->addWidget(m_print, 0, Qt::AlignTop);
    header->addWidget(m_pdf, 0, Qt::AlignTop);
    layout->addLayout(header);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    m_line->hide();
    m_print->setEnabled(false);
    m_pdf->setEnabled(false);

    m_tabs->setAccessibleName(tr("Event reports"));
    // The names must follow the order of the tab indices, because names[tab] labels the page whose
    // layout is stored in m_bodies[tab].
    const QStringList names{
        tr("Summary"), tr("Games"), tr("Attendance"), tr("Finance"), tr("Players"), tr("Rankings")};
    for (int tab = 0; tab < TabCount; ++tab) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        auto* outer = new QVBoxLayout(page);
        // Only this inner layout is cleared and refilled. The stretch belongs to the outer layout,
        // so it survives a refill and keeps short content at the top.
        m_bodies[tab] = new QVBoxLayout;
        m_bodies[tab]->setSpacing(theme::kSpaceL);
        outer->addLayout(m_bodies[tab]);
        outer->addStretch(1);
        scroll->setWidget(page);
        m_tabs->addTab(scroll, names[tab]);
    }
    layout->addWidget(m_tabs, 1);
    // Connected after the pages are added, because QTabWidget also emits currentChanged when its
    // first page goes in, and that would start a load too early. A tab loads when it is first
    // selected after a reload; later visits reuse its content.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!m_loaded[tab])
            loadTab(tab);
    });
    connect(m_print, &QPushButton::clicked, this, [this] { print(false); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { print(true); });
    reload();
}

// Marks all tabs as not loaded but leaves m_hasData alone, so old content stays visible until it
// is replaced. The summary and the tab in view are requested now, the others when next selected.
// The check avoids requesting the summary twice.
void EventReportsScreen::reload()
{
    m_loaded.fill(false);
    loadSummary();
    if (m_tabs->currentIndex() != Summary)
        loadTab(m_tabs->currentIndex());
}

// The placeholder appears only in a tab that has not had content yet; a refresh keeps the existing
// report in view.
void EventReportsScreen::loading(int tab, const QString& message)
{
    if (!m_hasData[tab]) {
        clear(m_bodies[tab]);
        m_bodies[tab]->addWidget(note(message, TextRole::Muted));
    }
}

void EventReportsScreen::fill(int tab, QWidget* content)
{
    clear(m_bodies[tab]);
    m_bodies[tab]->addWidget(content);
    m_hasData[tab] = true;
}

// Without earlier content the message is all the tab shows. Otherwise it goes above the last good
// report, and the next fill() removes both.
void EventReportsScreen::fail(int tab, const QString& message)
{
    if (!m_hasData[tab]) {
        clear(m_bodies[tab]);
        m_bodies[tab]->addWidget(note(message, TextRole::Error));
        return;
    }
    m_bodies[tab]->insertWidget(0, note(message, TextRole::Error));
}

// Asks for three reports in one request, so the page is built in one go. Only the summary is
// essential: its failure fails the tab, while failed court usage leaves a note and failed fairness
// leaves its section out.
void EventReportsScreen::loadSummary()
{
    m_loaded[Summary] = true;
    const int generation = ++m_generation[Summary];
    loading(Summary, tr("Loading Court Usage…"));
    struct Loaded
    {
        Result<reports::EventSummary> summary;
        Result<reports::CourtUsage> usage;
        Result<reports::NightFairness> fairness;
    };
    const auto id = m_eventId;
    requestReport<std::shared_ptr<Loaded>>(
        m_facade,
        this,
        [id](const reports::ReportingService& s) -> Result<std::shared_ptr<Loaded>> {
            return std::make_shared<Loaded>(
                Loaded{s.getEventSummary(id), s.getCourtUsage(id), s.getFairness(id)});
        },
        [this, generation](Result<std::shared_ptr<Loaded>> answer) {
            // A newer request has been made since. Without this check a slow old answer could
            // overwrite a newer one.
            if (generation != m_generation[Summary])
                return;
            // Either the request as a whole or the summary query inside it can fail. The order of
            // the tests matters, because answer.value() may be read only once the request is known
            // to have succeeded.
            if (!answer || !answer.value()->summary) {
                const auto message =
                    !answer ? answer.error().message : answer.value()->summary.error().message;
                m_message->setTextRole(TextRole::Error);
                m_message->setText(message.empty() ? tr("Event Summary could not be loaded.")
                                                   : text(message));
                m_message->show();
                fail(Summary, tr("Event Summary could not be loaded."));
                return;
            }
            const auto& loaded = *answer.value();
            const auto& summary = *loaded.summary;
            m_eventName = summary.eventName;
            m_mode = summary.mode;
            m_heading->setText(tr("Event Reports — %1").arg(text(summary.eventName)));
            m_line->setText(QStringLiteral("%1 · %2 · %3")
                                .arg(title(domain::enumName(summary.mode)),
                                     title(domain::enumName(summary.format)),
                                     title(domain::enumName(summary.status))));
            m_line->show();
            m_message->hide();
            m_print->setEnabled(true);
            m_pdf->setEnabled(true);
            auto* content = new QWidget;
            auto* layout = new QVBoxLayout(content);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(theme::kSpaceL);
            layout->addWidget(summarySection(summary));
            if (loaded.usage)
                layout->addWidget(courtUsageSection(*loaded.usage));
            else
                layout->addWidget(note(tr("Court Usage could not be loaded."), TextRole::Error));
            // Fairness only means something for a night run with matching.
            if (loaded.fairness && (loaded.fairness->policy || loaded.fairness->available)) {
                // Copied because the answer is const here and withEmphasis writes into its
                // argument. The emphasis must be set before the section turns it into text.
                auto fairness = *loaded.fairness;
                withEmphasis(fairness);
                layout->addWidget(fairnessSection(fairness));
            }
            fill(Summary, content);
        });
}

// Marks the tab as loaded at the start and not on success, so returning to a tab whose request is
// still running does not send a second one. Summary and Games hand over to their own functions;
// the others send their request here.
void EventReportsScreen::loadTab(int tab)
{
    m_loaded[tab] = true;
    const auto id = m_eventId;
    // Summary and Games take a second number in their own functions. On a first visit to Games
    // this gives 1 and loadGames gives 2; only 2 is compared when the answer arrives, so the extra
    // step is harmless.
    const int generation = ++m_generation[tab];
    const auto current = [this, tab, generation] { return generation == m_generation[tab]; };
    const auto navigate = [this](const QString& path) { emit navigateRequested(path); };
    switch (tab) {
    case Summary:
        loadSummary();
        return;
    case Games:
        loadGames();
        return;
    case Attendance:
        loading(tab, tr("Loading Attendance…"));
        requestReport<reports::AttendanceReport>(
            m_facade,
            this,
            [id](const auto& s) {
                return s.getAttendanceReport({id, std::nullopt});
            },
            [this, current](Result<reports::AttendanceReport> report) {
                if (!current())
                    return;
                if (report)
                    fill(Attendance, attendanceSection(*report));
                else
                    fail(Attendance, tr("Attendance report could not be loaded."));
            });
        return;
    case Finance:
        loading(tab, tr("Loading Finance…"));
        requestReport<reports::FinanceReport>(
            m_facade,
            this,
            [id](const auto& s) { return s.getFinanceReport(id); },
            [this, current](Result<reports::FinanceReport> report) {
                if (!current())
                    return;
                if (report)
                    showFinance(*report);
                else
                    fail(Finance, tr("Finance report could not be loaded."));
            });
        return;
    case Players:
        loading(tab, tr("Loading Player Statistics…"));
        requestReport<reports::PlayerStatistics>(
            m_facade,
            this,
            [id](const auto& s) {
                return s.getPlayerStatistics({id, std::nullopt});
            },
            [this, current, navigate](Result<reports::PlayerStatistics> report) {
                if (!current())
                    return;
                if (report)
                    fill(Players, playersSection(*report, navigate));
                else
                    fail(Players, text(report.error().message));
            });
        return;
    case Rankings: {
        loading(tab, tr("Loading Rankings…"));
        using Both = std::pair<reports::IndividualRanking, reports::OrganisationRanking>;
        requestReport<Both>(
            m_facade,
            this,
            [id](const auto& s) -> Result<Both> {
                // Both rankings fill one page, so the first error fails the whole tab, and a
                // failed individual ranking means the organisation ranking is not queried.
                auto individual = s.getIndividualRanking(id);
                if (!individual)
                    return individual.error();
                auto organisations = s.getOrganisationRanking(id);
                if (!organisations)
                    return organisations.error();
                return Both{std::move(*individual), std::move(*organisations)};
            },
            [this, current](Result<Both> both) {
                if (!current())
                    return;
                if (both)
                    fill(Rankings, rankingsSection(both->first, both->second));
                else
                    fail(Rankings, tr("Rankings could not be loaded."));
            });
        return;
    }
    default:
        return;
    }
}

// Reached from loadTab and from a filter change. The query starts as the whole event and takes
// over the four filters. The request holds it by value, so a later filter change cannot alter a
// request already sent.
void EventReportsScreen::loadGames()
{
    const int generation = ++m_generation[Games];
    loading(Games, tr("Loading Games…"));
    auto query = reports::GameQuery::all(m_eventId);
    query.playerId = m_filters.playerId;
    query.courtId = m_filters.courtId;
    query.status = m_filters.status;
    query.resultPresence = m_filters.resultPresence;
    using Both = std::pair<reports::GameHistory, reports::GameHistory>;
    requestReport<Both>(
        m_facade,
        this,
        [query](const reports::ReportingService& s) -> Result<Both> {
            // The unfiltered history gives the filter choices and the game numbers.
            auto all = s.getGameHistory(reports::GameQuery::all(query.eventId));
            if (!all)
                return all.error();
            auto shown = s.getGameHistory(query);
            if (!shown)
                return shown.error();
            // The filtered history comes first, as in the parameters of showGames. Both have the
            // same type, so the compiler would not notice a swap.
            return Both{std::move(*shown), std::move(*all)};
        },
        [this, generation](Result<Both> both) {
            if (generation != m_generation[Games])
                return;
            if (both)
                showGames(both->first, both->second);
            else
                fail(Games, tr("Game History could not be loaded."));
        });
}

// Builds the filter row from the full history and the table from the filtered one. Game numbers
// also come from the full history, so the third start of the night stays number 3 even when it is
// the only row shown. Each answer rebuilds the combo boxes and sets them from m_filters.
void EventReportsScreen::showGames(const reports::GameHistory& shown,
                                   const reports::GameHistory& all)
{
    QVBoxLayout* body = nullptr;
    auto* box = section(tr("Game History"), body);

    // Every player and court appearing in the night, sorted by name.
    std::map<std::pair<std::string, std::string>, bool> players;
    // The name comes first in the key to sort the choices, and the id keeps two entries with the
    // same name apart. The bool is not read.
    std::map<std::pair<std::string, std::string>, bool> courts;
    std::set<domain::Instant> startSet;
    for (const auto& row : all.rows) {
        for (const auto* team : {&row.team1, &row.team2})
            for (const auto& p : *team)
                players[{p.playerName, p.playerId}] = true;
        courts[{row.courtName, row.courtId}] = true;
        if (row.startedAt)
            startSet.insert(*row.startedAt);
    }
    const std::vector<domain::Instant> starts(startSet.begin(), startSet.end());

    auto* filters = new QWidget;
    filters->setProperty("printHidden", true);
    auto* form = new QHBoxLayout(filters);
    form->setContentsMargins(0, 0, 0, 0);
    const auto addChoice = [&](const QString& label, QComboBox* combo) {
        combo->setAccessibleName(label);
        auto* caption = new PlainLabel(label);
        form->addWidget(caption);
        form->addWidget(combo);
    };
    auto* player = new QComboBox;
    player->addItem(tr("All players"), QString());
    for (const auto& [key, _] : players)
        player->addItem(text(key.first), text(key.second));
    auto* court = new QComboBox;
    court->addItem(tr("All courts"), QString());
    for (const auto& [key, _] : courts)
        court->addItem(text(key.first), text(key.second));
    // An id that is not among the choices, such as a player without games in this event, gets an
    // entry of its own that carries the id. Otherwise the box would stay on its "All" entry, and
    // the next change to another filter would drop this one, because apply reads all four boxes.
    const auto select =
        [](QComboBox* combo, const std::optional<std::string>& id, const QString& unknown) {
            if (!id)
                return;
            const int index = combo->findData(text(*id));
            if (index < 0) {
                combo->addItem(unknown, text(*id));
                combo->setCurrentIndex(combo->count() - 1);
            } else {
                combo->setCurrentIndex(index);
            }
        };
    select(player, m_filters.playerId, tr("Unknown player"));
    select(court, m_filters.courtId, tr("Unknown court"));
    auto* status = new QComboBox;
    status->addItem(tr("All"), QString());
    for (const auto value : domain::allEnumValues<domain::GameStatus>())
        status->addItem(title(domain::enumName(value)), text(domain::enumName(value)));
    if (m_filters.status)
        status->setCurrentIndex(status->findData(text(domain::enumName(*m_filters.status))));
    auto* result = new QComboBox;
    result->addItem(tr("All"), QString());
    // These strings must equal the ResultPresence enum names, because findData below searches for
    // enumName and apply converts the data back with enumFromName.
    result->addItem(tr("With result"), QStringLiteral("WITH_RESULT"));
    result->addItem(tr("Without result"), QStringLiteral("WITHOUT_RESULT"));
    if (m_filters.resultPresence)
        result->setCurrentIndex(
            result->findData(text(domain::enumName(*m_filters.resultPresence))));
    addChoice(tr("Player"), player);
    addChoice(tr("Court"), court);
    addChoice(tr("Game status"), status);
    addChoice(tr("Result"), result);
    form->addStretch(1);
    body->addWidget(filters);
    // Reads all four boxes, whichever one changed, and stores the values before loadGames builds
    // its query from them. Empty data means no filter.
    const auto apply = [this, player, court, status, result] {
        const auto value = [](QComboBox* combo) -> std::optional<std::string> {
            const auto chosen = combo->currentData().toString();
            return chosen.isEmpty() ? std::nullopt : std::optional(chosen.toStdString());
        };
        m_filters.playerId = value(player);
        m_filters.courtId = value(court);
        const auto s = value(status);
        m_filters.status = s ? domain::enumFromName<domain::GameStatus>(*s) : std::nullopt;
        const auto r = value(result);
        m_filters.resultPresence =
            r ? domain::enumFromName<reports::ResultPresence>(*r) : std::nullopt;
        loadGames();
    };
    // Connected only after the initial selections are set. Otherwise setting them would call
    // apply, and a rebuild with an active filter would start another load.
    for (auto* combo : {player, court, status, result})
        connect(combo, &QComboBox::currentIndexChanged, this, apply);

    if (shown.rows.empty()) {
        body->addWidget(note(tr("No Games match these filters."), TextRole::Muted));
    } else {
        QList<QStringList> rows;
        const bool timed = m_mode == domain::EventMode::TIMER_BASED;
        for (const auto& g : shown.rows) {
            QString label = tr("Unstarted game");
            if (g.startedAt) {
                // Position among the distinct start times, counted from 1. With starts at 19:00,
                // 19:00 and 19:20 there are two entries, so the first two games both get 1 and the
                // third gets 2.
                const auto k = 1
                               + (std::lower_bound(starts.begin(), starts.end(), *g.startedAt)
                                  - starts.begin());
                label = (timed ? tr("Round %1") : tr("Game %1")).arg(k);
            }
            label += QStringLiteral(" · ") + dateTime(g.startedAt.value_or(g.createdAt));
            QStringList team1;
            QStringList team2;
            for (const auto& p : g.team1)
                team1 << text(p.playerName);
            for (const auto& p : g.team2)
                team2 << text(p.playerName);
            rows << QStringList{label,
                                text(g.courtName),
                                team1.join(QStringLiteral(" & ")) + tr(" vs ")
                                    + team2.join(QStringLiteral(" & ")),
                                title(domain::enumName(g.status)),
                                text(reports::formatResult(g.result))};
        }
        body->addWidget(table(tr("Game History"),
                              {tr("Game"), tr("Court"), tr("Players"), tr("Status"), tr("Result")},
                              rows));
    }
    fill(Games, box);
}

// Keeps the report so that saveFinance writes the figures on screen without a new query.
// m_saveFinance is pointed at the new button before fill() deletes the old content with the old
// button in it.
void EventReportsScreen::showFinance(const reports::FinanceReport& report)
{
    m_finance = report;
    QVBoxLayout* body = nullptr;
    auto* box = section(tr("Finance"), body);
    // A reload can rebuild this page during a save, so the new button takes its text and state
    // from m_saving.
    m_saveFinance = new QPushButton(m_saving ? tr("Saving…") : tr("Save report"));
    m_saveFinance->setProperty("printHidden", true);
    m_saveFinance->setEnabled(!m_saving);
    connect(m_saveFinance, &QPushButton::clicked, this, &EventReportsScreen::saveFinance);
    auto* row = new QHBoxLayout;
    row->addWidget(m_saveFinance);
    row->addStretch(1);
    body->addLayout(row);
    const auto& t = report.totals;
    auto* figures = new QFormLayout;
    figures->addRow(tr("Expected"), new PlainLabel(money(t.expectedMinor)));
    figures->addRow(tr("Collected"), new PlainLabel(money(t.collectedMinor)));
    figures->addRow(tr("Outstanding"), new PlainLabel(money(t.outstandingMinor)));
    figures->addRow(tr("Paid"), new PlainLabel(QString::number(t.paidCount)));
    figures->addRow(tr("Unpaid"), new PlainLabel(QString::number(t.unpaidCount)));
    figures->addRow(tr("Unrecorded"), new PlainLabel(QString::number(t.unrecordedCount)));
    body->addLayout(figures);
    if (report.rows.empty()) {
        body->addWidget(note(tr("No Player payment records are available."), TextRole::Muted));
    } else {
        QList<QStringList> rows;
        for (const auto& f : report.rows)
            rows << QStringList{text(f.playerName),
                                title(domain::enumName(f.status)),
                                f.expectedMinor ? money(*f.expectedMinor) : tr("Not recorded"),
                                f.paidMinor ? money(*f.paidMinor) : QStringLiteral("—")};
        body->addWidget(
            table(tr("Finance"), {tr("Player"), tr("Status"), tr("Expected"), tr("Paid")}, rows));
    }
    fill(Finance, box);
}

void EventReportsScreen::saveFinance()
{
    if (!m_finance || m_saving)
        return;
    const auto date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const auto key = (kFinanceSequenceKey + date).toStdString();
    int last = 0;
    bool fromStore = false;
    // The stored number counts only if it parses as zero or more; otherwise the number remembered
    // in this run is used, and failing that 0. A stored "4" gives a file name ending in -5.csv,
    // and a day without a number begins with -1.csv.
    if (const auto stored = m_facade.preference(key)) {
        bool ok = false;
        const int value = QString::fromStdString(*stored).toInt(&ok);
        if (ok && value >= 0) {
            last = value;
            fromStore = true;
        }
    }
    if (!fromStore) {
        const auto found = financeSequenceMemory().find(date);
        last = found == financeSequenceMemory().end() ? 0 : found->second;
    }
    const int n = last + 1;
    const auto fileName = QStringLiteral("report-%1-%2.csv").arg(date).arg(n);
    m_saving = true;
    m_saveFinance->setText(tr("Saving…"));
    m_saveFinance->setEnabled(false);
    m_facade.saveFile(this,
                      fileName.toStdString(),
                      reports::financeCsv(*m_finance),
                      [this, key, date, n](Result<std::string> saved) {
                          // Cleared before the error return, so that a failed save also unlocks
                          // the button. That button may be newer than the one clicked.
                          m_saving = false;
                          if (m_saveFinance) {
                              m_saveFinance->setText(tr("Save report"));
                              m_saveFinance->setEnabled(true);
                          }
                          m_message->show();
                          if (!saved) {
                              m_message->setTextRole(TextRole::Error);
                              m_message->setText(text(saved.error().message));
                              return;
                          }
                          // Recorded only after a successful save, so a failed attempt does not
                          // use up its number. Memory gets it too and takes over when no usable
                          // value can be read from the preferences.
                          m_facade.setPreference(key, std::to_string(n));
                          financeSequenceMemory()[date] = n;
                          m_message->setTextRole(TextRole::Success);
                          m_message->setText(tr("%1 downloaded.").arg(text(*saved)));
                      });
}

// Without a policy the emphasis stays as loaded. The summary tab and the printed report both pass
// through here, so they take the emphasis from the same preference.
void EventReportsScreen::withEmphasis(reports::NightFairness& fairness) const
{
    // A club night's emphasis is this computer's choice, kept beside its other preferences.
    if (fairness.policy)
        fairness.emphasis = runtime::MatchingEmphasis::fromStored(
            m_facade.preference(runtime::MatchingEmphasis::eventKey(m_eventId)));
}

// Loads the full report afresh, so the output does not depend on which tabs have been opened. Both
// buttons are off until the answer arrives and come back on success and failure alike.
void EventReportsScreen::print(bool toPdf)
{
    m_print->setEnabled(false);
    m_pdf->setEnabled(false);
    const auto id = m_eventId;
    requestReport<std::shared_ptr<FullEventReport>>(
        m_facade,
        this,
        [id](const reports::ReportingService& s) -> Result<std::shared_ptr<FullEventReport>> {
            auto report = loadFullEventReport(s, id);
            if (!report)
                return report.error();
            return std::make_shared<FullEventReport>(std::move(*report));
        },
        [this, toPdf](Result<std::shared_ptr<FullEventReport>> report) {
            m_print->setEnabled(true);
            m_pdf->setEnabled(true);
            if (!report) {
                m_message->setTextRole(TextRole::Error);
                m_message->setText(text(report.error().message));
                m_message->show();
                return;
            }
            // Writes into the object the document is built from, so it has to come before
            // eventReportDocument.
            if ((*report)->fairness)
                withEmphasis(*(*report)->fairness);
            // The document is deleted when this callback returns, so the preview and the PDF
            // conversion must be finished with it by then and must not keep the pointer.
            std::unique_ptr<QTextDocument> document(eventReportDocument(**report));
            if (!toPdf) {
                showPrintPreview(this, document.get());
                return;
            }
            const auto bytes = pdfBytes(document.get());
            const auto name = QStringLiteral("quorvel-event-report-%1.pdf")
                                  .arg(text((*report)->summary.eventName));
            m_facade.saveFile(
                this, name.toStdString(), bytes.toStdString(), [this](Result<std::string> saved) {
                    m_message->show();
                    m_message->setTextRole(saved ? TextRole::Success : TextRole::Error);
                    m_message->setText(saved
                                           ? tr("%1 saved to the exports folder.").arg(text(*saved))
                                           : text(saved.error().message));
                });
        });
}

} // namespace qv::ui
