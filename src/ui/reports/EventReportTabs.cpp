/*
 * Turns loaded report structures into read-only Qt widgets, one builder per section, and supplies
 * the wording for counts and matching policies. Each builder asks section() for a titled box,
 * receives the layout to fill through the body reference, and adds figures, a table or a tree. A
 * report without rows, or a fairness report that is not available, gets a one-line message instead
 * of its table. Nothing here queries data or keeps state between calls. The only way back to the
 * caller is the navigate callback behind the player history buttons.
 */
#include "reports/EventReportTabs.h"

#include "domain/EnumText.h"
#include "reports/ReportCharts.h"
#include "reports/ReportText.h"
#include "reports/ReportWidgets.h"
#include "widgets/PlainLabel.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {
namespace {

using namespace reportui;

QString number(std::int64_t value)
{
    return QString::number(value);
}

QString rate(double value)
{
    return text(reports::formatWinRate(value));
}

// Serves both count types by reading only the `count` member itself and leaving the name to the
// callback. Items keep the order of the vector. The label is prepended as given, so it has to
// bring its own colon and space.
template <typename Count, typename Name>
QString joinCounts(const QString& label, const std::vector<Count>& counts, Name name)
{
    if (counts.empty())
        return label + QObject::tr("None");
    QStringList items;
    for (const auto& count : counts)
        items << QStringLiteral("%1 (%2)").arg(text(name(count))).arg(count.count);
    return label + items.join(QStringLiteral(", "));
}

// Label and value pairs in a grid, two pairs a row.
QWidget* figures(const QList<QPair<QString, QString>>& pairs)
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Pair i goes to row i / 2, with its label in column 0 or 2 and its value one column to the
    // right. Pair 3, for instance, has its label in row 1, column 2 and its value in column 3.
    for (int i = 0; i < pairs.size(); ++i) {
        auto* label = new PlainLabel(pairs[i].first);
        label->setTextRole(TextRole::Muted);
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(new PlainLabel(pairs[i].second), i / 2, (i % 2) * 2 + 1);
    }
    // Column 4 holds no widget. As the only column with a stretch it takes the spare width, so
    // values stay beside their labels.
    grid->setColumnStretch(4, 1);
    return box;
}

// Adds a child row whose text runs across all columns. The parent must already belong to a
// QTreeWidget, because the spanning flag has no effect on an item outside one. The parent owns the
// new row.
QTreeWidgetItem* detailItem(QTreeWidgetItem* parent, const QString& line)
{
    auto* item = new QTreeWidgetItem(parent, QStringList{line});
    item->setFirstColumnSpanned(true);
    return item;
}

} // namespace

QString countsLine(const QString& label, const std::vector<reports::PlayerCount>& counts)
{
    return joinCounts(label, counts, [](const auto& c) { return c.playerName; });
}

QString countsLine(const QString& label, const std::vector<reports::CourtCount>& counts)
{
    return joinCounts(label, counts, [](const auto& c) { return c.courtName; });
}

// Only one policy has its own wording. Any other value passes the switch and shows the title form
// of its enum name, so a newly added policy still gets a text.
QString policyText(domain::MatchingPolicy policy)
{
    switch (policy) {
    case domain::MatchingPolicy::BALANCED_CLUB_PLAY:
        return QObject::tr("Balanced club play (skill balance before partner variety)");
    }
    return reportui::title(domain::enumName(policy));
}

// Tries the emphasis first, then the stored policy, then the fixed "Not recorded" text. If the
// caller leaves the emphasis empty, the policy text appears.
QString emphasisText(const reports::NightFairness& fairness)
{
    // An emphasis other than VARIED_CLUB_PLAY reads as skill balance, so a third value would need
    // its own branch to be told apart.
    if (fairness.emphasis)
        return fairness.emphasis == matching::MatchingPolicy::VARIED_CLUB_PLAY
                   ? QObject::tr("Partner variety")
                   : QObject::tr("Skill balance");
    return fairness.policy ? policyText(*fairness.policy)
                           : QObject::tr("Not recorded for this Event");
}

QWidget* summarySection(const reports::EventSummary& s)
{
    // section() sets this pointer through its reference parameter, so it is usable only after the
    // next call. The other builders follow the same pattern.
    QVBoxLayout* body = nullptr;
    auto* box = section(QObject::tr("Summary"), body);
    body->addWidget(figures({
        {QObject::tr("Participants"), number(s.participantCount)},
        {QObject::tr("Games"), number(s.gamesCreated)},
        {QObject::tr("Finished"), number(s.gamesFinished)},
        {QObject::tr("Cancelled"), number(s.gamesCancelled)},
        {QObject::tr("Courts used"), number(s.courtsUsed)},
        {QObject::tr("Collected"), money(s.finance.collectedMinor)},
        {QObject::tr("Outstanding"), money(s.finance.outstandingMinor)},
        {QObject::tr("Duration"), duration(s.durationMs, QObject::tr("Not recorded"))},
    }));
    return box;
}

QWidget* courtUsageSection(const reports::CourtUsage& usage)
{
    QVBoxLayout* body = nullptr;
    auto* box = section(QObject::tr("Court Usage"), body);
    if (usage.rows.empty()) {
        body->addWidget(new PlainLabel(QObject::tr("No Courts are assigned to this Event.")));
        return box;
    }
    QList<QStringList> rows;
    // A disabled court keeps its row and is marked after its name. The cells must stay in the
    // order of the headers below, since the two are matched by position.
    for (const auto& r : usage.rows)
        rows << QStringList{text(r.courtName)
                                + (r.enabled ? QString() : QObject::tr(" (Disabled)")),
                            number(r.games),
                            number(r.finishedGames),
                            number(r.cancelledGames),
                            number(r.playerAppearances),
                            duration(r.utilizationMs)};
    body->addWidget(table(QObject::tr("Court Usage"),
                          {QObject::tr("Court"),
                           QObject::tr("Games"),
                           QObject::tr("Finished"),
                           QObject::tr("Cancelled"),
                           QObject::tr("Appearances"),
                           QObject::tr("Utilization")},
                          rows));
    return box;
}

// The emphasis line comes before the availability check, so a night without started games still
// shows it. The table then sets the night's own figures beside those of the random draw.
QWidget* fairnessSection(const reports::NightFairness& fairness)
{
    QVBoxLayout* body = nullptr;
    auto* box = section(QObject::tr("Fairness"), body);
    body->addWidget(
        new PlainLabel(QObject::tr("Matching emphasis: %1").arg(emphasisText(fairness))));
    if (!fairness.available) {
        body->addWidget(new PlainLabel(QObject::tr("No games were started, so there is nothing "
                                                   "to compare yet.")));
        return box;
    }
    auto* note = new PlainLabel(QObject::tr(
        "Each figure beside the same figure for a random draw of the same players at each game "
        "start (lower is fairer, except for games)."));
    note->setTextRole(TextRole::Muted);
    note->setWordWrap(true);
    body->addWidget(note);
    const auto& m = fairness.matching;
    const auto& r = fairness.randomDraw;
    // The skill difference keeps two decimals, so 0.5 becomes "0.50". Rates arrive as fractions
    // and become whole percentages, so 0.25 becomes "25%".
    const auto decimal = [](double value) { return QString::number(value, 'f', 2); };
    const auto percent = [](double value) {
        return QString::number(value * 100, 'f', 0) + QStringLiteral("%");
    };
    // Each row must take the same members from `m` and `r`, or the comparison is meaningless. The
    // back-to-back row joins a count and its rate: 3 sit-outs at a rate of 0.25 read "3 (25%)".
    body->addWidget(
        table(QObject::tr("Fairness"),
              {QObject::tr("Figure"), QObject::tr("This night"), QObject::tr("Random draw")},
              {
                  {QObject::tr("Rounds (game starts)"), number(m.rounds), number(r.rounds)},
                  {QObject::tr("Games"), number(m.games), number(r.games)},
                  {QObject::tr("Sit-out spread (players present all night)"),
                   number(m.sitOutSpread),
                   number(r.sitOutSpread)},
                  {QObject::tr("Back-to-back sit-outs"),
                   QStringLiteral("%1 (%2)")
                       .arg(m.backToBackSitOuts)
                       .arg(percent(m.backToBackSitOutRate)),
                   QStringLiteral("%1 (%2)")
                       .arg(r.backToBackSitOuts)
                       .arg(percent(r.backToBackSitOutRate))},
                  {QObject::tr("Repeat partner pairs"),
                   number(m.repeatPartnerPairs),
                   number(r.repeatPartnerPairs)},
                  {QObject::tr("Repeat opponent pairs"),
                   number(m.repeatOpponentPairs),
                   number(r.repeatOpponentPairs)},
                  {QObject::tr("Mean team skill difference"),
                   decimal(m.meanTeamSkillDifference),
                   decimal(r.meanTeamSkillDifference)},
              }));
    return box;
}

// Builds a two-level tree: a top row per player with the final status and total times, and below
// it one spanned row per attendance event. Events appear in the order the report holds them;
// nothing is sorted here.
QWidget* attendanceSection(const reports::AttendanceReport& report)
{
    QVBoxLayout* body = nullptr;
    auto* box = section(QObject::tr("Attendance History"), body);
    if (report.rows.empty()) {
        body->addWidget(new PlainLabel(QObject::tr("No Attendance has been recorded.")));
        return box;
    }
    auto* list = tree(QObject::tr("Attendance History"),
                      {QObject::tr("Player"),
                       QObject::tr("Status"),
                       QObject::tr("Available"),
                       QObject::tr("Paused")});
    for (const auto& row : report.rows) {
        auto* item = new QTreeWidgetItem(list,
                                         QStringList{text(row.playerName),
                                                     title(domain::enumName(row.finalStatus)),
                                                     duration(row.totalAvailableMs),
                                                     duration(row.totalPausedMs)});
        for (const auto& entry : row.events)
            detailItem(item,
                       QStringLiteral("%1 — %2").arg(title(domain::enumName(entry.type)),
                                                     dateTime(entry.at)));
    }
    fitTree(list);
    body->addWidget(list);
    return box;
}

// Gives each player's row four detail rows: the history link, partners, opponents and courts. The
// chart below the tree uses the same rows, and without rows neither is made.
QWidget* playersSection(const reports::PlayerStatistics& statistics, const Navigate& navigate)
{
    QVBoxLayout* body = nullptr;
    auto* box = section(QObject::tr("Player Statistics"), body);
    if (statistics.rows.empty()) {
        body->addWidget(new PlainLabel(QObject::tr("No Player statistics are available.")));
        return box;
    }
    auto* list = tree(QObject::tr("Player Statistics"),
                      {QObject::tr("Player"),
                       QObject::tr("Played"),
                       QObject::tr("Wins"),
                       QObject::tr("Losses"),
                       QObject::tr("Win rate"),
                       QObject::tr("Resultless"),
                       QObject::tr("Playing time")});
    for (const auto& row : statistics.rows) {
        auto* item = new QTreeWidgetItem(list,
                                         QStringList{text(row.playerName),
                                                     number(row.gamesPlayed),
                                                     number(row.wins),
                                                     number(row.losses),
                                                     rate(row.winRate),
                                                     number(row.resultlessGames),
                                                     duration(row.totalPlayingMs)});
        // A tree item cannot hold a button, so an empty spanned row is made first and the button
        // is laid over it. setItemWidget needs the item to be in the tree already and hands the
        // button to the tree.
        auto* linkItem = detailItem(item, QString());
        auto* link = new QPushButton(QObject::tr("View cross-Event history"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setProperty("printHidden", true);
        // Percent-encoding keeps the id a single path segment: "a/b" becomes "a%2Fb" and adds no
        // slash.
        const auto path = QStringLiteral("/reports/players/%1")
                              .arg(QString::fromUtf8(QUrl::toPercentEncoding(text(row.playerId))));
        // The lambda copies the callback and the path, because the references passed to this
        // function may be gone when the button is clicked. With the button as context, the
        // connection ends when the button is deleted.
        QObject::connect(link, &QPushButton::clicked, link, [navigate, path] { navigate(path); });
        list->setItemWidget(linkItem, 0, link);
        detailItem(item, countsLine(QObject::tr("Partners: "), row.partners));
        detailItem(item, countsLine(QObject::tr("Opponents: "), row.opponents));
        detailItem(item, countsLine(QObject::tr("Courts: "), row.courts));
    }
    fitTree(list);
    body->addWidget(list);
    body->addWidget(gamesPerPlayerChart(statistics.rows));
    return box;
}

// Puts two sections into one box without margins. Each handles its own empty case, so an empty
// ranking on one side leaves the other in place. Ranks are shown as delivered, not computed here.
QWidget* rankingsSection(const reports::IndividualRanking& individual,
                         const reports::OrganisationRanking& organisations)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* body = nullptr;
    layout->addWidget(section(QObject::tr("Individual Ranking"), body));
    if (individual.rows.empty()) {
        body->addWidget(new PlainLabel(QObject::tr("No ranked Games are available.")));
    } else {
        QList<QStringList> rows;
        for (const auto& r : individual.rows)
            rows << QStringList{number(r.rank),
                                text(r.playerName),
                                number(r.played),
                                number(r.wins),
                                number(r.losses),
                                rate(r.winRate),
                                number(r.points),
                                number(r.skillLevel)};
        body->addWidget(table(QObject::tr("Individual Ranking"),
                              {QObject::tr("Rank"),
                               QObject::tr("Player"),
                               QObject::tr("Played"),
                               QObject::tr("Wins"),
                               QObject::tr("Losses"),
                               QObject::tr("Win rate"),
                               QObject::tr("Points"),
                               QObject::tr("Skill")},
                              rows));
    }
    // Points `body` at the second section, so everything for the individual ranking has to be
    // added before this call.
    layout->addWidget(section(QObject::tr("Organisation Ranking"), body));
    if (organisations.rows.empty()) {
        body->addWidget(new PlainLabel(QObject::tr("No Organisation ranking is available.")));
        return box;
    }
    auto* list = tree(QObject::tr("Organisation Ranking"),
                      {QObject::tr("Rank"),
                       QObject::tr("Organisation"),
                       QObject::tr("Played"),
                       QObject::tr("Wins"),
                       QObject::tr("Losses"),
                       QObject::tr("Win rate"),
                       QObject::tr("Points")});
    for (const auto& r : organisations.rows) {
        auto* item = new QTreeWidgetItem(list,
                                         QStringList{number(r.rank),
                                                     text(r.organisationName),
                                                     number(r.played),
                                                     number(r.wins),
                                                     number(r.losses),
                                                     rate(r.winRate),
                                                     number(r.points)});
        // A caption for the player rows below. It is added before the lookup, so an organisation
        // has it even when no players are found.
        detailItem(item, QObject::tr("%1 represented Players").arg(text(r.organisationName)));
        // Players are looked up by organisation id, not by name. An organisation without an entry
        // keeps only its caption row.
        const auto found = organisations.representedPlayers.find(r.organisationId);
        if (found == organisations.representedPlayers.end())
            continue;
        for (const auto& p : found->second)
            detailItem(item,
                       QObject::tr("%1 · Rank %2 · Played %3 · Wins %4 · Losses %5 · "
                                   "Resultless %6 · Points %7")
                           .arg(text(p.playerName))
                           .arg(p.ranking.rank)
                           .arg(p.ranking.played)
                           .arg(p.ranking.wins)
                           .arg(p.ranking.losses)
                           .arg(p.statistics.resultlessGames)
                           .arg(p.ranking.points));
    }
    fitTree(list);
    body->addWidget(list);
    return box;
}

} // namespace qv::ui
