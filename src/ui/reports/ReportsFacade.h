#pragma once

#include "foundation/Result.h"
#include "reports/ReportingService.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv::ui {

// What the report screens need from the program: reports computed off the service thread (a
// report over years of data never holds up a running night), saving files into the exports
// folder, and the lasting preferences the finance download numbers its files with.
class ReportsFacade
{
public:
    virtual ~ReportsFacade() = default;

    // Runs `work` on the report reader's thread; the function it returns then runs on the GUI
    // thread unless `context` is gone by then. Without running services `unavailable` runs on
    // the GUI thread instead.
    using Work = std::function<std::function<void()>(const reports::ReportingService&)>;
    virtual void run(QObject* context, Work work, std::function<void()> unavailable) = 0;

    // Saves `bytes` under `suggestedName` in the exports folder; the saved file's name, or the
    // failure. `done` runs on the GUI thread.
    virtual void saveFile(QObject* context,
                          std::string suggestedName,
                          std::string bytes,
                          std::function<void(Result<std::string>)> done) = 0;
    // A new free path in the exports folder for a file that is written elsewhere (the PDF).
    [[nodiscard]] virtual std::filesystem::path exportsFolder() const = 0;

    [[nodiscard]] virtual std::optional<std::string> preference(const std::string& key) const = 0;
    virtual void setPreference(const std::string& key, const std::string& value) = 0;
};

// Runs one report through the facade; `done` gets its result on the GUI thread, or
// QUERY_FAILED "Reporting is unavailable." when the services are not running.
template <typename R>
void requestReport(ReportsFacade& facade,
                   QObject* context,
                   std::function<Result<R>(const reports::ReportingService&)> report,
                   std::function<void(Result<R>)> done)
{
    auto shared = std::make_shared<std::function<void(Result<R>)>>(std::move(done));
    facade.run(
        context,
        [report = std::move(report), shared](const reports::ReportingService& service) {
            auto answer = std::make_shared<Result<R>>(report(service));
            return std::function<void()>([answer, shared] { (*shared)(std::move(*answer)); });
        },
        [shared] { (*shared)(Error::of(ErrorCode::QUERY_FAILED, "Reporting is unavailable.")); });
}

} // namespace qv::ui
