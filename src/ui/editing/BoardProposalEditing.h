#pragma once

#include "editing/ProposalDragController.h"
#include "editing/ProposalEditingFacade.h"
#include "editing/ProposalStartDialog.h"
#include "runtime/control/EventSession.h"
#include "widgets/Toast.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace qv::ui::editing {

// The board's side of editing the next round: beginning a session, changing the draft by drag
// and drop, keyboard or the next-assignment selectors, rebuilding, approving and choosing when
// a late round starts. One editing call at a time; every outcome and refusal is published to
// the operator. Calls are ignored outside the controlling window and without a facade.
class BoardProposalEditing final : public QObject
{
    Q_OBJECT

public:
    using Publish = std::function<void(Toast::Severity, const QString&)>;

    // `facade` may be null: then nothing can be edited. `board` parents the start dialog.
    BoardProposalEditing(ProposalEditingFacade* facade, Publish publish, QWidget* board);
    ~BoardProposalEditing() override;

    void setFacade(ProposalEditingFacade* facade) { m_facade = facade; }
    [[nodiscard]] bool hasFacade() const { return m_facade != nullptr; }

    // The event as the window shows it now, and the signed-in user's role.
    void setSession(const runtime::EventSessionState& session, std::optional<domain::Role> role);

    // The adjustment permission holds and a facade exists.
    [[nodiscard]] bool possible() const;
    // Why editing is not possible, for the board's caption.
    [[nodiscard]] QString refusal() const;
    [[nodiscard]] bool callInFlight() const { return m_callInFlight; }
    [[nodiscard]] bool adjusting() const { return m_adjusting; }
    [[nodiscard]] bool busy() const { return m_callInFlight || m_adjusting; }
    [[nodiscard]] bool controller() const;
    [[nodiscard]] const std::optional<domain::ProposalEditingState>& session() const
    {
        return m_drag.view().session;
    }
    [[nodiscard]] bool sessionEditing() const { return m_drag.view().sessionEditing(); }
    [[nodiscard]] bool awaitingStartChoice() const;
    [[nodiscard]] const ProposalDragController& drag() const { return m_drag; }
    [[nodiscard]] QString lastFailure() const { return m_lastFailure; }
    [[nodiscard]] ProposalStartDialog* startDialog() const { return m_dialog; }

    // The header's editing button: reopens the start dialog, approves, or begins editing.
    void headerAction();
    // "Rebuild Proposals": rebuilds the open session's draft, or begins one first.
    void rebuildFromBoard();
    void openStartDialog();

    void begin(domain::EditingEntrySource source, std::function<void()> afterSuccess = {});
    void approve();
    void rebuild();
    void choose(StartChoice choice);

    // Drag and drop: a drag picked `item` up; it ended; it was dropped on `target` (true when
    // the change was sent).
    void startDrag(const EditItem& item);
    void endDrag();
    [[nodiscard]] bool canDrop(const EditItem& target) const;
    bool drop(const EditItem& target);
    // Keyboard: Enter on an item selects it, or moves the selection onto it; Escape cancels.
    void enter(const EditItem& item);
    void escape();
    [[nodiscard]] bool isSelected(const EditItem& item) const;
    [[nodiscard]] bool isEligibleTarget(const EditItem& item) const
    {
        return m_drag.isEligibleTarget(item);
    }

    // The next-assignment selectors of an empty court: one slot per player (4 for doubles, 2 for
    // singles), each empty or a player id. They start empty in every new session.
    [[nodiscard]] int fillSlots() const;
    [[nodiscard]] std::vector<std::string> fillChoice(const std::string& courtId) const;
    void setFillChoice(const std::string& courtId, int slot, const std::string& playerId);
    [[nodiscard]] bool canFill(const std::string& courtId) const;
    void fill(const std::string& courtId);

signals:
    // Something the board shows changed: call in flight, session, selection.
    void changed();

private:
    [[nodiscard]] board::EventRef eventRef() const;
    void select(const EditItem& item, bool keyboard);
    void makeSelection(const EditItem& item, bool keyboard);
    void apply(const Selection& selection, const runtime::ProposalAdjustment& adjustment);
    void run(std::function<void(ProposalEditingFacade::Done<EditingOutcome>)> call,
             std::function<void(const EditingOutcome&)> onSuccess);
    void fail(const QString& message);
    void setCallInFlight(bool inFlight);
    void updateDialog();
    [[nodiscard]] bool canStartNow() const;

    ProposalEditingFacade* m_facade;
    Publish m_publish;
    QWidget* m_board;
    runtime::EventSessionState m_session;
    ProposalDragController m_drag;
    bool m_callInFlight = false;
    bool m_adjusting = false;
    QString m_lastFailure;
    QPointer<ProposalStartDialog> m_dialog;
    // The event first shown, and the sessions whose restoration was announced.
    std::optional<std::string> m_shownEventId;
    std::set<std::string> m_announced;
    std::optional<domain::ProposalEditingStatus> m_lastStatus;
    std::string m_fillSessionId;
    std::map<std::string, std::vector<std::string>> m_fill;
};

} // namespace qv::ui::editing
