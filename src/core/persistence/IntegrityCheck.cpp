#include "persistence/IntegrityCheck.h"

#include "foundation/SafeInteger.h"
#include "persistence/schema/Migrations.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qv::persistence {
namespace {

using sqlite::Row;

// One reference check: every row the query answers is one offending record, identified by
// its `ref` column (the rowid for tables with composite keys, otherwise the identifier).
struct ReferenceCheck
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

constexpr std::array kReferenceChecks = {
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_courts",
                   "SELECT r.rowid AS ref FROM event_courts r LEFT JOIN events e ON e.id = r.event_id "
                   "WHERE e.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_player_entries",
                   "SELECT r.rowid AS ref FROM event_player_entries r LEFT JOIN events e ON e.id = r.event_id "
                   "WHERE e.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_attendance",
                   "SELECT r.rowid AS ref FROM event_attendance r LEFT JOIN events e ON e.id = r.event_id "
                   "WHERE e.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "attendance_events",
                   "SELECT r.id AS ref FROM attendance_events r LEFT JOIN events e ON e.id = r.event_id "
                   "WHERE e.id IS NULL ORDER BY r.id"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "games",
                   "SELECT r.id AS ref FROM games r LEFT JOIN events e ON e.id = r.event_id "
                   "WHERE e.id IS NULL ORDER BY r.id"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "pending_proposals",
                   "SELECT r.id AS ref FROM pending_proposals r LEFT JOIN events e ON e.id = r.event_id "
                   "WHERE e.id IS NULL ORDER BY r.id"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_runtime",
                   "SELECT r.event_id AS ref FROM event_runtime r LEFT JOIN events e ON e.id = r.event_id "
                   "WHERE e.id IS NULL ORDER BY r.event_id"},
    ReferenceCheck{"DANGLING_EVENT", kDanglingEvent, "event_payments",
                   "SELECT r.rowid AS ref FROM event_payments r LEFT JOIN events e ON e.id = r.event_id "
                   "WHERE e.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "event_player_entries",
                   "SELECT r.rowid AS ref FROM event_player_entries r LEFT JOIN players p ON p.id = r.player_id "
                   "WHERE p.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "event_attendance",
                   "SELECT r.rowid AS ref FROM event_attendance r LEFT JOIN players p ON p.id = r.player_id "
                   "WHERE p.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "attendance_events",
                   "SELECT r.id AS ref FROM attendance_events r LEFT JOIN players p ON p.id = r.player_id "
                   "WHERE p.id IS NULL ORDER BY r.id"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "game_players",
                   "SELECT r.rowid AS ref FROM game_players r LEFT JOIN players p ON p.id = r.player_id "
                   "WHERE p.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"MISSING_PLAYER", kMissingPlayer, "event_payments",
                   "SELECT r.rowid AS ref FROM event_payments r LEFT JOIN players p ON p.id = r.player_id "
                   "WHERE p.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"MISSING_COURT", kMissingCourt, "event_courts",
                   "SELECT r.rowid AS ref FROM event_courts r LEFT JOIN courts c ON c.id = r.court_id "
                   "WHERE c.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"MISSING_COURT", kMissingCourt, "games",
                   "SELECT r.id AS ref FROM games r LEFT JOIN courts c ON c.id = r.court_id "
                   "WHERE c.id IS NULL ORDER BY r.id"},
    ReferenceCheck{"MISSING_COURT", kMissingCourt, "pending_proposals",
                   "SELECT r.id AS ref FROM pending_proposals r LEFT JOIN courts c ON c.id = r.court_id "
                   "WHERE r.court_id IS NOT NULL AND c.id IS NULL ORDER BY r.id"},
    ReferenceCheck{"MISSING_ORGANISATION", kMissingOrganisation, "application_settings",
                   "SELECT r.id AS ref FROM application_settings r "
                   "LEFT JOIN organisations o ON o.id = r.owner_organisation_id "
                   "WHERE r.owner_organisation_id IS NOT NULL AND o.id IS NULL ORDER BY r.id"},
    ReferenceCheck{"MISSING_ORGANISATION", kMissingOrganisation, "users",
                   "SELECT r.id AS ref FROM users r LEFT JOIN organisations o ON o.id = r.organisation_id "
                   "WHERE o.id IS NULL ORDER BY r.id"},
    ReferenceCheck{"MISSING_ORGANISATION", kMissingOrganisation, "event_player_entries",
                   "SELECT r.rowid AS ref FROM event_player_entries r "
                   "LEFT JOIN organisations o ON o.id = r.representing_organisation_id "
                   "WHERE r.representing_organisation_id IS NOT NULL AND o.id IS NULL ORDER BY r.rowid"},
    ReferenceCheck{"ORPHAN_GAME_PLAYER", "GamePlayer references a missing Game or Player.", "game_players",
                   "SELECT r.rowid AS ref FROM game_players r LEFT JOIN games g ON g.id = r.game_id "
                   "LEFT JOIN players p ON p.id = r.player_id "
                   "WHERE g.id IS NULL OR p.id IS NULL ORDER BY r.rowid"},
    // A game or proposal may only use a court that is assigned to its event; a court that is
    // assigned but disabled still counts as assigned.
    ReferenceCheck{"EVENT_COURT_INCONSISTENT", "Game or proposal Court is not assigned to its Event.", "games",
                   "SELECT r.id AS ref FROM games r LEFT JOIN event_courts ec "
                   "ON ec.event_id = r.event_id AND ec.court_id = r.court_id "
                   "WHERE ec.event_id IS NULL ORDER BY r.id"},
    ReferenceCheck{"EVENT_COURT_INCONSISTENT", "Game or proposal Court is not assigned to its Event.",
                   "pending_proposals",
                   "SELECT r.id AS ref FROM pending_proposals r LEFT JOIN event_courts ec "
                   "ON ec.event_id = r.event_id AND ec.court_id = r.court_id "
                   "WHERE r.court_id IS NOT NULL AND ec.event_id IS NULL ORDER BY r.id"},
};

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
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "ok";
}

std::vector<IntegrityIssue> nativeCheck(SqlExecutor& database)
{
    auto rows = database.query("PRAGMA integrity_check");
    if (!rows)
        return {{IntegritySeverity::WARNING, "SQLITE_INTEGRITY_UNAVAILABLE",
                 "SQLite native integrity checking is unavailable.", std::nullopt}};
    if (rows->size() == 1 && rows->front().size() > 0) {
        if (const auto* text = sqlite::textOf(rows->front().at(0)); text != nullptr && isOk(*text))
            return {{IntegritySeverity::INFO, "SQLITE_INTEGRITY_OK", "SQLite native integrity check passed.",
                     std::nullopt}};
    }
    std::vector<IntegrityIssue> issues;
    for (const Row& row : *rows) {
        const std::string value = row.size() > 0 ? sqlite::describeValue(row.at(0)) : "";
        issues.push_back({IntegritySeverity::ERROR, "SQLITE_INTEGRITY_FAILED", "SQLite reported: " + value, std::nullopt});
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
        return IntegrityIssue{IntegritySeverity::INFO, "SCHEMA_VERSION_OK",
                              "Database schema version " + std::to_string(schema::kCurrentSchemaVersion) + " is current.",
                              std::nullopt};
    return IntegrityIssue{IntegritySeverity::ERROR, "SCHEMA_VERSION_INVALID",
                          "Expected schema version " + std::to_string(schema::kCurrentSchemaVersion) + "; found "
                              + sqlite::describeValue(found) + ".",
                          std::nullopt};
}

Result<void> referenceChecks(SqlExecutor& database, std::vector<IntegrityIssue>& issues)
{
    for (const ReferenceCheck& check : kReferenceChecks) {
        auto rows = database.query(check.sql);
        if (!rows)
            return rows.error();
        for (const Row& row : *rows)
            issues.push_back({IntegritySeverity::ERROR, check.code, check.message,
                              std::string(check.table) + ":" + sqlite::describeValue(row.at(0))});
    }
    return success();
}

Result<void> attendanceCheck(SqlExecutor& database, std::vector<IntegrityIssue>& issues)
{
    auto rows = database.query(kAttendanceSequenceQuery);
    if (!rows)
        return rows.error();
    for (const Row& row : *rows)
        issues.push_back({IntegritySeverity::WARNING, "ATTENDANCE_SEQUENCE_INVALID",
                          "Attendance history sequence or timestamp ordering is inconsistent; no repair was attempted.",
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
        return Error::of(ErrorCode::PERSISTENCE_ERROR, "The record count is not a safe non-negative integer.");
    return *count;
}

} // namespace

Json IntegrityReport::toJson() const
{
    Json issueList = Json::array();
    for (const auto& issue : issues) {
        Json entry{{"severity", severityName(issue.severity)}, {"code", issue.code}, {"message", issue.message}};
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
