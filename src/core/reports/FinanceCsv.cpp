/*
 * Builds the finance CSV one row at a time, with field guarding the free text of the player name
 * and dollars formatting the minor units.
 */
#include "reports/FinanceCsv.h"

#include "domain/EnumText.h"

namespace qv::reports {
namespace {

std::string field(std::string text)
{
    // The apostrophe goes in before the quoting below, so it ends up inside the quotes.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string dollars(const std::optional<std::int64_t>& minor)
{
    if (!minor)
        return {};
    // 1205 splits into 12 and 5, and the padding makes it 12.05.
    const auto cents = *minor % 100;
    return std::to_string(*minor / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

} // namespace

std::string financeCsv(const FinanceReport& report)
{
    std::string csv = "playerName,status,expectedMinor,paidMinor\r\n";
    for (const auto& row : report.rows)
        csv += field(row.playerName) + ',' + std::string(domain::enumName(row.status)) + ','
               + dollars(row.expectedMinor) + ',' + dollars(row.paidMinor) + "\r\n";
    return csv;
}

} // namespace qv::reports
