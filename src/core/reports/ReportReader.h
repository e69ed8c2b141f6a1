#pragma once

#include "foundation/Result.h"
#include "platform/Worker.h"
#include "reports/ReportingService.h"

#include <filesystem>
#include <functional>
#include <future>
#include <memory>

namespace qv::reports {

// Runs reports on a thread of their own over a second, read-only connection to the database
// file. WAL lets it read while the storage worker writes, so a report over years of data never
// holds up a running night's commands or timer steps; the storage worker keeps the only
// writing connection. The connection is opened by the first report and lives on that thread.
class ReportReader
{
public:
    explicit ReportReader(std::filesystem::path databaseFile);
    ~ReportReader();
    ReportReader(const ReportReader&) = delete;
    ReportReader& operator=(const ReportReader&) = delete;

    // Runs `report` on the reader thread; PERSISTENCE_ERROR when the database cannot be opened.
    template <typename R>
    std::future<Result<R>> submit(std::function<Result<R>(const ReportingService&)> report)
    {
        return m_worker.submit<R>([this, report = std::move(report)]() -> Result<R> {
            auto service = open();
            if (!service)
                return service.error();
            return report(**service);
        });
    }

    // Runs `job` on the reader thread with the reporting service, or with null when the
    // database cannot be opened; nothing waits for it.
    void post(std::function<void(const ReportingService*)> job)
    {
        (void)m_worker.submit<bool>([this, job = std::move(job)]() -> Result<bool> {
            auto service = open();
            job(service ? *service : nullptr);
            return true;
        });
    }

private:
    struct Connection;
    Result<const ReportingService*> open();

    std::filesystem::path m_databaseFile;
    // Touched only on the reader thread; released after the thread has stopped.
    std::unique_ptr<Connection> m_connection;
    platform::Worker m_worker{"quorvel-reports"};
};

} // namespace qv::reports
