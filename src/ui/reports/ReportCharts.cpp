/*
 * Draws the season's attendance and the games per player, each as a widget for the screen or as an
 * image for paper. The make functions build a QChart that has no owner yet; view() hands it to a
 * QChartView, while render() puts it into a temporary scene and paints that into a QImage. Both
 * forms share the same data and axes. The charts copy the values they need, so the report rows may
 * go away afterwards.
 */
#include "reports/ReportCharts.h"

#include "reports/ReportWidgets.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

namespace qv::ui {
namespace {

// Whole numbers on the value axis, from 0 to a little above the largest value.
QValueAxis* countAxis(std::int64_t largest, const QString& label)
{
    auto* axis = new QValueAxis;
    // The floor of 1 keeps the axis from collapsing when there is nothing to count: 0 gives a
    // range of 0 to 1.5, and 24 gives 0 to 24.5.
    axis->setRange(0, static_cast<double>(std::max<std::int64_t>(1, largest)) + 0.5);
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    // A tenth of the largest value, rounded up, keeps the axis to at most ten whole steps: 24
    // gives (24 + 9) / 10 = 3. For 0 the division gives 0, which is raised to 1.
    axis->setTickInterval(std::max<std::int64_t>(1, (largest + 9) / 10));
    axis->setTitleText(label);
    return axis;
}

// A night's x value is its index and not its date, so nights are evenly spaced however far apart
// they were. The line and the dots carry the same points.
QChart* makeAttendanceChart(const std::vector<reports::SeasonPoint>& points)
{
    auto* chart = new QChart;
    chart->setTitle(QObject::tr("Attendance over the season"));
    chart->legend()->hide();
    auto* line = new QLineSeries;
    auto* dots = new QScatterSeries;
    dots->setMarkerSize(7);
    std::int64_t largest = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        line->append(static_cast<double>(i), static_cast<double>(points[i].participants));
        dots->append(static_cast<double>(i), static_cast<double>(points[i].participants));
        largest = std::max(largest, points[i].participants);
    }
    chart->addSeries(line);
    chart->addSeries(dots);
    auto* x = new QValueAxis;
    // Half a step on either side keeps the first and last dots off the edges: three nights run
    // from -0.5 to 2.5.
    x->setRange(-0.5, static_cast<double>(points.size()) - 0.5);
    x->setLabelsVisible(false);
    x->setTruncateLabels(false);
    // The tick labels would be bare indexes, so the title gives the dates of the first and last
    // night instead. front() and back() need at least one point, hence the check.
    x->setTitleText(points.empty() ? QString()
                                   : QObject::tr("%1 to %2")
                                         .arg(reportui::mediumDate(points.front().at),
                                              reportui::mediumDate(points.back().at)));
    auto* y = countAxis(largest, QObject::tr("Players"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Both series need both axes, or the dots would not be scaled with the line. The axes must
    // already belong to the chart when they are attached.
    for (auto* series :
         {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(dots)}) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    return chart;
}

QChart* makeGamesChart(const std::vector<reports::PlayerStatisticsRow>& rows)
{
    // Sorts pointers, which leaves the caller's rows in their order and copies none of them.
    std::vector<const reports::PlayerStatisticsRow*> sorted;
    for (const auto& row : rows)
        sorted.push_back(&row);
    // Most games at the top: a horizontal bar chart draws its first category at the bottom.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return a->gamesPlayed < b->gamesPlayed;
    });
    auto* chart = new QChart;
    chart->setTitle(QObject::tr("Games per player"));
    chart->legend()->hide();
    auto* set = new QBarSet(QObject::tr("Games"));
    QStringList names;
    std::int64_t largest = 0;
    // Values and names are added in the same pass, so the category at each position labels the bar
    // at that position.
    for (const auto* row : sorted) {
        *set << static_cast<double>(row->gamesPlayed);
        names << reportui::text(row->playerName);
        largest = std::max(largest, row->gamesPlayed);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    chart->addSeries(series);
    auto* players = new QBarCategoryAxis;
    players->append(names);
    // Names are what the chart is read by: give them the room they need instead of "...".
    players->setTruncateLabels(false);
    auto* games = countAxis(largest, QObject::tr("Games"));
    chart->addAxis(players, Qt::AlignLeft);
    chart->addAxis(games, Qt::AlignBottom);
    series->attachAxis(players);
    series->attachAxis(games);
    return chart;
}

// The view takes ownership of the chart. The accessible name is read from the title, so the title
// must be set before this call.
QWidget* view(QChart* chart, int height)
{
    auto* widget = new QChartView(chart);
    widget->setRenderHint(QPainter::Antialiasing);
    widget->setMinimumHeight(height);
    widget->setAccessibleName(chart->title());
    return widget;
}

// Uses the chart up: it is deleted with the local scene on return, so callers must pass a fresh
// chart and not touch it again.
QImage render(QChart* chart, QSize size)
{
    chart->setTheme(QChart::ChartThemeLight);
    chart->setBackgroundVisible(false);
    chart->setDropShadowEnabled(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    // Laid out in a scene of its own at the printed size, so axes and labels are placed
    // before the picture is taken.
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns the chart from here on
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    scene.setSceneRect(chart->geometry());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(image.rect()), scene.sceneRect());
    return image;
}

int barHeight(std::size_t rows)
{
    // Each player gets 30 pixels on top of a fixed 80, with a floor of 200: up to 4 players give
    // 200, and 10 give 380.
    return std::max(200, 80 + 30 * static_cast<int>(rows));
}

} // namespace

QWidget* attendanceChart(const std::vector<reports::SeasonPoint>& points)
{
    return view(makeAttendanceChart(points), 280);
}

QWidget* gamesPerPlayerChart(const std::vector<reports::PlayerStatisticsRow>& rows)
{
    return view(makeGamesChart(rows), barHeight(rows.size()));
}

QImage attendanceChartImage(const std::vector<reports::SeasonPoint>& points, QSize size)
{
    return render(makeAttendanceChart(points), size);
}

QImage gamesPerPlayerChartImage(const std::vector<reports::PlayerStatisticsRow>& rows, QSize size)
{
    // Only the width of size is used; the height follows from the number of rows, so that a long
    // list is not squeezed.
    return render(makeGamesChart(rows), QSize(size.width(), barHeight(rows.size())));
}

} // namespace qv::ui
