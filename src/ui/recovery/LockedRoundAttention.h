#pragma once

#include "runtime/EventState.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace qv::ui {
class ActionButton;
}

namespace qv::ui::recovery {

class RecoveryAlert;

// What stands in the way of a locked next round: courts that can no longer be played and
// proposed players who can no longer play.
struct LockedRoundIssues
{
    QStringList messages;
    bool playersAffected = false;
    bool courtsAffected = false;
    // The first affected player who keeps together with a partner.
    std::optional<std::string> pairedPlayerId;

    [[nodiscard]] bool any() const { return !messages.isEmpty(); }
};

LockedRoundIssues lockedRoundIssues(const runtime::EventState& state);

struct LockedRoundCallbacks
{
    // Closes the drawer and opens the next round for editing.
    std::function<void()> beginEditing;
    std::function<void()> rebuild;
    std::function<void(const std::string& playerId)> returnToWaiting;
};

// "Locked round needs attention": shown only while the locked next round has an issue, with the
// ways to mend it. Every button needs the controlling window and nothing in flight.
class LockedRoundAttention final : public QWidget
{
    Q_OBJECT

public:
    explicit LockedRoundAttention(LockedRoundCallbacks callbacks, QWidget* parent = nullptr);

    void setEvent(const runtime::EventState& state, bool enabled);

private:
    LockedRoundCallbacks m_callbacks;
    LockedRoundIssues m_issues;
    RecoveryAlert* m_alert;
    ActionButton* m_replace;
    ActionButton* m_move;
    ActionButton* m_rebuild;
    ActionButton* m_returnPartner;
};

} // namespace qv::ui::recovery
