/*
 * Streams the database into one sealed JSON file without holding it all in memory. writeBackup
 * opens a ".partial" file as an Output, readSnapshot opens a read-only connection and one
 * transaction, and writeSnapshot writes the envelope head, the sections and the tail. Rows pass
 * through RowMapper, which checks the column types, and then as canonical JSON into the Output's
 * buffer, which feeds file and digest together. The digest is patched into the head last, and only
 * a complete file is renamed to its destination.
 */
#include "portability/BackupWriter.h"

#include "domain/ProposalEditingState.h"
#include "domain/RoundCompleteness.h"
#include "foundation/JsonInput.h"
#include "foundation/SafeInteger.h"
#include "persistence/sqlite/Connection.h"
#include "portability/BackupEnvelope.h"
#include "portability/CanonicalJson.h"
#include "portability/Sha256Stream.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

namespace qv::portability {
namespace {

// 1 MiB. writeSection tests the buffer after each row, so it can pass this size by about one
// record before it is written out.
constexpr std::size_t kFlushBytes = 1 << 20;

Error creationFailed(std::string reason)
{
    return Error::of(
        ErrorCode::PERSISTENCE_ERROR, "Backup creation failed.", {{"reason", std::move(reason)}});
}

// Finalises the statement on every return path, so none is still open when readSnapshot ends the
// transaction.
struct StatementCloser
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

Result<Statement> prepare(sqlite3* database, const std::string& sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return creationFailed(sqlite3_errmsg(database));
    }
    return Statement(raw);
}

// Reads the first column of the first row. A query without a row is an error, so callers use COUNT
// or COALESCE(MAX(...)), which give a row even for an empty table.
Result<std::int64_t> scalar(sqlite3* database, const std::string& sql)
{
    auto statement = prepare(database, sql);
    if (!statement)
        return statement.error();
    if (sqlite3_step(statement->get()) != SQLITE_ROW)
        return creationFailed(sqlite3_errmsg(database));
    return static_cast<std::int64_t>(sqlite3_column_int64(statement->get(), 0));
}

std::string columnText(sqlite3_stmt* statement, int index)
{
    // The text must be fetched before its length: fetching may convert the value to UTF-8, and the
    // byte count then refers to that form. The explicit length keeps embedded NUL characters, and
    // a NULL column gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return std::string(text ? text : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

// Reads one row into its record, checking every column for the kind it must hold.
class RowMapper
{
public:
    // Keeps only a pointer and a reference, so statement and section must outlive the mapper.
    // map() reads whichever row the statement stands on.
    RowMapper(sqlite3_stmt* statement, const BackupSection& section)
        : m_statement(statement)
        , m_section(section)
    {}

    // Walks the fields in the order selectSql lists their columns, so the two must change
    // together. A null value leaves its member out of the record instead of writing null.
    Result<Json> map()
    {
        Json record = Json::object();
        int index = 0;
        for (const auto& field : m_section.fields) {
            if (field.kind == FieldKind::PinVerifier) {
                auto verifier = pinVerifier(index);
                if (!verifier)
                    return verifier.error();
                if (!verifier->is_null())
                    record[std::string(field.name)] = std::move(*verifier);
                // A verifier is one field but four columns: with the fields id, verifier, name, id
                // is column 0, the verifier columns 1 to 4 and name column 5.
                index += 4;
                continue;
            }
            auto value = column(field, index++);
            if (!value)
                return value.error();
            if (!value->is_null())
                record[std::string(field.name)] = std::move(*value);
        }
        return record;
    }

private:
    [[nodiscard]] int type(int index) const { return sqlite3_column_type(m_statement, index); }

    Result<Json> column(const BackupField& field, int index)
    {
        const std::string name(field.column);
        // Taken before any value is read: once SQLite has converted a value, the type it reports
        // is no longer defined.
        const int kind = type(index);
        switch (field.kind) {
        case FieldKind::Text:
        case FieldKind::OptionalText: {
            const bool optional = field.kind == FieldKind::OptionalText;
            if (optional && kind == SQLITE_NULL)
                return Json();
            // An ordinary SQLite column may hold another type than the one declared, and
            // sqlite3_column_text would quietly turn a number into text, so the stored type
            // decides.
            if (kind != SQLITE_TEXT)
                return creationFailed(
                    (optional ? "Expected nullable text column " : "Expected text column ") + name
                    + ".");
            auto text = columnText(m_statement, index);
            if (!isStrictUtf8(text))
                return creationFailed(
                    (optional ? "Expected nullable text column " : "Expected text column ") + name
                    + ".");
            return Json(std::move(text));
        }
        case FieldKind::Integer:
        case FieldKind::OptionalInteger: {
            const bool optional = field.kind == FieldKind::OptionalInteger;
            if (optional && kind == SQLITE_NULL)
                return Json();
            const auto value = sqlite3_column_int64(m_statement, index);
            if (kind != SQLITE_INTEGER || !isSafeInteger(value))
                return creationFailed(
                    (optional ? "Expected nullable integer column " : "Expected integer column ")
                    + name + ".");
            return Json(value);
        }
        case FieldKind::Boolean:
        case FieldKind::TrueOnly: {
            const auto value = sqlite3_column_int64(m_statement, index);
            if (kind != SQLITE_INTEGER || (value != 0 && value != 1))
                return creationFailed("Expected boolean integer column " + name + ".");
            // TrueOnly turns 0 into an absent member and 1 into true, while Boolean keeps 0 as
            // false.
            if (field.kind == FieldKind::TrueOnly && value == 0)
                return Json();
            return Json(value == 1);
        }
        case FieldKind::JsonObject:
        case FieldKind::JsonValue:
        case FieldKind::OptionalJson: {
            if (field.kind == FieldKind::OptionalJson && kind == SQLITE_NULL)
                return Json();
            if (kind != SQLITE_TEXT)
                return creationFailed("Expected text column " + name + ".");
            auto parsed = parseJsonInput(columnText(m_statement, index));
            if (!parsed)
                return creationFailed("Expected JSON-compatible persisted data.");
            if (field.kind == FieldKind::JsonObject && !parsed->is_object())
                return creationFailed("Expected a JSON object.");
            // These two members are picked out by record name and put through the domain parsers
            // purely as a check: what gets written is the JSON as parsed, not the parser's result.
            if (field.name == "completeness" && !domain::parseRoundCompleteness(*parsed))
                return creationFailed("Event runtime has invalid round completeness state.");
            if (field.name == "proposalEditing" && !domain::parseProposalEditingState(*parsed))
                return creationFailed("Event runtime has invalid proposal editing state.");
            return std::move(*parsed);
        }
        // map() handles this kind before it gets to column(), because one field index cannot stand
        // for four columns.
        case FieldKind::PinVerifier:
            break;
        }
        return creationFailed("Unsupported column " + name + ".");
    }

    // Columns pin_hash, pin_salt, pin_algorithm, pin_version from `index`: all set or all NULL.
    Result<Json> pinVerifier(int index)
    {
        // Counting the NULLs separates three cases: 4 means no verifier, 0 a full one, and 1 to 3
        // a damaged row, which fails the whole backup rather than being written without its PIN.
        int nulls = 0;
        for (int i = 0; i < 4; ++i)
            nulls += type(index + i) == SQLITE_NULL ? 1 : 0;
        if (nulls == 4)
            return Json();
        if (nulls != 0)
            return creationFailed("Persisted PIN verifier is incomplete.");
        if (type(index) != SQLITE_TEXT)
            return creationFailed("Expected text column pin_hash.");
        if (type(index + 1) != SQLITE_TEXT)
            return creationFailed("Expected text column pin_salt.");
        if (type(index + 2) != SQLITE_TEXT)
            return creationFailed("Expected PIN algorithm.");
        if (type(index + 3) != SQLITE_INTEGER
            || !isSafeInteger(sqlite3_column_int64(m_statement, index + 3)))
            return creationFailed("Expected integer column pin_version.");
        // pin_algorithm holds a JSON object with the algorithm's name and its parameters, so it is
        // parsed and those two members are lifted into the result beside hash, salt and version.
        auto algorithm = parseJsonInput(columnText(m_statement, index + 2));
        if (!algorithm)
            return creationFailed("Expected JSON-compatible persisted data.");
        if (!algorithm->is_object())
            return creationFailed("Expected a JSON object.");
        const auto name = algorithm->find("algorithm");
        if (name == algorithm->end() || !name->is_string()
            || name->get_ref<const std::string&>().empty())
            return creationFailed("Expected PIN algorithm.");
        const auto parameters = algorithm->find("parameters");
        if (parameters == algorithm->end() || !parameters->is_object())
            return creationFailed("Expected a JSON object.");
        return Json{{"hash", columnText(m_statement, index)},
                    {"salt", columnText(m_statement, index + 1)},
                    {"algorithm", *name},
                    {"version", sqlite3_column_int64(m_statement, index + 3)},
                    {"parameters", *parameters}};
    }

    sqlite3_stmt* m_statement;
    const BackupSection& m_section;
};

// Builds the SELECT whose column order RowMapper counts on: a PinVerifier expands to its four
// columns in the order pinVerifier() reads them. orderBy must not be empty, or the statement would
// end in a bare ORDER BY and fail to prepare.
std::string selectSql(const BackupSection& section)
{
    std::string sql = "SELECT ";
    bool first = true;
    for (const auto& field : section.fields) {
        const std::vector<std::string_view> columns =
            field.kind == FieldKind::PinVerifier ? std::vector<std::string_view>{"pin_hash",
                                                                                 "pin_salt",
                                                                                 "pin_algorithm",
                                                                                 "pin_version"}
                                                 : std::vector<std::string_view>{field.column};
        for (const auto column : columns) {
            if (!first)
                sql += ", ";
            first = false;
            sql += column;
        }
    }
    sql += " FROM " + std::string(section.table) + " ORDER BY ";
    // Without an order SQLite may return rows in any sequence, and the digest depends on that
    // sequence.
    for (std::size_t i = 0; i < section.orderBy.size(); ++i)
        sql += (i ? ", " : "") + std::string(section.orderBy[i]);
    return sql;
}

// The output file and the digest, fed together; the digest skips the integrity member.
class Output
{
public:
    // Binary mode keeps the bytes as given; newline translation could make the file differ from
    // the digested text.
    explicit Output(const std::filesystem::path& path)
        : m_file(path, std::ios::binary | std::ios::trunc)
    {}
    [[nodiscard]] bool good() const { return m_file.good(); }

    void digestOnly(std::string_view text) { m_digest.update(text); }
    // Counts the bytes whether digested or not. A stream error is not reported here; it stays set
    // until close() answers.
    void write(std::string_view text, bool digested = true)
    {
        if (digested)
            m_digest.update(text);
        m_file.write(text.data(), static_cast<std::streamsize>(text.size()));
        m_bytes += static_cast<std::int64_t>(text.size());
    }
    std::string& buffer() { return m_buffer; }
    // Moves the buffered text to both file and digest. A forced call must come before
    // finishDigest(), or the last part of the payload would be missing from the digest.
    void flushBuffer(bool force)
    {
        if (!force && m_buffer.size() < kFlushBytes)
            return;
        write(m_buffer);
        m_buffer.clear();
    }
    std::string finishDigest() { return m_digest.finishHex(); }
    // Neither digested nor added to m_bytes, since the text takes the place of characters already
    // counted; it must therefore have exactly their length.
    void overwrite(std::int64_t offset, std::string_view text)
    {
        m_file.seekp(offset);
        m_file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // A failed write leaves the stream in its failed state, so this one answer covers the earlier
    // writes as well as the final flush.
    bool close()
    {
        m_file.close();
        return !m_file.fail();
    }
    [[nodiscard]] std::int64_t bytes() const { return m_bytes; }

private:
    std::ofstream m_file;
    Sha256Stream m_digest;
    std::string m_buffer;
    std::int64_t m_bytes = 0;
};

// State carried from section to section: total is complete before the first one is written, and
// done runs on across them, so progress counts rows of the whole backup.
struct Snapshot
{
    sqlite3* database;
    Output& output;
    const BackupWriteOptions& options;
    std::int64_t total = 0;
    std::int64_t done = 0;
};

// Appends one member, "name":[...], to the buffer; a table without rows gives an empty array. The
// commas between sections are the caller's job.
Result<void> writeSection(Snapshot& snapshot, const BackupSection& section)
{
    auto statement = prepare(snapshot.database, selectSql(section));
    if (!statement)
        return statement.error();
    auto& out = snapshot.output.buffer();
    appendJsonString(section.name, out);
    out += ":[";
    bool first = true;
    RowMapper mapper(statement->get(), section);
    for (;;) {
        const int step = sqlite3_step(statement->get());
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            return creationFailed(sqlite3_errmsg(snapshot.database));
        auto record = mapper.map();
        if (!record)
            return record.error();
        if (!first)
            out.push_back(',');
        first = false;
        if (auto written = appendCanonicalJson(*record, out); !written)
            return creationFailed(written.error().message);
        snapshot.output.flushBuffer(false);
        // Reports each 1000th row over all sections: 2500 rows give calls at 1000 and 2000, and
        // writeSnapshot makes the closing one at 2500. Without a callback nothing is counted.
        if (snapshot.options.progress && (++snapshot.done % 1000 == 0))
            snapshot.options.progress(snapshot.done, snapshot.total);
    }
    out.push_back(']');
    return success();
}

Result<BackupSummary> readSummary(sqlite3* database)
{
    BackupSummary summary;
    auto statement = prepare(database,
                             "SELECT o.id, o.name FROM application_settings s JOIN organisations o "
                             "ON o.id = s.owner_organisation_id WHERE s.id = 1");
    if (!statement)
        return statement.error();
    // A missing row is accepted: without an owner organisation the id and name keep their
    // defaults.
    if (sqlite3_step(statement->get()) == SQLITE_ROW) {
        summary.organisationId = columnText(statement->get(), 0);
        summary.organisationName = columnText(statement->get(), 1);
    }
    const std::pair<std::int64_t*, const char*> counts[] = {{&summary.users, "users"},
                                                            {&summary.players, "players"},
                                                            {&summary.courts, "courts"},
                                                            {&summary.events, "events"},
                                                            {&summary.games, "games"},
                                                            {&summary.payments, "event_payments"}};
    for (const auto& [count, table] : counts) {
        auto value = scalar(database, std::string("SELECT COUNT(*) FROM ") + table);
        if (!value)
            return value.error();
        *count = *value;
    }
    return summary;
}

// Must run inside the transaction readSnapshot opens, or the summary, the row counts and the rows
// themselves could disagree.
Result<void> writeSnapshot(sqlite3* database,
                           Output& output,
                           const BackupWriteOptions& options,
                           BackupFileResult& result)
{
    auto summary = readSummary(database);
    if (!summary)
        return summary.error();
    result.summary = *summary;
    auto schemaVersion =
        scalar(database, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    if (!schemaVersion)
        return schemaVersion.error();

    Snapshot snapshot{database, output, options};
    for (const auto& section : backupSections()) {
        auto rows = scalar(database, "SELECT COUNT(*) FROM " + std::string(section.table));
        if (!rows)
            return rows.error();
        snapshot.total += *rows;
    }

    EnvelopeFields fields{
        options.applicationVersion, options.createdAt, *schemaVersion, summary->organisationId};
    // A digest cannot cover itself, so the head is built twice: without the digest for hashing,
    // and with a placeholder for the file.
    auto plainHead = envelopeHead(fields);
    // 64 characters is the length of a SHA-256 digest in hex, so writing the real one over it
    // later shifts nothing.
    const std::string placeholder(64, '0');
    auto sealedHead = envelopeHead(fields, placeholder);
    auto tail = envelopeTail(fields);
    if (!plainHead || !sealedHead || !tail)
        return creationFailed("The envelope could not be written.");
    // The file starts with the sealed head, the digest with the plain one; the digest is
    // written into its place once the payload is complete.
    const auto digestOffset = static_cast<std::int64_t>(sealedHead->find(placeholder));
    output.write(*sealedHead, false);
    output.digestOnly(*plainHead);

    auto& out = output.buffer();
    out.push_back('{');
    // Canonical JSON sorts object members by name, and this outer object is put together by hand,
    // so the sections are sorted here. Sorting pointers leaves the order of backupSections()
    // itself alone.
    std::vector<const BackupSection*> byName;
    for (const auto& section : backupSections())
        byName.push_back(&section);
    std::sort(byName.begin(), byName.end(), [](const auto* left, const auto* right) {
        return left->name < right->name;
    });
    for (std::size_t i = 0; i < byName.size(); ++i) {
        if (i)
            out.push_back(',');
        if (auto written = writeSection(snapshot, *byName[i]); !written)
            return written;
    }
    out.push_back('}');
    out += *tail;
    output.flushBuffer(true);
    const auto digest = output.finishDigest();
    // A shorter digest would leave placeholder characters behind, and a longer one would overwrite
    // what follows in the head.
    if (digest.size() != placeholder.size())
        return creationFailed("The digest could not be computed.");
    output.overwrite(digestOffset, digest);
    // The closing report also reaches a caller whose row total is no multiple of 1000, or is 0.
    if (options.progress)
        options.progress(snapshot.total, snapshot.total);
    return success();
}

Result<void> readSnapshot(const std::filesystem::path& databaseFile,
                          Output& output,
                          const BackupWriteOptions& options,
                          BackupFileResult& result)
{
    auto connection = persistence::sqlite::Connection::open(
        databaseFile, persistence::sqlite::OpenMode::ReadOnly);
    if (!connection)
        return creationFailed(connection.error().message);
    sqlite3* database = connection->handle();
    // Waits up to 5 seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(database, 5000);
    // One transaction spans the SELECTs that follow, so they see the database as it stood at the
    // first read, even if another connection commits meanwhile.
    if (sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return creationFailed(sqlite3_errmsg(database));
    auto written = writeSnapshot(database, output, options, result);
    if (!written) {
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        return written;
    }
    if (sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        return creationFailed(sqlite3_errmsg(database));
    }
    return success();
}

} // namespace

Json BackupFileResult::toJson() const
{
    return {{"fileName", fileName},
            {"mediaType", mediaType},
            {"path", path.string()},
            {"bytes", bytes},
            {"createdAt", createdAt},
            {"summary", summary.toJson()}};
}

Result<BackupFileResult> writeBackup(const std::filesystem::path& databaseFile,
                                     const std::filesystem::path& destination,
                                     const BackupWriteOptions& options)
{
    BackupFileResult result;
    result.fileName = destination.filename().string();
    result.path = destination;
    result.createdAt = options.createdAt;
    // The work goes into a neighbour such as "name.json.partial" in the same directory, so
    // finishing takes just a rename, and a file already at the destination stays untouched until
    // the backup is complete.
    auto partial = destination;
    partial += ".partial";
    std::error_code ignored;
    Result<void> written = success();
    {
        // The enclosing block destroys the stream before the file is renamed or removed.
        Output output(partial);
        if (!output.good())
            return creationFailed("The backup file could not be created.");
        // An exception, for instance from running out of memory or from the progress callback,
        // becomes an ordinary error, so the clean-up below still runs.
        try {
            written = readSnapshot(databaseFile, output, options, result);
        } catch (const std::exception& failure) {
            written = creationFailed(failure.what());
        }
        result.bytes = output.bytes();
        // close() stands first so that it is called in either case; its failure is reported only
        // if nothing failed earlier.
        if (!output.close() && written)
            written = creationFailed("The backup file could not be written.");
    }
    if (written) {
        std::error_code renamed;
        std::filesystem::rename(partial, destination, renamed);
        if (renamed)
            written = creationFailed("The backup file could not be written.");
    }
    // Covers a failed rename too. An error from the removal is ignored, so the caller gets the
    // failure that came first.
    if (!written) {
        std::filesystem::remove(partial, ignored);
        return std::move(written).error();
    }
    return result;
}

} // namespace qv::portability
