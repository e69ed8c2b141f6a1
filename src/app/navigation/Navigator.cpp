/*
 * Keeps a list of visited locations with an index into it and resolves each request to a route.
 * Navigating, replacing, stepping back or forward and the deferred re-evaluation all end in
 * settle(), which runs the guards, writes the resolved location into the history, updates
 * m_current and then emits routeChanged.
 */
#include "navigation/Navigator.h"

#include "platform/QtConversions.h"

#include <QTimer>

namespace qv::app {

Navigator::Navigator(ContextSource context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{}

QString Navigator::currentAddress() const
{
    return toQString(m_current.location.toString());
}

void Navigator::navigate(const QString& address)
{
    const std::string text = toStdString(address);
    if (!shell::isInternalAddress(text))
        return;
    go(shell::Location::parse(text), false);
}

void Navigator::replace(const QString& address)
{
    const std::string text = toStdString(address);
    if (!shell::isInternalAddress(text))
        return;
    go(shell::Location::parse(text), true);
}

void Navigator::back()
{
    if (!canGoBack())
        return;
    --m_index;
    // Asking for replacement writes the result over the entry just stepped to, so the entries
    // ahead survive for forward().
    settle(m_history[static_cast<std::size_t>(m_index)], true, true);
}

void Navigator::forward()
{
    if (!canGoForward())
        return;
    ++m_index;
    settle(m_history[static_cast<std::size_t>(m_index)], true, true);
}

void Navigator::scheduleReevaluation()
{
    if (m_reevaluationPending)
        return;
    m_reevaluationPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so a request made by a routeChanged handler is queued for another turn
        // instead of being lost.
        m_reevaluationPending = false;
        if (m_index >= 0)
            settle(m_history[static_cast<std::size_t>(m_index)], true, false);
    });
}

void Navigator::go(const shell::Location& requested, bool replaceEntry)
{
    settle(requested, replaceEntry, true);
}

// The requested location may be an element of m_history, so it is resolved before the vector is
// touched. Only the re-evaluation passes false for notifyAlways, and so stays silent when neither
// location nor route id differs.
void Navigator::settle(const shell::Location& requested, bool replaceEntry, bool notifyAlways)
{
    const auto navigation = shell::resolveNavigation(requested, m_context());
    // A redirect replaces the entry that asked for it.
    const bool replaceCurrent = (replaceEntry || navigation.redirected) && m_index >= 0;
    if (replaceCurrent) {
        m_history[static_cast<std::size_t>(m_index)] = navigation.location;
    } else {
        // Drops the entries ahead of the current one: with A, B, C and index 1, going to D leaves
        // A, B, D and index 2. Before the first navigation the index is -1, which gives size 0.
        m_history.resize(static_cast<std::size_t>(m_index + 1));
        m_history.push_back(navigation.location);
        ++m_index;
    }
    const bool changed =
        !(navigation.location == m_current.location) || navigation.route.id != m_current.route.id;
    m_current = navigation;
    if (changed || notifyAlways)
        emit routeChanged(m_current);
}

} // namespace qv::app
