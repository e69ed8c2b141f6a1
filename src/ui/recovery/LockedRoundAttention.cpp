/*
 * Works out which courts and players keep a locked next round from being played, and shows the
 * result as a warning with buttons to mend it. A free function turns an event state into messages
 * and flags. The widget stores that result on every setEvent call and derives its own visibility,
 * the button labels and which buttons appear from it. Clicks change nothing here: they go to the
 * owner's callbacks, and the warning clears once a later setEvent brings a state without issues.
 */
#include "recovery/LockedRoundAttention.h"

#include "recovery/RecoveryAlert.h"
#include "recovery/RecoveryText.h"
#include "widgets/ActionButton.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace qv::ui::recovery {

// Court problems are listed before player problems, and messages follow the order of the
// proposal's assignments. An empty result means either that no locked round is pending or that
// nothing stands in its way.
LockedRoundIssues lockedRoundIssues(const runtime::EventState& state)
{
    LockedRoundIssues issues;
    const auto& runtime = state.runtime;
    // All three are needed: a proposal that exists but is not locked yet yields no issues.
    if (!runtime || !runtime->nextRoundLockedAt || !state.pendingProposal)
        return issues;
    // The proposal is a variant; get_if gives null when it holds something other than a proposed
    // round.
    const auto* round = std::get_if<domain::ProposedRound>(&state.pendingProposal->proposal);
    if (!round)
        return issues;
    for (const auto& assignment : round->assignments) {
        const domain::Court* court = state.findCourt(assignment.courtId);
        const auto eventCourt = std::find_if(
            state.eventCourts.begin(), state.eventCourts.end(), [&](const domain::EventCourt& c) {
                return c.courtId == assignment.courtId;
            });
        // The court must be active itself and also enabled for this event, so a court missing from
        // either list counts as unusable.
        const bool usable =
            court && court->active && eventCourt != state.eventCourts.end() && eventCourt->enabled;
        if (!usable) {
            // Falls back to the raw id, so the operator can still tell which court is meant when
            // its record is gone.
            const QString name = court ? QString::fromStdString(court->name)
                                       : QString::fromStdString(assignment.courtId);
            issues.messages << QObject::tr("%1 is unavailable for the locked round.").arg(name);
            issues.courtsAffected = true;
        }
    }
    std::set<std::string> seen;
    for (const auto& assignment : round->assignments)
        for (const auto& team : assignment.teams)
            for (const auto& playerId : team.playerIds) {
                // Reports a player once, even if the proposal names the same id in several teams.
                if (!seen.insert(playerId).second)
                    continue;
                const domain::Attendance* attendance = state.findAttendance(playerId);
                const auto disposition = std::find_if(state.eventPlayerDispositions.begin(),
                                                      state.eventPlayerDispositions.end(),
                                                      [&](const domain::EventPlayerDisposition& d) {
                                                          return d.playerId == playerId;
                                                      });
                // A player without a disposition entry counts as staying; an entry with any value
                // but RETURN_TO_WAITING counts as leaving.
                const bool leaving = disposition != state.eventPlayerDispositions.end()
                                     && disposition->futureDisposition
                                            != domain::FutureDisposition::RETURN_TO_WAITING;
                // A missing attendance record counts as unavailable. A player marked AVAILABLE is
                // still reported when leaving, since the locked round lies in the future.
                if (attendance && attendance->status == domain::AttendanceStatus::AVAILABLE
                    && !leaving)
                    continue;
                // Only active pairings count; an ended one leaves the plain message.
                const bool paired = std::any_of(state.eventPlayerPairings.begin(),
                                                state.eventPlayerPairings.end(),
                                                [&](const domain::EventPlayerPairing& p) {
                                                    return p.isActive() && p.contains(playerId);
                                                });
                const QString name = playerName(state, playerId);
                issues.messages
                    << (paired
                            ? QObject::tr("%1 is unavailable and belongs to a Keep Together pair.")
                                  .arg(name)
                            : QObject::tr("%1 is unavailable.").arg(name));
                issues.playersAffected = true;
                // Keeps the first match only. With paired players A and then B both affected, both
                // get a message but the id stays A.
                if (paired && !issues.pairedPlayerId)
                    issues.pairedPlayerId = playerId;
            }
    return issues;
}

LockedRoundAttention::LockedRoundAttention(LockedRoundCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_alert(new RecoveryAlert(this))
    , m_replace(new ActionButton(ActionButton::Variant::Warning, tr("Replace Player"), this))
    , m_move(new ActionButton(ActionButton::Variant::Warning, tr("Move Match"), this))
    , m_rebuild(new ActionButton(ActionButton::Variant::Secondary, tr("Rebuild Round"), this))
    , m_returnPartner(
          new ActionButton(ActionButton::Variant::Secondary, tr("Return partner to Waiting"), this))
{
    setObjectName(QStringLiteral("lockedRoundAttention"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_alert->setObjectName(QStringLiteral("lockedRoundAlert"));
    layout->addWidget(m_alert);
    auto* buttons = new QHBoxLayout;
    for (auto* button : {m_replace, m_move, m_rebuild, m_returnPartner}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_replace, &QPushButton::clicked, this, [this] {
        if (m_callbacks.beginEditing)
            m_callbacks.beginEditing();
    });
    connect(m_move, &QPushButton::clicked, this, [this] {
        if (m_callbacks.beginEditing)
            m_callbacks.beginEditing();
    });
    connect(m_rebuild, &QPushButton::clicked, this, [this] {
        if (m_callbacks.rebuild)
            m_callbacks.rebuild();
    });
    // Reads the id at click time, so it acts on the state last given to setEvent and not on the
    // one present when the widget was built.
    connect(m_returnPartner, &QPushButton::clicked, this, [this] {
        if (m_callbacks.returnToWaiting && m_issues.pairedPlayerId)
            m_callbacks.returnToWaiting(*m_issues.pairedPlayerId);
    });
    // Stays hidden until setEvent finds an issue.
    hide();
}

// Call again after each change of the event or of what the operator may do, because both the
// issues and the enabled state are computed only here.
void LockedRoundAttention::setEvent(const runtime::EventState& state, bool enabled)
{
    m_issues = lockedRoundIssues(state);
    // With no issues the texts and buttons keep their old values, which is harmless to the display
    // because the whole widget is hidden.
    setVisible(m_issues.any());
    if (!m_issues.any())
        return;
    m_alert->show(Toast::Severity::Warning,
                  m_issues.messages.join(QLatin1Char('\n')),
                  tr("Locked round needs attention"));
    // One affected paired player is enough to switch the label to the pair, even if other affected
    // players are unpaired.
    m_replace->setLabel(m_issues.pairedPlayerId ? tr("Replace Pair") : tr("Replace Player"));
    m_replace->setVisible(m_issues.playersAffected);
    m_move->setVisible(m_issues.courtsAffected);
    m_returnPartner->setVisible(m_issues.pairedPlayerId.has_value());
    // A button whose callback was not supplied stays disabled whatever the caller passes. Rebuild
    // has no visibility rule of its own, so it is offered for court and player issues alike.
    m_replace->setEnabled(enabled && m_callbacks.beginEditing);
    m_move->setEnabled(enabled && m_callbacks.beginEditing);
    m_rebuild->setEnabled(enabled && m_callbacks.rebuild);
    m_returnPartner->setEnabled(enabled && m_callbacks.returnToWaiting);
}

} // namespace qv::ui::recovery
