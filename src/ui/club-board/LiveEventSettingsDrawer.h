#pragma once

#include "club-board/BoardContext.h"
#include "runtime/EventState.h"
#include "widgets/SideDrawer.h"

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace qv::ui {
class ActionButton;
class DurationField;
class EmphasisChoice;
class FormErrorArea;
class FormRow;
class PlainLabel;
} // namespace qv::ui

namespace qv::ui::board {

// The night's settings, changed while it runs: timings for the stages still to come, the fee
// for later check-ins, the automatic start and which courts are in play. Settings that changed
// elsewhere since the drawer opened are refused rather than overwritten.
class LiveEventSettingsDrawer final : public SideDrawer
{
    Q_OBJECT

public:
    LiveEventSettingsDrawer(BoardContext context, const runtime::EventState& state, QWidget* host);

private:
    void buildEmphasisChoice();
    void updateSaveButton();
    void save();

    BoardContext m_context;
    runtime::LiveSettings m_basedOn;
    DurationField* m_playing;
    DurationField* m_changeover;
    DurationField* m_preparation;
    DurationField* m_lock;
    QLineEdit* m_fee;
    FormRow* m_feeRow;
    QCheckBox* m_autoStart;
    // Disabled until the stored choice has been read, so an unread choice is never saved.
    EmphasisChoice* m_emphasis;
    std::optional<matching::MatchingPolicy> m_emphasisAtOpening;
    std::vector<std::pair<std::string, QCheckBox*>> m_courts;
    // Courts off at opening and switched on since, in the order they were switched on.
    std::vector<std::string> m_switchedOn;
    FormErrorArea* m_error;
    ActionButton* m_save;
    bool m_tried = false;
};

} // namespace qv::ui::board
