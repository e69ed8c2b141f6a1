/*
 * Runs a StorageEngine on a worker thread and gives callers futures for its answers. Requests are
 * wrapped by submit, which holds a share of the engine for as long as the job exists. initialize
 * does more on the calling thread: it refuses bad options at once and lets equal requests share
 * one pending outcome, guarded by m_initializeMutex. terminate interrupts the running statement,
 * stops the thread and, only if the thread has finished, closes the engine from the calling
 * thread.
 */
#include "persistence/StorageWorker.h"

#include "persistence/StorageEngine.h"

namespace qv::persistence {
namespace {

// Static because the engine keeps only a pointer to its clock; a local object would be gone after
// the constructor.
const platform::Clock& systemClock()
{
    static const platform::SystemClock clock;
    return clock;
}

const platform::MonotonicClock& steadyClock()
{
    static const platform::SteadyClock clock;
    return clock;
}

// The shared state keeps the value after the promise is destroyed, so a refusal needs no trip to
// the worker thread.
template <typename T>
std::shared_future<Result<T>> readyFuture(Result<T> value)
{
    std::promise<Result<T>> promise;
    promise.set_value(std::move(value));
    return promise.get_future().share();
}

} // namespace

StorageWorker::StorageWorker(Config config)
    : m_requestHook(std::move(config.requestHook))
    , m_engine(std::make_shared<StorageEngine>(
          StorageEngine::Config{std::move(config.profileDirectory),
                                config.clock != nullptr ? config.clock : &systemClock(),
                                config.monotonic != nullptr ? config.monotonic : &steadyClock(),
                                config.logger}))
    , m_worker(std::string(kThreadName))
{}

StorageWorker::~StorageWorker()
{
    terminate();
}

// The hook runs inside the job, just before the engine is called. method is captured as a view
// without copying its text, so it must outlive the job; the callers here pass string literals.
template <typename R, typename F>
std::future<Result<R>> StorageWorker::submit(std::string_view method, F job)
{
    // The job keeps the engine alive, so an abandoned thread never outlives what it uses.
    return m_worker.submit<R>(
        [engine = m_engine, hook = m_requestHook, method, job = std::move(job)]() -> Result<R> {
            if (hook)
                hook(method);
            return job(*engine);
        });
}

std::shared_future<Result<InitializeResult>>
StorageWorker::initialize(StorageOptions options, diagnostics::OperationContext operation)
{
    // Allowed off the worker thread because the flag is atomic. The engine repeats this check, as
    // the flag may be set while the request waits.
    if (m_engine->restartRequired())
        return readyFuture<InitializeResult>(Error::of(ErrorCode::STORAGE_RESTART_REQUIRED));
    if (auto valid = validateStorageOptions(options); !valid)
        return readyFuture<InitializeResult>(valid.error());

    // Held from the check until the new request is stored, so two callers cannot both find nothing
    // pending and submit twice.
    std::lock_guard lock(m_initializeMutex);
    // A wait of zero seconds only polls. While a request is unfinished, equal options join it and
    // different ones conflict; once it has finished, a new request goes to the engine, which knows
    // whether storage is still open.
    if (m_pendingInitialize
        && m_pendingInitialize->outcome.wait_for(std::chrono::seconds(0))
               != std::future_status::ready) {
        if (m_pendingInitialize->options == options)
            return m_pendingInitialize->outcome;
        return readyFuture<InitializeResult>(
            Error::of(ErrorCode::STORAGE_SETTINGS_CONFLICT,
                      "SQLite worker is initializing with different storage settings."));
    }
    // The job copies the options, because the originals are moved into m_pendingInitialize
    // afterwards.
    auto outcome =
        submit<InitializeResult>("INITIALIZE", [options, operation](StorageEngine& engine) {
            return engine.initialize(options, operation);
        }).share();
    m_pendingInitialize = PendingInitialize{std::move(options), outcome};
    return outcome;
}

std::future<Result<void>> StorageWorker::migrate(diagnostics::OperationContext operation)
{
    return submit<void>("MIGRATE",
                        [operation](StorageEngine& engine) { return engine.migrate(operation); });
}

std::future<Result<void>> StorageWorker::execute(std::string script)
{
    // The script moves into the job, which may run after the caller's string is gone.
    return submit<void>("EXECUTE", [script = std::move(script)](StorageEngine& engine) {
        return engine.execute(script);
    });
}

std::future<Result<std::vector<sqlite::Row>>> StorageWorker::query(std::string sql,
                                                                   sqlite::Parameters parameters)
{
    return submit<std::vector<sqlite::Row>>(
        "QUERY", [sql = std::move(sql), parameters = std::move(parameters)](StorageEngine& engine) {
            return engine.query(sql, parameters);
        });
}

std::future<Result<std::int64_t>> StorageWorker::run(std::string sql, sqlite::Parameters parameters)
{
    return submit<std::int64_t>(
        "RUN", [sql = std::move(sql), parameters = std::move(parameters)](StorageEngine& engine) {
            return engine.run(sql, parameters);
        });
}

std::future<Result<void>> StorageWorker::close()
{
    return submit<void>("CLOSE", [](StorageEngine& engine) { return engine.close(); });
}

std::future<Result<std::vector<StartupEvent>>> StorageWorker::drainStartupEvents()
{
    return submit<std::vector<StartupEvent>>(
        "DRAIN", [](StorageEngine& engine) -> Result<std::vector<StartupEvent>> {
            return engine.drainStartupEvents();
        });
}

bool StorageWorker::failed() const
{
    return m_worker.failure().has_value();
}

bool StorageWorker::terminate(std::chrono::milliseconds limit)
{
    // Comes first so that a long statement can stop early; otherwise it could use up the limit and
    // leave the thread abandoned.
    m_engine->interrupt();
    const bool finished = m_worker.terminate(limit);
    // A close still queued was rejected with the rest; with the worker thread gone the engine
    // can be closed here, so the database and its owner lock are released at once. An
    // abandoned thread keeps the engine to itself.
    if (finished)
        (void)m_engine->close();
    return finished;
}

} // namespace qv::persistence
