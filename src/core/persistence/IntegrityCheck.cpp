#include "persistence/IntegrityCheck.h"

#include "foundation/SafeInteger.h"
#include "persistence/schema/Migrations.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qv::persistence {
namespace {

using sqlite::Row;

// A column that must name an existing record: every row whose value is present but names no
// record of the parent table is reported by its key (the rowid for tables with composite keys,
// otherwise the identifier). All names are fixed here; no SQL is built from data.
struct ReferenceCheck
{
    const char* code;
    const char* message;
    const char* table;
    const char* key;
    const char* column;
    const char* parent;
};

// A check that needs its own query; each answered `ref` is one offending record.
struct QueryCheck
{
    const char* code;
    const char* message;
    const char* table;
    const char* sql;
};

constexpr const char* kDanglingEvent = "Record references a missing Event.";
constexpr const char* kMissingPlayer = "Record references a missing Player.";
constexpr const char* kMissingCourt = "Record references a missing Court.";
constexpr const char* kMissingOrganisation = "Record references a missing Organisation.";
constexpr const char* kCourtNotAssigned = "Game or proposal Court is not assigned to its Event.";

// clang-format off
constexpr std::array kReferenceChecks = {
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_courts", "rowid", "event_id", "events"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_player_entries", "rowid", "event_id", "events"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_attendance", "rowid", "event_id", "events"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "attendance_events", "id", "event_id", "events"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "games", "id", "event_id", "events"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "pending_proposals", "id", "event_id", "events"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_runtime", "event_id", "event_id", "events"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_payments", "rowid", "event_id", "events"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "event_player_entries", "rowid", "player_id", "players"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "event_attendance", "rowid", "player_id", "players"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "attendance_events", "id", "player_id", "players"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "game_players", "rowid", "player_id", "players"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "event_payments", "rowid", "player_id", "players"},
    ReferenceCheck{"MISSING_COURT", kMissingCourt, "event_courts", "rowid", "court_id", "courts"},
    ReferenceCheck{"MISSING_COURT", kMissingCourt, "games", "id", "court_id", "courts"},
    ReferenceCheck{"MISSING_COURT", kMissingCourt, "pending_proposals", "id", "court_id", "courts"},
    ReferenceCheck{"MISSING_ORGANISATION", kMissingOrganisation, "application_settings", "id", "owner_organisation_id", "organisations"},
    ReferenceCheck{"MISSING_ORGANISATION", kMissingOrganisation, "users", "id", "organisation_id", "organisations"},
    ReferenceCheck{"MISSING_ORGANISATION", kMissingOrganisation, "event_player_entries", "rowid", "representing_organisation_id", "organisations"},
};
// clang-format on

constexpr std::array kQueryChecks = {
    QueryCheck{"ORPHAN_GAME_PLAYER",
               "GamePlayer references a missing Game or Player.",
               "game_players",
               "SELECT r.rowid AS ref FROM game_players r LEFT JOIN games g ON g.id = r.game_id "
               "LEFT JOIN players p ON p.id = r.player_id WHERE g.id IS NULL OR p.id IS NULL "
               "ORDER BY r.rowid"},
    // A court that is assigned to the event but switched off still counts as assigned.
    QueryCheck{"EVENT_COURT_INCONSISTENT",
               kCourtNotAssigned,
               "games",
               "SELECT r.id AS ref FROM games r LEFT JOIN event_courts ec "
               "ON ec.event_id = r.event_id AND ec.court_id = r.court_id "
               "WHERE ec.event_id IS NULL ORDER BY r.id"},
    QueryCheck{"EVENT_COURT_INCONSISTENT",
               kCourtNotAssigned,
               "pending_proposals",
               "SELECT r.id AS ref FROM pending_proposals r LEFT JOIN event_courts ec "
               "ON ec.event_id = r.event_id AND ec.court_id = r.court_id "
               "WHERE r.court_id IS NOT NULL AND ec.event_id IS NULL ORDER BY r.id"},
};

std::string referenceQuery(const ReferenceCheck& check)
{
    const std::string key = std::string("r.") + check.key;
    const std::string column = std::string("r.") + check.column;
    return "SELECT " + key + " AS ref FROM " + check.table + " r LEFT JOIN " + check.parent
           + " p ON p.id = " + column + " WHERE " + column
           + " IS NOT NULL AND p.id IS NULL ORDER BY " + key;
}

// A player's history is numbered 1, 2, 3, ... without gaps, and its times never go backwards
// in sequence order.
constexpr const char* kAttendanceSequenceQuery = R"sql(
SELECT event_id, player_id
FROM (
    SELECT event_id, player_id, sequence, at_ms,
           LAG(at_ms) OVER (PARTITION BY event_id, player_id ORDER BY sequence) AS previous_at_ms
    FROM attendance_events
)
GROUP BY event_id, player_id
HAVING MIN(sequence) <> 1
    OR MAX(sequence) <> COUNT(*)
    OR SUM(CASE WHEN previous_at_ms IS NOT NULL AND at_ms < previous_at_ms THEN 1 ELSE 0 END) > 0
ORDER BY event_id, player_id
)sql";

constexpr const char* kRecordCountQuery = R"sql(
SELECT (SELECT COUNT(*) FROM application_settings)
     + (SELECT COUNT(*) FROM organisations)
     + (SELECT COUNT(*) FROM users)
     + (SELECT COUNT(*) FROM players)
     + (SELECT COUNT(*) FROM courts)
     + (SELECT COUNT(*) FROM events)
     + (SELECT COUNT(*) FROM event_courts)
     + (SELECT COUNT(*) FROM event_player_entries)
     + (SELECT COUNT(*) FROM event_attendance)
     + (SELECT COUNT(*) FROM attendance_events)
     + (SELECT COUNT(*) FROM games)
     + (SELECT COUNT(*) FROM game_players)
     + (SELECT COUNT(*) FROM pending_proposals)
     + (SELECT COUNT(*) FROM event_runtime)
     + (SELECT COUNT(*) FROM event_payments) AS records_checked
)sql";

const char* severityName(IntegritySeverity severity)
{
    switch (severity) {
    case IntegritySeverity::INFO:
        return "INFO";
    case IntegritySeverity::WARNING:
        return "WARNING";
    case IntegritySeverity::ERROR:
        return "ERROR";
    }
    return "ERROR";
}

bool isOk(const std::string& text)
{
    std::string lower = text;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "ok";
}

std::vector<IntegrityIssue> nativeCheck(SqlExecutor& database)
{
    auto rows = database.query("PRAGMA integrity_check");
    if (!rows)
        return {{IntegritySeverity::WARNING,
                 "SQLITE_INTEGRITY_UNAVAILABLE",
                 "SQLite native integrity checking is unavailable.",
                 std::nullopt}};
    if (rows->size() == 1 && rows->front().size() > 0) {
        if (const auto* text = sqlite::textOf(rows->front().at(0)); text != nullptr && isOk(*text))
            return {{IntegritySeverity::INFO,
                     "SQLITE_INTEGRITY_OK",
                     "SQLite native integrity check passed.",
                     std::nullopt}};
    }
    std::vector<IntegrityIssue> issues;
    for (const Row& row : *rows) {
        const std::string value = row.size() > 0 ? sqlite::describeValue(row.at(0)) : "";
        issues.push_back({IntegritySeverity::ERROR,
                          "SQLITE_INTEGRITY_FAILED",
                          "SQLite reported: " + value,
                          std::nullopt});
    }
    return issues;
}

Result<IntegrityIssue> schemaVersionCheck(SqlExecutor& database)
{
    auto rows = database.query("SELECT MAX(version) AS version FROM schema_migrations");
    if (!rows)
        return rows.error();
    const sqlite::Value found = rows->empty() ? sqlite::Value{} : rows->front().at(0);
    if (sqlite::integerOf(found) == schema::kCurrentSchemaVersion)
        return IntegrityIssue{IntegritySeverity::INFO,
                              "SCHEMA_VERSION_OK",
                              "Database schema version "
                                  + std::to_string(schema::kCurrentSchemaVersion) + " is current.",
                              std::nullopt};
    return IntegrityIssue{IntegritySeverity::ERROR,
                          "SCHEMA_VERSION_INVALID",
                          "Expected schema version " + std::to_string(schema::kCurrentSchemaVersion)
                              + "; found " + sqlite::describeValue(found) + ".",
                          std::nullopt};
}

Result<void> addOffenders(SqlExecutor& database,
                          const std::string& sql,
                          const char* code,
                          const char* message,
                          const char* table,
                          std::vector<IntegrityIssue>& issues)
{
    auto rows = database.query(sql);
    if (!rows)
        return rows.error();
    for (const Row& row : *rows)
        issues.push_back({IntegritySeverity::ERROR,
                          code,
                          message,
                          std::string(table) + ":" + sqlite::describeValue(row.at(0))});
    return success();
}

// The reference checks run in their listed order, so issues come grouped by code as listed.
Result<void> referenceChecks(SqlExecutor& database, std::vector<IntegrityIssue>& issues)
{
    for (const ReferenceCheck& check : kReferenceChecks) {
        auto added = addOffenders(
            database, referenceQuery(check), check.code, check.message, check.table, issues);
        if (!added)
            return added;
    }
    for (const QueryCheck& check : kQueryChecks) {
        auto added =
            addOffenders(database, check.sql, check.code, check.message, check.table, issues);
        if (!added)
            return added;
    }
    return success();
}

Result<void> attendanceCheck(SqlExecutor& database, std::vector<IntegrityIssue>& issues)
{
    auto rows = database.query(kAttendanceSequenceQuery);
    if (!rows)
        return rows.error();
    for (const Row& row : *rows)
        issues.push_back(
            {IntegritySeverity::WARNING,
             "ATTENDANCE_SEQUENCE_INVALID",
             "Attendance history sequence or timestamp ordering is inconsistent; no repair was "
             "attempted.",
             sqlite::describeValue(row.at(0)) + ":" + sqlite::describeValue(row.at(1))});
    return success();
}

Result<std::int64_t> countRecords(SqlExecutor& database)
{
    auto rows = database.query(kRecordCountQuery);
    if (!rows)
        return rows.error();
    const auto count = rows->empty() ? std::nullopt : sqlite::integerOf(rows->front().at(0));
    if (!count || !isSafeNonNegative(*count))
        return Error::of(ErrorCode::PERSISTENCE_ERROR,
                         "The record count is not a safe non-negative integer.");
    return *count;
}

} // namespace

Json IntegrityReport::toJson() const
{
    Json issueList = Json::array();
    for (const auto& issue : issues) {
        Json entry{{"severity", severityName(issue.severity)},
                   {"code", issue.code},
                   {"message", issue.message}};
        if (issue.recordReference)
            entry["recordReference"] = *issue.recordReference;
        issueList.push_back(std::move(entry));
    }
    return Json{{"ok", ok},
                {"checkedAt", checkedAt},
                {"issues", std::move(issueList)},
                {"statistics",
                 {{"recordsChecked", statistics.recordsChecked},
                  {"infoCount", statistics.infoCount},
                  {"warningCount", statistics.warningCount},
                  {"errorCount", statistics.errorCount}}}};
}

IntegrityCheck::IntegrityCheck(SqlExecutor& database, const platform::Clock& clock)
    : m_database(database)
    , m_clock(clock)
{}

Result<IntegrityReport> IntegrityCheck::checkCurrentDatabase()
{
    IntegrityReport report;
    report.checkedAt = m_clock.nowMs();
    report.issues = nativeCheck(m_database);

    auto checked = [&]() -> Result<std::int64_t> {
        auto version = schemaVersionCheck(m_database);
        if (!version)
            return version.error();
        report.issues.push_back(std::move(*version));
        if (auto references = referenceChecks(m_database, report.issues); !references)
            return references.error();
        if (auto attendance = attendanceCheck(m_database, report.issues); !attendance)
            return attendance.error();
        return countRecords(m_database);
    }();
    if (!checked)
        return Error::of(ErrorCode::PERSISTENCE_ERROR, "Database integrity check failed.");

    report.statistics.recordsChecked = *checked;
    for (const auto& issue : report.issues) {
        switch (issue.severity) {
        case IntegritySeverity::INFO:
            ++report.statistics.infoCount;
            break;
        case IntegritySeverity::WARNING:
            ++report.statistics.warningCount;
            break;
        case IntegritySeverity::ERROR:
            ++report.statistics.errorCount;
            break;
        }
    }
    report.ok = report.statistics.errorCount == 0;
    return report;
}

} // namespace qv::persistence
