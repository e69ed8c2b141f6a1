/*
 * Owns the storage worker and the client that talks to it, and takes them from construction
 * through opening to closing. The constructor only wires the two together; open() must succeed
 * before queries are of use. Closing goes through the client first and then ends the worker.
 */
#include "LocalStorage.h"

#include "persistence/StorageOptions.h"

namespace qv::application {
namespace {

const platform::SystemClock s_systemClock;
const platform::SteadyClock s_steadyClock;

} // namespace

LocalStorage::LocalStorage(Options options)
    : m_options(std::move(options))
{
    // Missing collaborators are replaced by objects of static lifetime, so the pointers passed on
    // below are never null.
    if (!m_options.logger)
        m_options.logger = &diagnostics::NullLogger::instance();
    if (!m_options.clock)
        m_options.clock = &s_systemClock;
    if (!m_options.monotonic)
        m_options.monotonic = &s_steadyClock;
    // The worker comes first because the client is given a reference to it.
    m_worker = std::make_unique<persistence::StorageWorker>(persistence::StorageWorker::Config{
        m_options.profileDirectory, m_options.clock, m_options.monotonic, m_options.logger, {}});
    m_client = std::make_unique<persistence::StorageClient>(
        *m_worker, *m_options.logger, *m_options.monotonic, m_options.startupEvents);
}

LocalStorage::~LocalStorage()
{
    [[maybe_unused]] auto closed = close();
}

Result<void> LocalStorage::open()
{
    persistence::StorageOptions options;
    options.storageMode = std::string(persistence::kDesktopSahpool);
    auto initialized = m_client->initialize(options);
    if (!initialized)
        return initialized.error();
    // Reached only after a successful initialise; its result becomes the result of opening.
    return m_client->migrate();
}

Result<void> LocalStorage::close(std::chrono::milliseconds limit)
{
    if (m_closed)
        return success();
    // Set before the attempt, so a failed close is not repeated: later calls, the destructor's
    // included, answer success.
    m_closed = true;
    auto closed = m_client->close(limit);
    // Runs even when the client failed to close, and gets the full limit again, not what is left
    // of it.
    m_worker->terminate(limit);
    return closed;
}

std::filesystem::path LocalStorage::databasePath() const
{
    return m_options.profileDirectory / "quorvel-sahpool" / "quorvel.sqlite3";
}

Result<std::optional<std::int64_t>> LocalStorage::schemaVersion()
{
    // With versions 1, 2 and 3 recorded this gives 3. On an empty table MAX still yields one row,
    // holding NULL.
    auto rows = m_client->query("SELECT MAX(version) AS version FROM schema_migrations");
    if (!rows)
        return rows.error();
    if (rows->empty())
        return std::optional<std::int64_t>();
    const auto* value = rows->front().find("version");
    return value ? persistence::sqlite::integerOf(*value) : std::optional<std::int64_t>();
}

} // namespace qv::application
