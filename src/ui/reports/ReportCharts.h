#pragma once

#include "reports/ReportRecords.h"

#include <QImage>

#include <vector>

class QWidget;

namespace qv::ui {

// How many of the latest nights the season chart shows.
inline constexpr std::size_t kSeasonEvents = 52;

// Players at each night of the season, oldest first.
[[nodiscard]] QWidget* attendanceChart(const std::vector<reports::SeasonPoint>& points);
// Games played by each player of one night, most first.
[[nodiscard]] QWidget* gamesPerPlayerChart(const std::vector<reports::PlayerStatisticsRow>& rows);

// The same charts drawn black on white into an image for a printed report.
[[nodiscard]] QImage attendanceChartImage(const std::vector<reports::SeasonPoint>& points,
                                          QSize size);
[[nodiscard]] QImage gamesPerPlayerChartImage(const std::vector<reports::PlayerStatisticsRow>& rows,
                                              QSize size);

} // namespace qv::ui
