/*
 * Replaces the contents of the database with the records of a parsed backup. Inside one
 * transaction it empties the tables, turns each JSON record into bound parameters through
 * RecordMapper, inserts them in batches with SQL from insertSql, and then checks references,
 * integrity and readability. The columns from insertSql and the values from RecordMapper both
 * follow the section's field list and have to stay in step. A step that fails ends the run with an
 * error result, so success comes only after the last check.
 */
#include "portability/BackupRestore.h"

#include "domain/ProposalEditingState.h"
#include "domain/RoundCompleteness.h"
#include "foundation/JsonNumber.h"
#include "persistence/IntegrityCheck.h"
#include "persistence/PersistenceError.h"
#include "runtime/EventReader.h"

namespace qv::portability {
namespace {

using persistence::sqlite::Value;

Error restoreError(std::string reason)
{
    return Error::of(ErrorCode::RESTORE_FAILED, std::move(reason));
}

std::string jsonText(const Json& value)
{
    // Writes compact JSON. The replace handler puts the Unicode replacement character in place of
    // invalid UTF-8, where the default handler would throw in the middle of a restore.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Converts one JSON record to SQL parameters, field by field. It keeps a reference, so the record
// must outlive the mapper. Members that no field names are ignored.
class RecordMapper
{
public:
    explicit RecordMapper(const Json& record)
        : m_record(record)
    {}

    // Adds one value on success, or four for a PinVerifier, even when an optional member is
    // absent; skipping one would shift later values into the wrong columns. An error adds nothing.
    Result<void> append(const BackupField& field, persistence::sqlite::Parameters& parameters)
    {
        const std::string name(field.name);
        const auto found = m_record.find(name);
        // An explicit null counts as absent. A record that is not an object has no members to
        // find, so its first required field is reported as missing.
        const bool absent = found == m_record.end() || found->is_null();
        auto missing = [&] { return restoreError("Restore record is missing " + name + "."); };
        auto wrong = [&](std::string_view what) {
            return restoreError("Restore field " + name + " must be " + std::string(what) + ".");
        };
        switch (field.kind) {
        case FieldKind::Text:
        case FieldKind::OptionalText:
            if (absent) {
                if (field.kind == FieldKind::Text)
                    return missing();
                parameters.emplace_back();
                return success();
            }
            if (!found->is_string())
                return wrong("text");
            parameters.emplace_back(found->get<std::string>());
            return success();
        case FieldKind::Integer:
        case FieldKind::OptionalInteger: {
            if (absent) {
                if (field.kind == FieldKind::Integer)
                    return missing();
                parameters.emplace_back();
                return success();
            }
            const auto value = jsonSafeInteger(*found);
            // Booleans are refused explicitly, so true cannot end up stored as 1.
            if (!value || found->is_boolean())
                return wrong("an integer");
            parameters.emplace_back(*value);
            return success();
        }
        case FieldKind::Boolean:
        case FieldKind::TrueOnly:
            if (absent) {
                if (field.kind == FieldKind::Boolean)
                    return missing();
                parameters.emplace_back(std::int64_t{0});
                return success();
            }
            if (!found->is_boolean())
                return wrong("boolean");
            parameters.emplace_back(std::int64_t{found->get<bool>() ? 1 : 0});
            return success();
        case FieldKind::JsonObject:
            if (absent)
                return missing();
            if (!found->is_object())
                return wrong("an object");
            parameters.emplace_back(jsonText(*found));
            return success();
        case FieldKind::JsonValue:
            // Since null counts as absent, a null payload is reported as missing, while 0, false
            // or [] is stored.
            if (absent)
                return missing();
            parameters.emplace_back(jsonText(*found));
            return success();
        case FieldKind::OptionalJson:
            if (absent) {
                parameters.emplace_back();
                return success();
            }
            if (!found->is_object())
                return wrong("an object");
            // The domain parsers only judge the value; what is stored is the JSON as it came, not
            // the parsed form.
            if (field.name == "completeness" && !domain::parseRoundCompleteness(*found))
                return restoreError("Event runtime has invalid round completeness state.");
            if (field.name == "proposalEditing" && !domain::parseProposalEditingState(*found))
                return restoreError("Event runtime has invalid proposal editing state.");
            parameters.emplace_back(jsonText(*found));
            return success();
        case FieldKind::PinVerifier:
            return appendPin(absent ? nullptr : &*found, parameters);
        }
        // Every FieldKind returns above, so only a value outside the enum gets here.
        return wrong("known");
    }

private:
    Result<void> appendPin(const Json* verifier, persistence::sqlite::Parameters& parameters)
    {
        if (!verifier) {
            parameters.insert(parameters.end(), 4, Value());
            return success();
        }
        if (!verifier->is_object())
            return restoreError("Restore field pinVerifier must be an object.");
        RecordMapper pin(*verifier);
        const BackupField hash{"hash", "pin_hash", FieldKind::Text};
        const BackupField salt{"salt", "pin_salt", FieldKind::Text};
        const BackupField algorithm{"algorithm", "pin_algorithm", FieldKind::Text};
        const BackupField version{"version", "pin_version", FieldKind::Integer};
        // The algorithm and its parameters share one column, so both fields name pin_algorithm.
        // The mapper reads only the name and kind of these fields; their order in the loop sets
        // the indexes used below.
        const BackupField pinParameters{"parameters", "pin_algorithm", FieldKind::JsonObject};
        persistence::sqlite::Parameters values;
        // Values go to a local list first, so a bad member leaves the caller's parameters
        // untouched. Passing these checks also means that both at calls below find their member.
        for (const auto* field : {&hash, &salt, &algorithm, &version, &pinParameters}) {
            if (auto appended = pin.append(*field, values); !appended)
                return appended;
        }
        // The column holds one JSON object with the algorithm and its parameters, so values[2] and
        // values[4] serve only as checks and are not copied.
        const Json stored = {{"algorithm", verifier->at("algorithm")},
                             {"parameters", verifier->at("parameters")}};
        parameters.push_back(values[0]);
        parameters.push_back(values[1]);
        parameters.emplace_back(jsonText(stored));
        parameters.push_back(values[3]);
        return success();
    }

    const Json& m_record;
};

// Rows are inserted a few hundred to a statement: one round trip to the storage worker per row
// would make restoring years of club nights take minutes.
constexpr std::size_t kRowsPerStatement = 256;

// "INSERT INTO t (a, b) VALUES (?, ?), (?, ?), ..." for `rows` rows.
std::string insertSql(const BackupSection& section, std::size_t rows)
{
    // Fields and columns can differ in number: users has 12 fields but 15 columns, as pinVerifier
    // takes four. The names come from the layout, never from the backup, whose values are bound
    // instead.
    std::string columns;
    std::string placeholders;
    for (const auto& field : section.fields) {
        const std::vector<std::string_view> names =
            field.kind == FieldKind::PinVerifier ? std::vector<std::string_view>{"pin_hash",
                                                                                 "pin_salt",
                                                                                 "pin_algorithm",
                                                                                 "pin_version"}
                                                 : std::vector<std::string_view>{field.column};
        for (const auto name : names) {
            columns += (columns.empty() ? "" : ", ") + std::string(name);
            placeholders += placeholders.empty() ? "?" : ", ?";
        }
    }
    std::string sql = "INSERT INTO " + std::string(section.table) + " (" + columns + ") VALUES ";
    // Two rows of three columns give (?, ?, ?), (?, ?, ?). With zero rows the statement would end
    // after VALUES and be invalid, so callers must ask for at least one.
    for (std::size_t row = 0; row < rows; ++row)
        sql += (row ? ", (" : "(") + placeholders + ")";
    return sql;
}

// Reads every restored row back through the repositories' strict readers and every event
// through the event reader, exactly as the program will at its next start.
Result<void> readBack(services::ServiceEnvironment& environment,
                      const persistence::Transaction& transaction)
{
    auto& p = environment.persistence;
    auto failed = [](const Error& error) {
        return Error::of(ErrorCode::RESTORE_FAILED,
                         "Restored database failed integrity validation.",
                         {{"reason", error.message}});
    };
    // What counts here is that each reader accepts its rows; the lists are kept only to find the
    // next ids to read. Passing the transaction ties these reads to the restore that is still in
    // progress.
    auto organisations = p.organisations.list(transaction);
    if (!organisations)
        return failed(organisations.error());
    if (auto owner = p.organisations.getOwnerOrganisationId(transaction); !owner)
        return failed(owner.error());
    for (const auto& organisation : *organisations) {
        auto users = p.users.listByOrganisation(organisation.id, transaction);
        if (!users)
            return failed(users.error());
        for (const auto& user : *users) {
            if (auto pin = p.pinCredentials.findByUserId(user.id, transaction); !pin)
                return failed(pin.error());
        }
        if (auto profiles = p.clubEventProfiles.listByOrganisation(organisation.id, transaction);
            !profiles)
            return failed(profiles.error());
    }
    if (auto players = p.players.list(transaction); !players)
        return failed(players.error());
    if (auto courts = p.courts.list(transaction); !courts)
        return failed(courts.error());
    auto events = p.events.list(transaction);
    if (!events)
        return failed(events.error());
    runtime::EventReader reader(environment);
    for (const auto& event : *events) {
        const std::string& id = event.id;
        if (auto state = reader.openEventIn(id, transaction); !state)
            return failed(state.error());
        if (auto entries = p.eventPlayerEntries.listByEvent(id, transaction); !entries)
            return failed(entries.error());
        if (auto dispositions = p.eventPlayerDispositions.listByEvent(id, transaction);
            !dispositions)
            return failed(dispositions.error());
        if (auto pairings = p.eventPlayerPairings.listByEvent(id, transaction); !pairings)
            return failed(pairings.error());
        if (auto history = p.attendance.listEventsByEvent(id, transaction); !history)
            return failed(history.error());
        if (auto proposals = p.pendingProposals.listByEvent(id, transaction); !proposals)
            return failed(proposals.error());
        if (auto runtimeRecord = p.runtimeCheckpoints.findByEvent(id, transaction); !runtimeRecord)
            return failed(runtimeRecord.error());
        if (auto payments = p.eventPayments.listByEvent(id, transaction); !payments)
            return failed(payments.error());
        if (auto snapshot = p.clubEventSnapshots.findByEvent(id, transaction); !snapshot)
            return failed(snapshot.error());
    }
    if (auto running = reader.findRunningEventIn(transaction); !running)
        return failed(running.error());
    return success();
}

} // namespace

// Expects a document that has passed inspection; a missing payload makes at throw. The SQL run on
// database carries no transaction handle, so database must be the connection on which the manager
// opens its transaction.
Result<void> replaceDatabase(services::ServiceEnvironment& environment,
                             persistence::SqlExecutor& database,
                             const Json& document,
                             const BackupProgress& progress)
{
    const Json& payload = document.at("payload");
    std::int64_t total = 0;
    for (const auto& section : backupSections()) {
        if (const auto records = payload.find(section.name); records != payload.end())
            total += static_cast<std::int64_t>(records->size());
    }
    return environment.persistence.transactionManager.run(
        [&](const persistence::Transaction& transaction) -> Result<void> {
            // All deletes come before the first insert, so a section missing from the payload
            // leaves its table empty, whether or not it is marked required.
            for (const auto table : tablesInDeleteOrder()) {
                if (auto deleted = database.run("DELETE FROM " + std::string(table)); !deleted)
                    return deleted.error();
            }
            std::int64_t done = 0;
            for (const auto& section : backupSections()) {
                const auto records = payload.find(section.name);
                if (records == payload.end())
                    continue;
                // Built once per section and reused for each full batch. The widest section,
                // eventRuntime, has 19 columns and so binds 19 * 256 = 4864 values. SQLite limits
                // the number per statement, so mind this when adding columns or raising the batch
                // size.
                const auto fullSql = insertSql(section, kRowsPerStatement);
                persistence::sqlite::Parameters parameters;
                std::size_t pending = 0;
                // For 600 records this sends 256, 256 and 88 rows, and only the last batch needs
                // its own SQL. The parameters and pending are reset together, since the list must
                // hold exactly pending rows.
                auto flush = [&]() -> Result<void> {
                    if (pending == 0)
                        return success();
                    const auto sql =
                        pending == kRowsPerStatement ? fullSql : insertSql(section, pending);
                    if (auto inserted = database.run(sql, parameters); !inserted)
                        return inserted.error();
                    done += static_cast<std::int64_t>(pending);
                    if (progress)
                        progress(done, total);
                    parameters.clear();
                    pending = 0;
                    return success();
                };
                for (const auto& record : *records) {
                    RecordMapper mapper(record);
                    for (const auto& field : section.fields) {
                        if (auto appended = mapper.append(field, parameters); !appended)
                            return appended;
                    }
                    if (++pending == kRowsPerStatement) {
                        if (auto flushed = flush(); !flushed)
                            return flushed;
                    }
                }
                // Sends the rows left over, and does nothing when the record count is zero or a
                // multiple of 256.
                if (auto flushed = flush(); !flushed)
                    return flushed;
            }
            // SQLite returns a row for each broken reference, even while foreign key enforcement
            // is off, so an empty result means there are none.
            auto references = database.query("PRAGMA foreign_key_check");
            if (!references)
                return references.error();
            if (!references->empty())
                return restoreError("Restored data contains invalid references.");
            persistence::IntegrityCheck check(database, environment.clock);
            auto report = check.checkCurrentDatabase();
            if (!report || !report->ok)
                return restoreError("Restored database failed integrity validation.");
            if (auto read = readBack(environment, transaction); !read)
                return read;
            // The last batch already reported done equal to total, before the checks; this call
            // marks their end. For a backup without records it is the only call, with 0 of 0.
            if (progress)
                progress(total, total);
            return success();
        });
}

} // namespace qv::portability
