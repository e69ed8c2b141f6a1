#pragma once

#include "reports/ReportsFacade.h"

#include <QObject>

#include <memory>

namespace qv::platform {
class KeyValueStore;
}
namespace qv::reports {
class ReportReader;
}

namespace qv::app {

class DesktopHost;
class WindowController;

// Reports on the window's data: computed on the report reader's thread over a read-only
// connection of its own, so the service thread (commands, the timer driver) never waits for
// them. The reader is shared by every report screen of the program and lives until exit.
class ReportsFacadeImpl final : public QObject, public ui::ReportsFacade
{
    Q_OBJECT

public:
    ReportsFacadeImpl(WindowController& controller, DesktopHost& host, QObject* parent);

    void run(QObject* context, Work work, std::function<void()> unavailable) override;
    void saveFile(QObject* context,
                  std::string suggestedName,
                  std::string bytes,
                  std::function<void(Result<std::string>)> done) override;
    [[nodiscard]] std::filesystem::path exportsFolder() const override;
    [[nodiscard]] std::optional<std::string> preference(const std::string& key) const override;
    void setPreference(const std::string& key, const std::string& value) override;

private:
    void onReader(QObject* context,
                  std::function<void(reports::ReportReader&)> use,
                  std::function<void()> unavailable);

    WindowController& m_controller;
    DesktopHost& m_host;
    std::shared_ptr<reports::ReportReader> m_reader;
    platform::KeyValueStore* m_preferences = nullptr;
};

} // namespace qv::app
