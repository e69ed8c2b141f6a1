/*
 * Creates, saves, inspects and restores backups and checks data integrity, answering through
 * callbacks. Creating, inspecting and checking go in two stages: a short step with the startup
 * coordinator gathers what is needed, then a detached thread does the long part and posts its
 * answer back to the GUI thread. Saving needs only the second stage, while restoring happens
 * wholly in the coordinator step and answers to the window. A created backup stays in a staging
 * folder until it is copied to the user's destination, and the facade deletes the ones it created
 * when it is destroyed.
 */
#include "facades/DataManagementFacadeImpl.h"

#include "administration/DataManagementRestoredNotice.h"
#include "application/BackupFacade.h"
#include "application/IntegrityCheckFacade.h"
#include "host/DesktopHost.h"
#include "host/FileManager.h"
#include "platform/GuiDispatcher.h"
#include "window/WindowController.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

namespace qv::app {
namespace {

// Where created backups wait until the user saves them: inside the profile, never seen.
constexpr const char* kStagingFolder = "backup-staging";
// Progress reaches the screen at most this often.
constexpr std::int64_t kProgressIntervalMs = 100;

// Runs `job` on a thread of its own and hands its answer to `done` on the GUI thread, unless
// `context` was destroyed meanwhile. The thread is not joined: a screen closed during a long
// backup must not wait for it.
template <typename T>
void runAway(QObject* context, std::function<Result<T>()> job, std::function<void(Result<T>)> done)
{
    QPointer<QObject> guard(context);
    std::thread([guard, job = std::move(job), done = std::move(done)]() mutable {
        // Starts out as a failure, so there is a complete result to hand over whatever the job
        // does. It is shared because the worker fills it and the GUI callback later moves it out.
        auto answer = std::make_shared<Result<T>>(
            Error::of(ErrorCode::UNEXPECTED_FAILURE, "The data operation failed."));
        // An exception leaving a thread's function would terminate the whole process, so a
        // throwing job is turned into an ordinary error that carries the exception's text.
        try {
            *answer = job();
        } catch (const std::exception& failure) {
            *answer = Error::of(ErrorCode::UNEXPECTED_FAILURE, failure.what());
        }
        // The guard is tested inside the posted call, not on the worker: there the context cannot
        // vanish between the test and the use, as GUI objects are destroyed on that same thread.
        postToGui([guard, answer, done = std::move(done)] {
            if (guard)
                done(std::move(*answer));
        });
    }).detach();
}

// Progress reported on any thread, passed to the GUI thread now and then (always the end).
portability::BackupProgress guiProgress(QObject* context,
                                        ui::DataManagementFacade::Progress progress)
{
    // With no progress callback the returned function is empty too, so whoever reports must be
    // able to take an empty one.
    if (!progress)
        return {};
    QPointer<QObject> guard(context);
    // Held by pointer because the returned function gets copied into other closures; all copies
    // then share one time stamp and one rate limit.
    auto last = std::make_shared<std::atomic<std::int64_t>>(0);
    return [guard, progress = std::move(progress), last](std::int64_t done, std::int64_t total) {
        // The steady clock is used since a change of the system time could otherwise hold back
        // reports or let them flood through.
        const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        // With the last report at 1000 ms, 40 of 100 at 1060 ms is dropped and at 1100 ms is
        // passed on. 100 of 100 passes at any moment, as does any report whose total is zero.
        if (done < total && now - last->load() < kProgressIntervalMs)
            return;
        last->store(now);
        postToGui([guard, progress, done, total] {
            if (guard)
                progress(done, total);
        });
    };
}

// The values are matched by position, so their order must follow the field order of
// ui::DataSummary. The same holds for the other conversions below.
ui::DataSummary summaryOf(const portability::BackupSummary& summary)
{
    return {summary.organisationName,
            summary.users,
            summary.players,
            summary.courts,
            summary.events,
            summary.games,
            summary.payments};
}

// Keeps validity and compatibility apart and carries the warnings and errors along, so an unusable
// backup is still a successful answer that describes what was found.
ui::BackupCheck checkOf(const portability::BackupInspection& inspection)
{
    return {inspection.valid,
            inspection.compatible,
            inspection.formatVersion,
            inspection.schemaVersion,
            inspection.applicationVersion,
            inspection.createdAt,
            summaryOf(inspection.summary),
            inspection.warnings,
            inspection.errors};
}

// Copies the verdict and the number of records checked, then adds one finding per issue in the
// report's order.
ui::IntegrityOutcome outcomeOf(const persistence::IntegrityReport& report)
{
    ui::IntegrityOutcome outcome{report.ok, report.statistics.recordsChecked, {}};
    for (const auto& issue : report.issues) {
        using Severity = ui::IntegrityFinding::Severity;
        // Any severity other than error or warning becomes Info, including one added to the
        // enumeration later.
        const Severity severity =
            issue.severity == persistence::IntegritySeverity::ERROR     ? Severity::Error
            : issue.severity == persistence::IntegritySeverity::WARNING ? Severity::Warning
                                                                        : Severity::Info;
        outcome.findings.push_back({severity, issue.code, issue.message, issue.recordReference});
    }
    return outcome;
}

// Removes backups left waiting in the staging folder by an earlier screen or run.
void clearStaging(const std::filesystem::path& folder)
{
    // Taking an error code keeps a missing folder from throwing: the iteration is then simply
    // empty. A file that cannot be removed is passed over and the loop goes on.
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        const auto name = entry.path().filename().string();
        // Only names with the backup prefix are deleted; anything else in the folder stays.
        if (name.starts_with("quorvel-backup-"))
            std::filesystem::remove(entry.path(), failed);
    }
}

} // namespace

DataManagementFacadeImpl::DataManagementFacadeImpl(WindowController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{}

DataManagementFacadeImpl::~DataManagementFacadeImpl()
{
    // A destructor must not throw, so failures are ignored. What is left behind can still be
    // cleared when the next backup is prepared.
    std::error_code ignored;
    for (const auto& file : m_created)
        std::filesystem::remove(file, ignored);
}

// Prepares the backup with the coordinator, writes it on a separate thread and answers with the
// staged file, which saveBackup can then copy out. A failure in either stage ends the chain with
// that stage's error.
void DataManagementFacadeImpl::createBackup(Progress progress, Done<ui::CreatedBackup> done)
{
    QPointer<DataManagementFacadeImpl> self(this);
    m_controller.withCoordinator<Result<portability::PreparedBackup>>(
        this,
        [](application::StartupCoordinator& coordinator) -> Result<portability::PreparedBackup> {
            std::filesystem::path staging;
            // Without services there is no profile directory to take the folder from, so the path
            // stays empty and nothing is cleared.
            if (auto* services = coordinator.services()) {
                staging = services->options().profileDirectory / kStagingFolder;
                // Clearing comes before the preparation, so it cannot remove anything this backup
                // puts there.
                clearStaging(staging);
            }
            return application::BackupFacade(coordinator).prepareBackup(staging);
        },
        [self, progress = std::move(progress), done = std::move(done)](
            Result<portability::PreparedBackup> prepared) mutable {
            if (!prepared) {
                done(prepared.error());
                return;
            }
            auto report = guiProgress(self, std::move(progress));
            runAway<portability::BackupFileResult>(
                self,
                [prepared = std::move(*prepared), report] { return prepared.write(report); },
                [self, done = std::move(done)](Result<portability::BackupFileResult> written) {
                    if (!written) {
                        done(written.error());
                        return;
                    }
                    // self needs no test here, because runAway calls back only while this same
                    // object exists. The path is recorded before the answer goes out, so the
                    // destructor removes the staged file even if the user never saves it.
                    self->m_created.push_back(written->path);
                    done(ui::CreatedBackup{written->fileName,
                                           written->path,
                                           written->bytes,
                                           written->createdAt,
                                           summaryOf(written->summary)});
                });
        });
}

// Copies the staged file, leaving the original in place, so the same backup can be saved again to
// another destination.
void DataManagementFacadeImpl::saveBackup(const ui::CreatedBackup& backup,
                                          const std::filesystem::path& destination,
                                          Done<std::filesystem::path> done)
{
    runAway<std::filesystem::path>(
        this,
        [source = backup.file, destination]() -> Result<std::filesystem::path> {
            namespace fs = std::filesystem;
            std::error_code failed;
            // The suffix is appended to the whole name, so club.bak is first written as
            // club.bak.partial in the same folder. An interrupted copy therefore never appears
            // under the chosen name.
            auto partial = destination;
            partial += ".partial";
            fs::copy_file(source, partial, fs::copy_options::overwrite_existing, failed);
            // The file holds every PIN verifier: only its owner may read it.
            if (!failed)
                fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, failed);
            // Being in the same folder, the finished copy can be renamed instead of copied again,
            // replacing an existing file of that name. Until this step an older file there is
            // untouched.
            if (!failed)
                fs::rename(partial, destination, failed);
            if (failed) {
                // Cleaning up uses its own error code, since reusing the first would overwrite the
                // reason reported below.
                std::error_code ignored;
                fs::remove(partial, ignored);
                return Error::of(ErrorCode::PERSISTENCE_ERROR,
                                 "The backup could not be saved to " + destination.string() + ".",
                                 {{"reason", failed.message()}});
            }
            return destination;
        },
        std::move(done));
}

// Fetches the inspection options from the coordinator, then reads the file on a separate thread.
// The progress argument is not used, so callers get only the final answer.
void DataManagementFacadeImpl::inspectBackup(const std::filesystem::path& file,
                                             Progress,
                                             Done<ui::BackupCheck> done)
{
    QPointer<DataManagementFacadeImpl> self(this);
    m_controller.withCoordinator<Result<portability::InspectionOptions>>(
        this,
        [](application::StartupCoordinator& coordinator) {
            return application::BackupFacade(coordinator).inspectionOptions();
        },
        [self, file, done = std::move(done)](
            Result<portability::InspectionOptions> options) mutable {
            if (!options) {
                done(options.error());
                return;
            }
            runAway<ui::BackupCheck>(
                self,
                [file, options = *options]() -> Result<ui::BackupCheck> {
                    // A damaged or incompatible backup is reported within the check itself; an
                    // error result comes only from failing to get the options or from an
                    // exception.
                    return checkOf(portability::inspectBackupFile(file, options).inspection);
                },
                std::move(done));
        });
}

void DataManagementFacadeImpl::restoreBackup(const std::filesystem::path& file,
                                             Progress progress,
                                             Done<ui::RestoreOutcome> done)
{
    // A successful restore restarts the window, which closes this screen: the answer goes to
    // the window, which says where the safety backup is.
    QPointer<DataManagementFacadeImpl> self(this);
    // The top-level window is looked up now, while this facade surely exists. If the parent is not
    // a widget the pointer stays null and no completion notice is shown.
    auto* owner = qobject_cast<QWidget*>(parent());
    QPointer<QWidget> window = owner ? owner->window() : nullptr;
    auto report = guiProgress(this, std::move(progress));
    // The controller is the context here, not this facade, so that closing the screen does not
    // take the answer with it. self and window are then tested separately, as either may be gone.
    m_controller.withCoordinator<Result<portability::RestoreResult>>(
        &m_controller,
        [file, report](application::StartupCoordinator& coordinator) {
            return application::BackupFacade(coordinator).restoreBackup(file, report);
        },
        [self, window, done = std::move(done)](Result<portability::RestoreResult> restored) {
            if (!restored) {
                if (self)
                    done(restored.error());
                return;
            }
            const ui::RestoreOutcome outcome{
                restored->restoredAt, summaryOf(restored->summary), restored->safetyBackup.path};
            // The notice depends only on the window, so it appears even when the screen that asked
            // has closed; done is called only if the facade still exists.
            if (window)
                ui::showRestoreCompleted(window, outcome, [safety = outcome.safetyBackup] {
                    showInFileManager(safety);
                });
            if (self)
                done(outcome);
        });
}

// Takes a prepared check from the coordinator and runs it on a separate thread. Problems found in
// the data arrive as findings in a successful outcome; an error means the check could not be
// prepared or carried out.
void DataManagementFacadeImpl::checkIntegrity(Done<ui::IntegrityOutcome> done)
{
    QPointer<DataManagementFacadeImpl> self(this);
    m_controller.withCoordinator<Result<application::PreparedIntegrityCheck>>(
        this,
        [](application::StartupCoordinator& coordinator) {
            return application::IntegrityCheckFacade(coordinator).prepare();
        },
        [self,
         done = std::move(done)](Result<application::PreparedIntegrityCheck> prepared) mutable {
            if (!prepared) {
                done(prepared.error());
                return;
            }
            runAway<ui::IntegrityOutcome>(
                self,
                [prepared = *prepared]() -> Result<ui::IntegrityOutcome> {
                    auto report = prepared.run();
                    if (!report)
                        return report.error();
                    return outcomeOf(*report);
                },
                std::move(done));
        });
}

std::filesystem::path DataManagementFacadeImpl::backupFolder() const
{
    const auto& exports = m_controller.host().fileSaver().exportsFolder();
    std::error_code failed;
    // An existing folder is not an error, so this also covers the usual case. If the folder cannot
    // be created, the default download folder is offered instead.
    std::filesystem::create_directories(exports, failed);
    return failed ? defaultDownloadFolder() : exports;
}

void DataManagementFacadeImpl::showInFolder(const std::filesystem::path& file)
{
    showInFileManager(file);
}

} // namespace qv::app
