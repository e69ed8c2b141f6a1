#pragma once

#include "domain/ProposalEditingState.h"
#include "domain/User.h"
#include "runtime/EventState.h"
#include "runtime/control/EventController.h"
#include "runtime/proposals/PendingProposals.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The rules of moving players in the next round's draft by drag and drop or by keyboard, kept
// apart from the widgets so that they can be checked without a mouse.
namespace qv::ui::editing {

// A name the operator can pick up or aim at: a waiting player, or a player proposed on a court.
struct EditItem
{
    enum class Kind
    {
        WAITING,
        PROPOSED
    };
    Kind kind = Kind::WAITING;
    std::string playerId;
    // The proposed court; empty for a waiting player.
    std::string courtId;

    static EditItem waiting(std::string playerId)
    {
        return {Kind::WAITING, std::move(playerId), {}};
    }
    static EditItem proposed(std::string courtId, std::string playerId)
    {
        return {Kind::PROPOSED, std::move(playerId), std::move(courtId)};
    }
    // One key per item, for finding its widget again after the board was rebuilt.
    [[nodiscard]] std::string key() const;

    friend bool operator==(const EditItem&, const EditItem&) = default;
};

// A picked-up item and the draft it was picked up from: it only counts while the proposal,
// the event revision and the editing session are still the ones it was made on.
struct Selection
{
    EditItem item;
    std::string proposalId;
    std::int64_t revision = 0;
    std::string sessionId;

    friend bool operator==(const Selection&, const Selection&) = default;
};

// The next round as editing sees it now.
struct EditingView
{
    // Why this window may not change the draft; empty when it may.
    std::optional<std::string> refusal;
    std::string eventId;
    std::int64_t revision = 0;
    std::optional<std::string> proposalId;
    std::optional<domain::ProposalEditingState> session;
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    // court id -> the players proposed there.
    std::vector<std::pair<std::string, std::vector<std::string>>> proposedCourts;
    // Waiting players who may come into the draft: waiting, active in the club, staying after
    // this round, and not proposed.
    std::set<std::string> eligibleWaiting;
    // Who may fill an empty court: active, available, staying, not proposed (those playing now
    // included).
    std::vector<std::string> fillCandidates;

    [[nodiscard]] bool permitted() const { return !refusal.has_value(); }
    [[nodiscard]] bool sessionEditing() const
    {
        return session && session->status == domain::ProposalEditingStatus::EDITING;
    }
    [[nodiscard]] bool isProposedOn(const std::string& courtId, const std::string& playerId) const;
    [[nodiscard]] bool courtHasProposal(const std::string& courtId) const;
    // Whether the selection still belongs to this draft.
    [[nodiscard]] bool matches(const Selection& selection) const;
};

EditingView editingView(const runtime::EventState& state,
                        std::optional<domain::Role> role,
                        std::optional<runtime::ControlMode> mode);

// The change that moving `source` onto `target` makes, or nothing (waiting onto waiting, or an
// item onto itself).
std::optional<runtime::ProposalAdjustment> adjustmentFor(const EditItem& source,
                                                         const EditItem& target);

// The drag source, the keyboard selection and the counter that tells a late answer from a
// current one. `busy` is an editing call or an adjustment in flight: nothing is picked up or
// dropped meanwhile.
class ProposalDragController
{
public:
    void setView(EditingView view);
    [[nodiscard]] const EditingView& view() const { return m_view; }
    void setBusy(bool busy) { m_busy = busy; }
    [[nodiscard]] bool busy() const { return m_busy; }

    // Editing is possible and no call runs: items may be picked up and dropped.
    [[nodiscard]] bool interactive() const { return m_view.permitted() && !m_busy; }
    // Whether `item` may be picked up at all (a waiting item only for an eligible player; a
    // proposed item while the player is still on that court).
    [[nodiscard]] bool isSource(const EditItem& item) const;

    // Every start of a drag or a keyboard selection moves the counter; the answer to a begin
    // made for an older start is ignored.
    std::uint64_t nextStart() { return ++m_counter; }
    [[nodiscard]] std::uint64_t counter() const { return m_counter; }

    // Makes the selection from the current draft, when the session is editing.
    std::optional<Selection> selectionFor(const EditItem& item) const;
    void setDragSource(std::optional<Selection> selection) { m_drag = std::move(selection); }
    void setKeyboardSelection(std::optional<Selection> selection)
    {
        m_keyboard = std::move(selection);
    }
    [[nodiscard]] const std::optional<Selection>& dragSource() const { return m_drag; }
    [[nodiscard]] const std::optional<Selection>& keyboardSelection() const { return m_keyboard; }
    void endDrag();
    void clearSelections();

    // Whether dropping `source` on `target` is allowed now.
    [[nodiscard]] bool allowed(const Selection& source, const EditItem& target) const;
    // The selection that targets are outlined for: the drag source, else the keyboard selection.
    [[nodiscard]] const std::optional<Selection>& active() const;
    [[nodiscard]] bool isEligibleTarget(const EditItem& target) const;

private:
    void dropStale();

    EditingView m_view;
    bool m_busy = false;
    std::uint64_t m_counter = 0;
    std::optional<Selection> m_drag;
    std::optional<Selection> m_keyboard;
};

} // namespace qv::ui::editing
