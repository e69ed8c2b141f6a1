#pragma once

#include "reports/ReportRecords.h"

#include <string>

namespace qv::reports {

// The finance report as CSV: playerName, status, expectedMinor, paidMinor, one row per player
// in the report's order, amounts in dollars with exactly two decimals ("12.50"), empty when the
// report has none. A field is quoted when it holds a comma, quote or line break, and a text that
// a spreadsheet would run as a formula (leading =, +, -, @, TAB or CR) gets an apostrophe first.
std::string financeCsv(const FinanceReport& report);

} // namespace qv::reports
