#pragma once

#include "shell/Routes.h"

#include <QObject>

#include <functional>
#include <vector>

namespace qv::app {

// The window's address and history. Every navigation passes the guards of the route table;
// a redirect replaces the current history entry, anything else pushes a new one. The guards
// are evaluated again (once per turn of the event loop, however many changes arrive) whenever
// the application state or the signed-in user changes.
class Navigator final : public QObject
{
    Q_OBJECT

public:
    using ContextSource = std::function<shell::GuardContext()>;

    explicit Navigator(ContextSource context, QObject* parent = nullptr);

    // Goes to an address ("/reports?search=x"). Addresses that do not begin with "/", or begin
    // with "//", are ignored.
    void navigate(const QString& address);
    void replace(const QString& address);
    void back();
    void forward();
    [[nodiscard]] bool canGoBack() const { return m_index > 0; }
    [[nodiscard]] bool canGoForward() const
    {
        return m_index + 1 < static_cast<int>(m_history.size());
    }

    // Asks for the guards to be evaluated again; coalesced to once per event-loop turn.
    void scheduleReevaluation();

    [[nodiscard]] const shell::Navigation& current() const { return m_current; }
    [[nodiscard]] QString currentAddress() const;

signals:
    // The route to show changed (or was re-confirmed after a re-evaluation moved it).
    void routeChanged(const qv::shell::Navigation& navigation);

private:
    void go(const shell::Location& requested, bool replaceEntry);
    void settle(const shell::Location& requested, bool replaceEntry, bool notifyAlways);

    ContextSource m_context;
    std::vector<shell::Location> m_history;
    int m_index = -1;
    shell::Navigation m_current;
    bool m_reevaluationPending = false;
};

} // namespace qv::app
