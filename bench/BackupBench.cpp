// Backups of a five-year club history: writing one, inspecting it and restoring it, each as the
// program does it (quorvel-cli's service calls). Then a running night's round end while a
// backup or an integrity check runs in the same program: the night's steps run on a service
// thread with its timer, as in a window, and the long read runs as the Data Management screen
// runs it (checked on the service thread, then read on a thread of its own over a read-only
// connection). The time reported for those is the lateness of the night's next timer step in
// a playing round: from its deadline to the step done. For comparison, "BackupOnTheServiceThread"
// runs the same backup as one job of the service thread, which the screen never does.
//
// The history is generated once per run into a scratch profile (about half a minute). Set
// QUORVEL_BENCH_CLUB_PROFILE to a profile written by quorvel-generate-club to use a copy of it.
// Peak memory is measured on quorvel-cli (backup, inspect, restore) with /usr/bin/time -v.

#include "ClubGenerator.h"
#include "SharedFixture.h"
#include "application/IntegrityCheckFacade.h"
#include "application/LocalStorage.h"
#include "diagnostics/Logger.h"
#include "domain/EnumText.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/LockService.h"
#include "platform/ServiceLoop.h"
#include "portability/BackupService.h"
#include "runtime/EventReader.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/progression/TimerDriver.h"
#include "runtime/progression/TimerProgression.h"
#include "services/ServiceEnvironment.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace qv;
namespace fs = std::filesystem;
using bench::check;

// The wall clock of the night: real time, moved forward between measurements so that the next
// deadline is always a moment away.
class NightClock final : public platform::Clock
{
public:
    [[nodiscard]] std::int64_t nowMs() const override { return steadyMs() + m_offset.load(); }
    void setNowMs(std::int64_t nowMs) { m_offset.store(nowMs - steadyMs()); }

private:
    static std::int64_t steadyMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::atomic<std::int64_t> m_offset{0};
};

template <typename T>
T value(Result<T> result, const char* what)
{
    if (!result)
        throw std::runtime_error(std::string(what) + ": " + result.error().describe());
    return std::move(result).value();
}

class Club
{
public:
    static Club* instance(std::string& failure)
    {
        return bench::sharedFixture<Club>([] { return std::unique_ptr<Club>(new Club()); },
                                          failure);
    }

    ~Club()
    {
        m_loop.reset();
        m_progression.reset();
        m_executor.reset();
        m_backups.reset();
        m_services.reset();
        m_persistence.reset();
        if (m_storage)
            (void)m_storage->close();
        std::error_code ignored;
        fs::remove_all(m_scratch, ignored);
    }
    Club(const Club&) = delete;
    Club& operator=(const Club&) = delete;

    portability::BackupService& backups() { return *m_backups; }
    const fs::path& backupFolder() const { return m_backupFolder; }
    fs::path databaseFile() const { return m_storage->databasePath(); }
    platform::ServiceLoop& loop() { return *m_loop; }
    NightClock& clock() { return m_clock; }
    // The first backup written, for the inspection and restore benchmarks.
    const fs::path& referenceBackup()
    {
        if (m_reference.empty())
            m_reference = value(m_backups->createBackup(portability::BackupActor::localTool(),
                                                        m_backupFolder / "reference"),
                                "reference backup")
                              .path;
        return m_reference;
    }

    // Runs the night's steps (on the service thread, as the timer would) until it is in a
    // playing round, and sets the clock `leadMs` before its next deadline. Answers it. A step
    // that fails (a round that cannot be locked) blocks the night locally, as in the driver.
    std::int64_t approachTimerStep(std::int64_t leadMs)
    {
        bool blocked = false;
        for (int step = 0; step < 40; ++step) {
            auto state = m_loop->invoke(
                [this] { return runtime::EventReader(*m_services).openEvent(m_nightId); });
            if (!state)
                throw std::runtime_error("night: " + state.error().describe());
            const auto deadline = runtime::nextDriverDeadline(*state, m_clock.nowMs(), blocked, 0);
            if (!deadline || !state->runtime)
                throw std::runtime_error("the night does not move by itself");
            // Any step of a playing round will do: the round end when it is next, else the
            // checks before it (the generated night's next round breaks a rule, so the driver
            // checks it again every few seconds and the round end itself is refused).
            if (state->runtime->phase == domain::RuntimePhase::ROUND_PLAYING) {
                m_clock.setNowMs(*deadline - leadMs);
                return *deadline;
            }
            m_clock.setNowMs(*deadline);
            auto stepped = m_loop->invoke([this] { return advance(); });
            blocked = !stepped.ok();
            if (std::getenv("QUORVEL_BENCH_TRACE"))
                std::fprintf(stderr,
                             "step %d phase %s deadline %lld: %s\n",
                             step,
                             std::string(domain::enumName(state->runtime->phase)).c_str(),
                             static_cast<long long>(*deadline),
                             stepped ? "ok" : stepped.error().describe().c_str());
        }
        throw std::runtime_error("no round end within 40 steps");
    }

    // Puts the night back as the reference backup has it, with the clock at that moment, so
    // that each measurement starts from the same night.
    void resetNight()
    {
        (void)value(
            m_backups->restoreBackup(portability::BackupActor::localTool(), referenceBackup()),
            "night reset");
        m_clock.setNowMs(m_startMs);
    }

    // One step of the night's clock, on the service thread.
    Result<runtime::ProgressionOutcome> advance()
    {
        return m_progression->advance(m_nightId, true);
    }

private:
    Club()
    {
        m_scratch =
            fs::temp_directory_path() / ("quorvel-bench-backup-" + std::to_string(::getpid()));
        fs::remove_all(m_scratch);
        std::int64_t nowMs = 0;
        if (const char* given = std::getenv("QUORVEL_BENCH_CLUB_PROFILE");
            given != nullptr && *given != '\0') {
            fs::copy(given, m_scratch, fs::copy_options::recursive);
        } else {
            auto club = bench::generateClubDatabase(m_scratch, bench::ClubShape{});
            if (!club)
                throw std::runtime_error(club.error().describe());
            nowMs = club->nowMs;
        }
        m_backupFolder = m_scratch / "bench-backups";
        m_storage = std::make_unique<application::LocalStorage>(
            application::LocalStorage::Options{m_scratch, nullptr, &m_clock, &m_steady, {}});
        check(m_storage->open(), "the club database did not open");
        m_persistence = std::make_unique<persistence::PersistenceBundle>(
            persistence::PersistenceServices{m_storage->client(),
                                             diagnostics::NullLogger::instance(),
                                             m_clock,
                                             m_steady,
                                             &m_crypto});
        m_services = std::make_unique<services::ServiceEnvironment>(services::ServiceEnvironment{
            *m_persistence, m_clock, m_steady, m_crypto, diagnostics::NullLogger::instance()});
        m_locks = std::make_unique<platform::LockService>(m_scratch);
        m_backups = std::make_unique<portability::BackupService>(
            portability::BackupService::Options{*m_services,
                                                m_storage->client(),
                                                m_storage->databasePath(),
                                                *m_locks,
                                                nullptr,
                                                m_scratch / "safety-backups",
                                                {},
                                                portability::kDefaultBackupSizeLimit,
                                                {},
                                                {}});
        m_executor = std::make_unique<runtime::MatchingExecutor>(runtime::MatchingExecutor::Options{
            &diagnostics::NullLogger::instance(), &m_steady, &m_clock, &m_crypto, {}});
        m_progression = std::make_unique<runtime::TimerProgression>(*m_services, *m_executor);
        auto running = value(runtime::EventReader(*m_services).findRunningEvent(), "running night");
        if (!running)
            throw std::runtime_error("the club has no running night");
        m_nightId = running->id;
        if (nowMs == 0)
            nowMs = running->startedAt.value_or(0);
        m_clock.setNowMs(nowMs);
        m_startMs = nowMs;
        m_loop = std::make_unique<platform::ServiceLoop>("quorvel-service", m_clock);
    }

    fs::path m_scratch;
    fs::path m_backupFolder;
    fs::path m_reference;
    NightClock m_clock;
    platform::SteadyClock m_steady;
    platform::OpenSslCrypto m_crypto;
    std::unique_ptr<application::LocalStorage> m_storage;
    std::unique_ptr<persistence::PersistenceBundle> m_persistence;
    std::unique_ptr<services::ServiceEnvironment> m_services;
    std::unique_ptr<platform::LockService> m_locks;
    std::unique_ptr<portability::BackupService> m_backups;
    std::unique_ptr<runtime::MatchingExecutor> m_executor;
    std::unique_ptr<runtime::TimerProgression> m_progression;
    std::unique_ptr<platform::ServiceLoop> m_loop;
    std::string m_nightId;
    std::int64_t m_startMs = 0;
};

Club* clubOrSkip(benchmark::State& state)
{
    std::string failure;
    Club* club = Club::instance(failure);
    if (!club)
        state.SkipWithError(failure.c_str());
    return club;
}

void backupOfTheFiveYearClub(benchmark::State& state)
{
    Club* club = clubOrSkip(state);
    if (!club)
        return;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto written = club->backups().createBackup(portability::BackupActor::localTool(),
                                                    club->backupFolder() / "timed");
        if (!written) {
            state.SkipWithError(written.error().describe().c_str());
            return;
        }
        bytes = written->bytes;
        state.PauseTiming();
        std::error_code ignored;
        fs::remove(written->path, ignored);
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void inspectionOfTheFiveYearClub(benchmark::State& state)
{
    Club* club = clubOrSkip(state);
    if (!club)
        return;
    const auto file = club->referenceBackup();
    const auto options = club->backups().inspectionOptions();
    for (auto _ : state) {
        auto inspected = portability::inspectBackupFile(file, options).inspection;
        if (!inspected.valid || !inspected.compatible) {
            state.SkipWithError("the club's own backup did not pass inspection");
            return;
        }
        benchmark::DoNotOptimize(inspected.summary.games);
    }
}

// Inspection, the safety backup of the current data and the replacement in one transaction,
// with its checks and the read-back of every restored row.
void restoreOfTheFiveYearClub(benchmark::State& state)
{
    Club* club = clubOrSkip(state);
    if (!club)
        return;
    const auto file = club->referenceBackup();
    for (auto _ : state) {
        auto restored = club->backups().restoreBackup(portability::BackupActor::localTool(), file);
        if (!restored) {
            state.SkipWithError(restored.error().describe().c_str());
            return;
        }
    }
}

enum class Load
{
    None,
    Backup,
    IntegrityCheck,
    BackupOnTheServiceThread
};

// How late a round end commits while the load runs. The load starts a second before the
// deadline and lasts several seconds, so the round end falls in the middle of it.
void timerStepLateness(benchmark::State& state, Load load)
{
    Club* club = clubOrSkip(state);
    if (!club)
        return;
    constexpr std::int64_t kLeadMs = 1000;
    double worstMs = 0;
    try {
        club->resetNight();
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    for (auto _ : state) {
        std::int64_t deadline = 0;
        try {
            deadline = club->approachTimerStep(kLeadMs);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            return;
        }
        std::thread reader;
        auto backup = value(club->backups().prepareBackup(portability::BackupActor::localTool(),
                                                          club->backupFolder() / "load"),
                            "prepared backup");
        switch (load) {
        case Load::None:
            break;
        case Load::Backup:
            reader = std::thread([backup] { (void)backup.write(); });
            break;
        case Load::IntegrityCheck:
            reader = std::thread([file = club->databaseFile()] {
                (void)application::PreparedIntegrityCheck{file}.run();
            });
            break;
        case Load::BackupOnTheServiceThread:
            club->loop().post([backup] { (void)backup.write(); });
            break;
        }
        std::promise<std::int64_t> committed;
        std::string failure;
        club->loop().scheduleAt(deadline, [club, &committed, &failure] {
            auto step = club->advance();
            if (!step)
                failure = step.error().describe();
            // A refused step (the generated night's next round breaks a rule, so its round
            // end is refused until the operator looks at it) still did its work on time.
            committed.set_value(club->clock().nowMs());
        });
        const std::int64_t at = committed.get_future().get();
        if (reader.joinable())
            reader.join();
        club->loop().invoke([] { return 0; }); // the load on the service thread is over too
        if (!failure.empty())
            state.counters["refused"] = 1;
        const double latenessMs = static_cast<double>(at - deadline);
        worstMs = std::max(worstMs, latenessMs);
        state.SetIterationTime(latenessMs / 1000.0);
        std::error_code ignored;
        fs::remove_all(club->backupFolder() / "load", ignored);
    }
    state.counters["worst_ms"] = worstMs;
}

} // namespace

BENCHMARK(backupOfTheFiveYearClub)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(inspectionOfTheFiveYearClub)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK(restoreOfTheFiveYearClub)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);
BENCHMARK_CAPTURE(timerStepLateness, Alone, Load::None)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(timerStepLateness, DuringBackup, Load::Backup)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(timerStepLateness, DuringIntegrityCheck, Load::IntegrityCheck)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(timerStepLateness, BackupOnTheServiceThread, Load::BackupOnTheServiceThread)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
