/*
 * Turns report records into documents that can be previewed, printed or saved as PDF.
 * loadFullEventReport() gathers the parts of an event's report or returns an error;
 * eventReportDocument() and playerHistoryDocument() write records as HTML and pass it to
 * document(), which returns a QTextDocument the caller must delete. showPrintPreview() and
 * pdfBytes() then paint such a document without taking it over. Text must be escaped exactly once
 * on its way into the HTML: heading() and paragraph() do it themselves, while htmlTable() expects
 * cells that are already escaped.
 */
#include "reports/ReportPrint.h"

#include "domain/EnumText.h"
#include "reports/EventReportTabs.h"
#include "reports/ReportCharts.h"
#include "reports/ReportText.h"
#include "reports/ReportWidgets.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

namespace qv::ui {
namespace {

using namespace reportui;

// Names may contain characters that HTML gives a meaning: without this, "A<B" would be read as the
// start of a tag instead of being printed.
QString esc(const QString& value)
{
    return value.toHtmlEscaped();
}

QString esc(std::string_view value)
{
    return text(value).toHtmlEscaped();
}

// Yields only digits and perhaps a minus sign, which is why callers put the result into table
// cells without esc().
QString num(std::int64_t value)
{
    return QString::number(value);
}

// A table with a header row that Qt repeats on every page the table runs over.
QString htmlTable(const QStringList& headers, const QList<QStringList>& rows)
{
    QString html =
        QStringLiteral("<table width='100%' cellspacing='0' cellpadding='3' border='1' "
                       "style='border-collapse:collapse; border-color:#000;'><thead><tr>");
    // Headers are escaped here, unlike the cells below, so callers pass them as plain text.
    for (const auto& header : headers)
        html += QStringLiteral("<th align='left'>%1</th>").arg(esc(header));
    html += QStringLiteral("</tr></thead>");
    for (const auto& row : rows) {
        html += QStringLiteral("<tr>");
        for (const auto& cell : row)
            html += QStringLiteral("<td>%1</td>").arg(cell); // cells are escaped by the caller
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Takes plain text. A title escaped beforehand would be escaped twice and show "&amp;" on the
// page.
QString heading(const QString& title)
{
    return QStringLiteral("<h2>%1</h2>").arg(esc(title));
}

// Escapes the whole line, so it cannot carry markup such as a line break or an image; those are
// added to the HTML directly.
QString paragraph(const QString& line)
{
    return QStringLiteral("<p>%1</p>").arg(esc(line));
}

// Joins names as in "Ana & Ben". The result is not escaped, and the ampersand needs it too, so the
// caller escapes the finished line.
QString team(const std::vector<reports::NamedPlayer>& players)
{
    QStringList names;
    for (const auto& p : players)
        names << text(p.playerName);
    return names.join(QStringLiteral(" & "));
}

QString style()
{
    // Sizes come from the document's default font: headings scale with it on every device.
    return QStringLiteral("<style>body{color:#000;background:#fff;}"
                          "h2{margin-top:12px;} th{background:#e6e6e6;}</style>");
}

// The document has no parent, so the caller owns it. The default font is set before the HTML is
// read, since the headings take their size from it.
QTextDocument* document(const QString& body)
{
    auto* doc = new QTextDocument;
    QFont font = doc->defaultFont();
    font.setPointSizeF(9);
    doc->setDefaultFont(font);
    doc->setHtml(QStringLiteral("<html><head>") + style() + QStringLiteral("</head><body>") + body
                 + QStringLiteral("</body></html>"));
    return doc;
}

QString gameLabel(const reports::GameHistoryRow& row,
                  const std::vector<domain::Instant>& starts,
                  bool timed)
{
    // A game that never started has no place among the start times and so gets no number.
    if (!row.startedAt)
        return QObject::tr("Unstarted game");
    // The number is the position of the game's start among the distinct starts, counted from 1.
    // With starts at 19:00, 19:20 and 19:40, a game begun at 19:20 finds index 1 and becomes
    // number 2, and games begun at the same instant on other courts share it. The starts must be
    // sorted and contain this one.
    const auto k =
        1 + (std::lower_bound(starts.begin(), starts.end(), *row.startedAt) - starts.begin());
    return (timed ? QObject::tr("Round %1") : QObject::tr("Game %1")).arg(k) + QStringLiteral(" · ")
           + dateTime(*row.startedAt);
}

} // namespace

// Returns either a complete report or an error, never a report with parts missing because a query
// failed.
Result<FullEventReport> loadFullEventReport(const reports::ReportingService& service,
                                            const std::string& eventId)
{
    FullEventReport report;
    auto summary = service.getEventSummary(eventId);
    // The summary comes first, and its failure ends the load before the other queries are made.
    if (!summary)
        return summary.error();
    report.summary = std::move(*summary);
    auto usage = service.getCourtUsage(eventId);
    auto games = service.getGameHistory(reports::GameQuery::all(eventId));
    auto attendance = service.getAttendanceReport({eventId, std::nullopt});
    auto finance = service.getFinanceReport(eventId);
    auto statistics = service.getPlayerStatistics({eventId, std::nullopt});
    auto individual = service.getIndividualRanking(eventId);
    auto organisations = service.getOrganisationRanking(eventId);
    auto fairness = service.getFairness(eventId);
    // All the remaining queries have run by now. The list holds a null for each success, and the
    // first error in this order is the one returned: if games and finance both failed, the caller
    // sees the error for games.
    for (const Error* error : {usage ? nullptr : &usage.error(),
                               games ? nullptr : &games.error(),
                               attendance ? nullptr : &attendance.error(),
                               finance ? nullptr : &finance.error(),
                               statistics ? nullptr : &statistics.error(),
                               individual ? nullptr : &individual.error(),
                               organisations ? nullptr : &organisations.error(),
                               fairness ? nullptr : &fairness.error()})
        if (error)
            return *error;
    // Each result is known to hold a value from here on, so it can be dereferenced, and moving
    // spares a copy of the rows.
    report.courtUsage = std::move(*usage);
    report.games = std::move(*games);
    report.attendance = std::move(*attendance);
    report.finance = std::move(*finance);
    report.statistics = std::move(*statistics);
    report.individual = std::move(*individual);
    report.organisations = std::move(*organisations);
    // Fairness with neither a policy nor figures has nothing to print. The optional then stays
    // empty, and the document leaves out the whole section.
    if (fairness->policy || fairness->available)
        report.fairness = std::move(*fairness);
    return report;
}

// Writes the sections one after another into a single HTML string. Apart from fairness, a section
// keeps its heading even when it has no rows, and a sentence replaces the table, so a reader can
// tell an empty section from a forgotten one.
QTextDocument* eventReportDocument(const FullEventReport& r)
{
    const auto& s = r.summary;
    QString html = QStringLiteral("<h1>%1</h1>")
                       .arg(esc(QObject::tr("Event Reports — %1").arg(text(s.eventName))));
    html += paragraph(QStringLiteral("%1 · %2 · %3")
                          .arg(title(domain::enumName(s.mode)),
                               title(domain::enumName(s.format)),
                               title(domain::enumName(s.status))));

    html += heading(QObject::tr("Summary"));
    html += htmlTable({QObject::tr("Participants"),
                       QObject::tr("Games"),
                       QObject::tr("Finished"),
                       QObject::tr("Cancelled"),
                       QObject::tr("Courts used"),
                       QObject::tr("Collected"),
                       QObject::tr("Outstanding"),
                       QObject::tr("Duration")},
                      {{num(s.participantCount),
                        num(s.gamesCreated),
                        num(s.gamesFinished),
                        num(s.gamesCancelled),
                        num(s.courtsUsed),
                        esc(money(s.finance.collectedMinor)),
                        esc(money(s.finance.outstandingMinor)),
                        esc(duration(s.durationMs, QObject::tr("Not recorded")))}});

    html += heading(QObject::tr("Court Usage"));
    QList<QStringList> usage;
    // The note for a disabled court is joined to the name before escaping, so the whole cell is
    // escaped once.
    for (const auto& c : r.courtUsage.rows)
        usage << QStringList{
            esc(text(c.courtName) + (c.enabled ? QString() : QObject::tr(" (Disabled)"))),
            num(c.games),
            num(c.finishedGames),
            num(c.cancelledGames),
            num(c.playerAppearances),
            esc(duration(c.utilizationMs))};
    html += usage.isEmpty() ? paragraph(QObject::tr("No Courts are assigned to this Event."))
                            : htmlTable({QObject::tr("Court"),
                                         QObject::tr("Games"),
                                         QObject::tr("Finished"),
                                         QObject::tr("Cancelled"),
                                         QObject::tr("Appearances"),
                                         QObject::tr("Utilization")},
                                        usage);

    if (r.fairness) {
        const auto& f = *r.fairness;
        html += heading(QObject::tr("Fairness"));
        html += paragraph(QObject::tr("Matching emphasis: %1").arg(emphasisText(f)));
        // A policy without figures still gets the emphasis line above, but no comparison table.
        if (f.available) {
            // Escapes all three cells, so the rows below can pass plain text and still meet what
            // htmlTable() expects.
            const auto row = [](const QString& name, const QString& a, const QString& b) {
                return QStringList{esc(name), esc(a), esc(b)};
            };
            const auto& m = f.matching;
            const auto& d = f.randomDraw;
            html += htmlTable(
                {QObject::tr("Figure"), QObject::tr("This night"), QObject::tr("Random draw")},
                {row(QObject::tr("Games"), num(m.games), num(d.games)),
                 row(QObject::tr("Sit-out spread (players present all night)"),
                     num(m.sitOutSpread),
                     num(d.sitOutSpread)),
                 row(QObject::tr("Back-to-back sit-outs"),
                     num(m.backToBackSitOuts),
                     num(d.backToBackSitOuts)),
                 row(QObject::tr("Repeat partner pairs"),
                     num(m.repeatPartnerPairs),
                     num(d.repeatPartnerPairs)),
                 row(QObject::tr("Repeat opponent pairs"),
                     num(m.repeatOpponentPairs),
                     num(d.repeatOpponentPairs)),
                 row(QObject::tr("Mean team skill difference"),
                     QString::number(m.meanTeamSkillDifference, 'f', 2),
                     QString::number(d.meanTeamSkillDifference, 'f', 2))});
        }
    }

    html += heading(QObject::tr("Game History"));
    // The set sorts the start times and drops repeats, which is what gameLabel() relies on. Two
    // courts starting together add one entry, so the next start is number 2 and not 3. The starts
    // come from r.games alone, so a filtered list would shift the numbers; loadFullEventReport()
    // asks for all the games.
    std::set<domain::Instant> startSet;
    for (const auto& g : r.games.rows)
        if (g.startedAt)
            startSet.insert(*g.startedAt);
    // Copied into a vector because gameLabel() subtracts iterators to get a position, which the
    // iterators of a set do not allow.
    const std::vector<domain::Instant> starts(startSet.begin(), startSet.end());
    QList<QStringList> games;
    // The event's mode only chooses the word: a timer based event numbers its games as rounds, any
    // other as games. The count is made the same way for both.
    for (const auto& g : r.games.rows)
        games << QStringList{esc(gameLabel(g, starts, s.mode == domain::EventMode::TIMER_BASED)),
                             esc(g.courtName),
                             esc(team(g.team1) + QObject::tr(" vs ") + team(g.team2)),
                             esc(title(domain::enumName(g.status))),
                             esc(reports::formatResult(g.result))};
    html += games.isEmpty() ? paragraph(QObject::tr("No Games match these filters."))
                            : htmlTable({QObject::tr("Game"),
                                         QObject::tr("Court"),
                                         QObject::tr("Players"),
                                         QObject::tr("Status"),
                                         QObject::tr("Result")},
                                        games);

    html += heading(QObject::tr("Attendance History"));
    QList<QStringList> attendance;
    for (const auto& a : r.attendance.rows) {
        // Entries are escaped one by one and joined afterwards. Escaping the joined text would
        // print the line break tags as words.
        QStringList entries;
        for (const auto& e : a.events)
            entries << esc(
                QStringLiteral("%1 — %2").arg(title(domain::enumName(e.type)), dateTime(e.at)));
        // The first cell holds the name and, below it, one line for each attendance entry. A
        // player without entries keeps just the name and an empty line.
        attendance << QStringList{esc(a.playerName) + QStringLiteral("<br/>")
                                      + entries.join(QStringLiteral("<br/>")),
                                  esc(title(domain::enumName(a.finalStatus))),
                                  esc(duration(a.totalAvailableMs)),
                                  esc(duration(a.totalPausedMs))};
    }
    html += attendance.isEmpty() ? paragraph(QObject::tr("No Attendance has been recorded."))
                                 : htmlTable({QObject::tr("Player"),
                                              QObject::tr("Status"),
                                              QObject::tr("Available"),
                                              QObject::tr("Paused")},
                                             attendance);

    html += heading(QObject::tr("Finance"));
    const auto& t = r.finance.totals;
    // The three amounts are filled in by one call, and the counts then take the lowest places
    // still open, %4 to %6. The order of the arg() calls therefore has to match the numbering in
    // the text.
    html += paragraph(
        QObject::tr("Expected: %1 · Collected: %2 · Outstanding: %3 · Paid: %4 · "
                    "Unpaid: %5 · Unrecorded: %6")
            .arg(money(t.expectedMinor), money(t.collectedMinor), money(t.outstandingMinor))
            .arg(t.paidCount)
            .arg(t.unpaidCount)
            .arg(t.unrecordedCount));
    QList<QStringList> finance;
    // The test is whether an amount is present, not whether it is zero: a recorded zero is printed
    // as money, while a missing amount becomes "Not recorded" or a dash.
    for (const auto& f : r.finance.rows)
        finance << QStringList{
            esc(f.playerName),
            esc(title(domain::enumName(f.status))),
            esc(f.expectedMinor ? money(*f.expectedMinor) : QObject::tr("Not recorded")),
            esc(f.paidMinor ? money(*f.paidMinor) : QStringLiteral("—"))};
    html += finance.isEmpty() ? paragraph(QObject::tr("No Player payment records are available."))
                              : htmlTable({QObject::tr("Player"),
                                           QObject::tr("Status"),
                                           QObject::tr("Expected"),
                                           QObject::tr("Paid")},
                                          finance);

    html += heading(QObject::tr("Player Statistics"));
    QList<QStringList> players;
    // The first cell stacks the name and three lines of partners, opponents and courts, which
    // keeps the table at seven columns. Each piece is escaped separately so that the breaks
    // between them stay markup.
    for (const auto& p : r.statistics.rows)
        players << QStringList{
            esc(p.playerName) + QStringLiteral("<br/>")
                + esc(countsLine(QObject::tr("Partners: "), p.partners)) + QStringLiteral("<br/>")
                + esc(countsLine(QObject::tr("Opponents: "), p.opponents)) + QStringLiteral("<br/>")
                + esc(countsLine(QObject::tr("Courts: "), p.courts)),
            num(p.gamesPlayed),
            num(p.wins),
            num(p.losses),
            esc(reports::formatWinRate(p.winRate)),
            num(p.resultlessGames),
            esc(duration(p.totalPlayingMs))};
    html += players.isEmpty() ? paragraph(QObject::tr("No Player statistics are available."))
                              : htmlTable({QObject::tr("Player"),
                                           QObject::tr("Played"),
                                           QObject::tr("Wins"),
                                           QObject::tr("Losses"),
                                           QObject::tr("Win rate"),
                                           QObject::tr("Resultless"),
                                           QObject::tr("Playing time")},
                                          players);
    // The address only names a picture that is added to the document at the end of this function,
    // so both places must use the same text and the same condition.
    if (!r.statistics.rows.empty())
        html += QStringLiteral("<p><img src='chart://games-per-player' width='640'/></p>");

    html += heading(QObject::tr("Individual Ranking"));
    QList<QStringList> ranking;
    for (const auto& p : r.individual.rows)
        ranking << QStringList{num(p.rank),
                               esc(p.playerName),
                               num(p.played),
                               num(p.wins),
                               num(p.losses),
                               esc(reports::formatWinRate(p.winRate)),
                               num(p.points),
                               num(p.skillLevel)};
    html += ranking.isEmpty() ? paragraph(QObject::tr("No ranked Games are available."))
                              : htmlTable({QObject::tr("Rank"),
                                           QObject::tr("Player"),
                                           QObject::tr("Played"),
                                           QObject::tr("Wins"),
                                           QObject::tr("Losses"),
                                           QObject::tr("Win rate"),
                                           QObject::tr("Points"),
                                           QObject::tr("Skill")},
                                          ranking);

    html += heading(QObject::tr("Organisation Ranking"));
    QList<QStringList> organisations;
    for (const auto& o : r.organisations.rows) {
        QString cell = esc(o.organisationName);
        // An organisation that has no entry in the map is printed with its name alone. Otherwise
        // each represented player adds a line such as "Ana · Rank 3 · Points 12" below the name.
        const auto found = r.organisations.representedPlayers.find(o.organisationId);
        if (found != r.organisations.representedPlayers.end())
            for (const auto& p : found->second)
                cell += QStringLiteral("<br/>")
                        + esc(QObject::tr("%1 · Rank %2 · Points %3")
                                  .arg(text(p.playerName))
                                  .arg(p.ranking.rank)
                                  .arg(p.ranking.points));
        organisations << QStringList{num(o.rank),
                                     cell,
                                     num(o.played),
                                     num(o.wins),
                                     num(o.losses),
                                     esc(reports::formatWinRate(o.winRate)),
                                     num(o.points)};
    }
    html += organisations.isEmpty()
                ? paragraph(QObject::tr("No Organisation ranking is available."))
                : htmlTable({QObject::tr("Rank"),
                             QObject::tr("Organisation"),
                             QObject::tr("Played"),
                             QObject::tr("Wins"),
                             QObject::tr("Losses"),
                             QObject::tr("Win rate"),
                             QObject::tr("Points")},
                            organisations);

    auto* doc = document(html);
    // Supplies the picture for the img tag written above. The height of 0 is a placeholder, since
    // the chart works out its own from the number of rows: ten players give an image of 800 by 380
    // pixels, which the tag then shows 640 wide.
    if (!r.statistics.rows.empty())
        doc->addResource(QTextDocument::ImageResource,
                         QUrl(QStringLiteral("chart://games-per-player")),
                         gamesPerPlayerChartImage(r.statistics.rows, QSize(800, 0)));
    return doc;
}

// Prints the same totals, frequencies and event rows as the player history screen, so a change to
// one usually needs the same change in the other.
QTextDocument* playerHistoryDocument(const reports::PlayerHistory& h)
{
    QString html = QStringLiteral("<h1>%1</h1>").arg(esc(QObject::tr("Player History")));
    // The name is taken from the first row, so a history without events is printed without one.
    if (!h.rows.empty())
        html += paragraph(text(h.rows.front().playerName));
    html += paragraph(QObject::tr("Events attended: %1 · Games: %2 · Wins: %3 · Losses: %4 · "
                                  "Resultless: %5")
                          .arg(h.eventsAttended)
                          .arg(h.gamesPlayed)
                          .arg(h.wins)
                          .arg(h.losses)
                          .arg(h.resultlessGames));
    html += heading(QObject::tr("Cross-Event frequencies"));
    // countsLine() returns plain text here, and paragraph() does the escaping.
    html += paragraph(countsLine(QObject::tr("Partners: "), h.partners));
    html += paragraph(countsLine(QObject::tr("Opponents: "), h.opponents));
    html += paragraph(countsLine(QObject::tr("Courts: "), h.courts));
    html += heading(QObject::tr("Player Event history"));
    QList<QStringList> rows;
    for (const auto& r : h.rows)
        rows << QStringList{esc(r.eventName),
                            esc(r.playerName),
                            esc(domain::enumName(r.eventStatus)),
                            num(r.statistics.gamesPlayed),
                            num(r.statistics.wins),
                            num(r.statistics.losses)};
    html += rows.isEmpty()
                ? paragraph(QObject::tr("No historical Events were found for this Player."))
                : htmlTable({QObject::tr("Event"),
                             QObject::tr("Player name"),
                             QObject::tr("Status"),
                             QObject::tr("Played"),
                             QObject::tr("Wins"),
                             QObject::tr("Losses")},
                            rows);
    return document(html);
}

// Blocks until the dialog is closed. The document is only borrowed, so the caller must keep it
// alive until this returns and delete it afterwards.
void showPrintPreview(QWidget* parent, QTextDocument* doc)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QObject::tr("Print report"));
    // The dialog can ask for the pages more than once, for example after a change of paper or
    // orientation, so the document is printed anew for each request to the printer it passes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [doc](QPrinter* p) {
        doc->print(p);
    });
    preview.exec();
}

// Makes the whole PDF in memory and returns it, so the caller may delete the document straight
// away. The document is not changed into another owner's hands here.
QByteArray pdfBytes(QTextDocument* doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer sends its output through the buffer into bytes. The inner scope destroys it
        // before bytes is returned, so the PDF is finished by then.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(doc->metaInformation(QTextDocument::DocumentTitle));
        doc->print(&writer);
    }
    return bytes;
}

} // namespace qv::ui
