#pragma once

#include "home/HomeFacade.h"
#include "widgets/ModalDialog.h"

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace qv::ui {

class DurationField;
class FormRow;

// "Start Club Event": tonight's timing, courts and fee, starting from a template. Starting
// sends every value as tonight's override; success closes the dialog and reports the new
// night's id.
class StartClubEventDialog final : public ModalDialog
{
    Q_OBJECT

public:
    StartClubEventDialog(const domain::ClubEventProfile& clubTemplate,
                         const std::vector<domain::Court>& activeCourts,
                         HomeFacade& facade,
                         QWidget* parent = nullptr);

    // The courts tonight, in the order they were chosen.
    [[nodiscard]] const std::vector<std::string>& enabledCourtIds() const
    {
        return m_enabledCourtIds;
    }

signals:
    void clubEventStarted(const QString& eventId);

private:
    void buildAdvanced();
    void handleSubmit(Completion completion);
    void toggleCourt(const std::string& courtId, bool checked);

    domain::ClubEventProfile m_template;
    HomeFacade& m_facade;
    DurationField* m_playing;
    DurationField* m_changeover;
    DurationField* m_preparation;
    DurationField* m_lock;
    QCheckBox* m_autoStart;
    QLineEdit* m_fee;
    FormRow* m_feeRow;
    QToolButton* m_advancedToggle;
    QWidget* m_advanced;
    std::vector<std::string> m_enabledCourtIds;
};

} // namespace qv::ui
