/*
 * Opens the read-only database connection on first use and builds on it the whole chain a report
 * needs: executor, persistence, environment and reporting service. The chain lives in one heap
 * object that is kept for later reports. SQL passes through an executor that changes the way
 * transactions begin and forwards everything else untouched.
 */
#include "reports/ReportReader.h"

#include "diagnostics/Logger.h"
#include "persistence/ConnectionExecutor.h"
#include "persistence/PersistenceBundle.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

namespace qv::reports {
namespace {

// The transaction manager begins every transaction IMMEDIATE, which takes the write lock: on
// the reader's connection a deferred BEGIN takes a read snapshot instead, so a report sees one
// consistent state without ever waiting for, or holding up, the writer.
class ReadSnapshotExecutor final : public persistence::SqlExecutor
{
public:
    explicit ReadSnapshotExecutor(persistence::sqlite::Connection& connection)
        : m_inner(connection)
    {}

    Result<void> execute(const std::string& script,
                         const diagnostics::OperationContext& operation) override
    {
        // The match is on the exact text, so a begin script spelled in any other way, even with a
        // trailing semicolon, would pass through unchanged and still ask for the write lock.
        return m_inner.execute(script == "BEGIN IMMEDIATE" ? "BEGIN DEFERRED" : script, operation);
    }
    Result<std::vector<persistence::sqlite::Row>>
    query(const std::string& sql,
          const persistence::sqlite::Parameters& parameters,
          const diagnostics::OperationContext& operation) override
    {
        return m_inner.query(sql, parameters, operation);
    }
    Result<std::int64_t> run(const std::string& sql,
                             const persistence::sqlite::Parameters& parameters,
                             const diagnostics::OperationContext& operation) override
    {
        return m_inner.run(sql, parameters, operation);
    }

private:
    persistence::ConnectionExecutor m_inner;
};

} // namespace

// Members are built in the order written and destroyed in reverse, and each initializer uses
// members above it. Reordering them would hand out references to objects that do not exist yet.
struct ReportReader::Connection
{
    explicit Connection(persistence::sqlite::Connection opened)
        : connection(std::move(opened))
    {}

    persistence::sqlite::Connection connection;
    ReadSnapshotExecutor executor{connection};
    platform::SystemClock clock;
    platform::SteadyClock monotonic;
    platform::OpenSslCrypto crypto;
    persistence::PersistenceBundle persistence{
        {executor, diagnostics::NullLogger::instance(), clock, monotonic, &crypto}};
    services::ServiceEnvironment environment{
        persistence, clock, monotonic, crypto, diagnostics::NullLogger::instance()};
    ReportingService service{environment};
};

ReportReader::ReportReader(std::filesystem::path databaseFile)
    : m_databaseFile(std::move(databaseFile))
{}

// Jobs capture the reader's address, so the worker is stopped before any member is destroyed.
// Defined here because destroying the unique_ptr needs the complete Connection type.
ReportReader::~ReportReader()
{
    m_worker.terminate();
}

Result<const ReportingService*> ReportReader::open()
{
    // A failed open leaves the pointer empty, so the next report tries again. The returned service
    // belongs to m_connection and is valid only as long as the reader.
    if (!m_connection) {
        auto opened = persistence::sqlite::Connection::open(
            m_databaseFile, persistence::sqlite::OpenMode::ReadOnly);
        if (!opened)
            return Error::of(ErrorCode::PERSISTENCE_ERROR, "Reports could not open the database.");
        m_connection = std::make_unique<Connection>(std::move(*opened));
    }
    return &m_connection->service;
}

} // namespace qv::reports
