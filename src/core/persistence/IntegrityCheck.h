#pragma once

#include "foundation/Json.h"
#include "foundation/Result.h"
#include "persistence/SqlExecutor.h"
#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::persistence {

enum class IntegritySeverity
{
    INFO,
    WARNING,
    ERROR
};

struct IntegrityIssue
{
    IntegritySeverity severity = IntegritySeverity::INFO;
    std::string code;
    std::string message;
    std::optional<std::string> recordReference; // "table:key" for record problems

    friend bool operator==(const IntegrityIssue&, const IntegrityIssue&) = default;
};

struct IntegrityStatistics
{
    std::int64_t recordsChecked = 0;
    std::int64_t infoCount = 0;
    std::int64_t warningCount = 0;
    std::int64_t errorCount = 0;
};

struct IntegrityReport
{
    bool ok = true; // no issue of severity ERROR
    std::int64_t checkedAt = 0;
    std::vector<IntegrityIssue> issues;
    IntegrityStatistics statistics;

    [[nodiscard]] Json toJson() const;
};

// Checks the open database without repairing anything: SQLite's own integrity check, the
// schema version, references between records, and the order of attendance histories. It only
// reads, outside any transaction, so it may run over a read-only connection as well.
class IntegrityCheck
{
public:
    IntegrityCheck(SqlExecutor& database, const platform::Clock& clock);

    // The report, or PERSISTENCE_ERROR "Database integrity check failed." when a check could
    // not run.
    Result<IntegrityReport> checkCurrentDatabase();

private:
    SqlExecutor& m_database;
    const platform::Clock& m_clock;
};

} // namespace qv::persistence
