#pragma once

#include "club-board/BoardContext.h"
#include "runtime/EventState.h"
#include "widgets/SideDrawer.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace qv::ui {
class ActionButton;
class FormErrorArea;
class FormRow;
class PlainLabel;
}

namespace qv::ui::board {

// A duration in whole seconds, shown in the unit that suits it: up to 60 seconds in seconds, up
// to an hour in minutes, up to a day in hours, else days. The unit stays while the operator
// types and is chosen again when the field loses focus.
class DurationInput final : public QWidget
{
    Q_OBJECT

public:
    DurationInput(const QString& name, std::int64_t seconds, QWidget* parent = nullptr);

    // Whole seconds, or nothing for a blank or invalid text.
    [[nodiscard]] std::optional<std::int64_t> seconds() const { return m_seconds; }
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QString unitName() const;
    void setError(const QString& error);

    static std::int64_t unitFor(std::int64_t seconds);
    static QString unitLabel(std::int64_t unitSeconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValue();
    void updateLabel();

    QString m_name;
    std::int64_t m_unit = 60;
    std::optional<std::int64_t> m_seconds;
    PlainLabel* m_label;
    QLineEdit* m_field;
    PlainLabel* m_error;
};

// The night's settings, changed while it runs: timings for the stages still to come, the fee
// for later check-ins, the automatic start and which courts are in play. Settings that changed
// elsewhere since the drawer opened are refused rather than overwritten.
class LiveEventSettingsDrawer final : public SideDrawer
{
    Q_OBJECT

public:
    LiveEventSettingsDrawer(BoardContext context, const runtime::EventState& state, QWidget* host);

private:
    void updateSaveButton();
    void save();

    BoardContext m_context;
    runtime::LiveSettings m_basedOn;
    DurationInput* m_playing;
    DurationInput* m_changeover;
    DurationInput* m_preparation;
    DurationInput* m_lock;
    QLineEdit* m_fee;
    FormRow* m_feeRow;
    QCheckBox* m_autoStart;
    std::vector<std::pair<std::string, QCheckBox*>> m_courts;
    // Courts off at opening and switched on since, in the order they were switched on.
    std::vector<std::string> m_switchedOn;
    FormErrorArea* m_error;
    ActionButton* m_save;
    bool m_tried = false;
};

} // namespace qv::ui::board
