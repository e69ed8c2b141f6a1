/*
 * Runs report work and file saves on a shared reader's thread and brings the answers back to the
 * GUI thread. The first request fetches the database path and the preferences through the window's
 * session; later ones go straight to the cached reader. Callers pass a context object, and answers
 * for a context that has been destroyed are dropped. Preferences become usable only once that
 * first fetch has succeeded.
 */
#include "facades/ReportsFacadeImpl.h"

#include "host/DesktopHost.h"
#include "platform/GuiDispatcher.h"
#include "reports/ReportReader.h"
#include "window/WindowController.h"

#include <QPointer>

#include <map>
#include <mutex>

namespace qv::app {
namespace {

// One reader per database file for the whole program, so closing a report screen never waits
// for a report still running on it.
std::shared_ptr<reports::ReportReader> sharedReader(const std::filesystem::path& database)
{
    static std::mutex mutex;
    // Allocated once and never deleted, so no reader is torn down while the program's static
    // objects are being destroyed.
    static auto* readers =
        new std::map<std::filesystem::path, std::shared_ptr<reports::ReportReader>>();
    // Held across lookup and creation, so two callers with the same path cannot each make a
    // reader.
    const std::lock_guard lock(mutex);
    // Paths compare by their text: "a/x.db" and "a/./x.db" would get two readers.
    auto& reader = (*readers)[database];
    if (!reader)
        reader = std::make_shared<reports::ReportReader>(database);
    return reader;
}

// What the session step hands back. The preferences pointer is borrowed from the session's
// services.
struct ReaderAccess
{
    std::filesystem::path database;
    platform::KeyValueStore* preferences = nullptr;
};

} // namespace

ReportsFacadeImpl::ReportsFacadeImpl(WindowController& controller,
                                     DesktopHost& host,
                                     QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_host(host)
{}

void ReportsFacadeImpl::onReader(QObject* context,
                                 std::function<void(reports::ReportReader&)> use,
                                 std::function<void()> unavailable)
{
    // With a reader cached, use runs immediately inside this call; otherwise it runs later, from
    // the session's answer. Callers must cope with both.
    if (m_reader) {
        use(*m_reader);
        return;
    }
    QPointer<QObject> guard(context);
    m_controller.withSession<ReaderAccess>(
        this,
        tr("Reporting is unavailable."),
        [](ServiceSession& session) -> Result<ReaderAccess> {
            return ReaderAccess{session.services.storage().databasePath(),
                                &session.services.preferences()};
        },
        [this, guard, use = std::move(use), unavailable = std::move(unavailable)](
            Result<ReaderAccess> access) {
            // When the context is gone, neither use nor unavailable is called.
            if (!guard)
                return;
            if (!access) {
                unavailable();
                return;
            }
            m_preferences = access->preferences;
            // Several requests may have been waiting for their first answer; the first to arrive
            // sets the reader and the rest keep it.
            if (!m_reader)
                m_reader = sharedReader(access->database);
            use(*m_reader);
        });
}

// Work computes on the reader's thread and returns a closure, and only that closure runs on the
// GUI thread. Work must therefore not touch widgets itself.
void ReportsFacadeImpl::run(QObject* context, Work work, std::function<void()> unavailable)
{
    QPointer<QObject> guard(context);
    // Shared because two paths may need it: no session, or a reader that has no service to offer.
    auto fallback = std::make_shared<std::function<void()>>(std::move(unavailable));
    onReader(
        context,
        [guard, work = std::move(work), fallback](reports::ReportReader& reader) {
            reader.post([guard, work, fallback](const reports::ReportingService* service) {
                std::function<void()> deliver =
                    service ? work(*service) : std::function<void()>(*fallback);
                // The guard is tested on the GUI thread just before delivery, so a screen closed
                // during a long report hears nothing.
                postToGui([guard, deliver] {
                    if (guard)
                        deliver();
                });
            });
        },
        [fallback] { (*fallback)(); });
}

void ReportsFacadeImpl::saveFile(QObject* context,
                                 std::string suggestedName,
                                 std::string bytes,
                                 std::function<void(Result<std::string>)> done)
{
    QPointer<QObject> guard(context);
    auto finish = std::make_shared<std::function<void(Result<std::string>)>>(std::move(done));
    // The posted job holds the host and not this facade, so the host must outlive any save still
    // waiting.
    DesktopHost* host = &m_host;
    // The closures are copied on their way to the reader; sharing the buffer means the file's
    // bytes are not copied with them.
    auto content = std::make_shared<std::string>(std::move(bytes));
    onReader(
        context,
        [guard, finish, host, content, suggestedName](reports::ReportReader& reader) {
            // Written on the reader's thread: a large PDF never holds up the window.
            reader.post(
                [guard, finish, host, content, suggestedName](const reports::ReportingService*) {
                    // The service argument is ignored, so a file can be saved even when the reader
                    // has none. On success the caller gets the name the host reports, not the
                    // suggested one.
                    const auto outcome = host->save(suggestedName, *content);
                    Result<std::string> saved =
                        outcome.success
                            ? Result<std::string>(outcome.fileName)
                            : Result<std::string>(Error::of(ErrorCode::PERSISTENCE_ERROR,
                                                            "Couldn't save " + suggestedName));
                    postToGui([guard, finish, saved] {
                        if (guard)
                            (*finish)(saved);
                    });
                });
        },
        [finish] { (*finish)(Error::of(ErrorCode::QUERY_FAILED, "Reporting is unavailable.")); });
}

std::filesystem::path ReportsFacadeImpl::exportsFolder() const
{
    return m_host.fileSaver().exportsFolder();
}

// Answers with no value both for a missing key and before the preferences have been fetched.
std::optional<std::string> ReportsFacadeImpl::preference(const std::string& key) const
{
    return m_preferences ? m_preferences->get(key) : std::nullopt;
}

void ReportsFacadeImpl::setPreference(const std::string& key, const std::string& value)
{
    // Does nothing until a request has fetched the preferences.
    if (m_preferences)
        m_preferences->set(key, value);
}

} // namespace qv::app
