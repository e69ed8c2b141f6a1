#pragma once

#include "administration/AdministrationFacade.h"

#include <QWidget>

#include <map>
#include <optional>
#include <string>

class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QVBoxLayout;

namespace qv::ui {

class ActionButton;
class DurationField;
class EmphasisChoice;
class FormErrorArea;
class FormRow;
class Heading;
class PlainLabel;

namespace admin {
class ListState;
} // namespace admin

// The event templates club nights start from: the list (default first, then active ones, then
// by name) beside the form of the selected template. Every check of the form runs at once and
// each message stands at its field.
class EventTemplatesScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit EventTemplatesScreen(AdministrationFacade& facade, QWidget* parent = nullptr);

signals:
    void navigateRequested(const QString& address);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void load(std::optional<std::string> select);
    void showList();
    void openTemplate(const std::optional<domain::ClubEventProfile>& profile);
    void buildCourtChoices(const std::vector<std::string>& selected);
    void save();
    // The template the form describes, or nothing when a check failed (the messages are shown).
    std::optional<domain::ClubEventProfile> validated();
    void clearMessages();
    void setBusy(bool busy);

    AdministrationFacade& m_facade;
    TemplateCatalogue m_catalogue;
    // The template open in the form; none for a new one.
    std::optional<domain::ClubEventProfile> m_open;
    admin::ListState* m_state;
    ActionButton* m_newTemplate;
    QBoxLayout* m_columns;
    PlainLabel* m_noTemplates;
    QListWidget* m_list;
    Heading* m_formTitle;
    FormErrorArea* m_error;
    PlainLabel* m_saved;
    QLineEdit* m_name;
    FormRow* m_nameRow;
    DurationField* m_playing;
    DurationField* m_changeover;
    DurationField* m_preparation;
    DurationField* m_lock;
    QCheckBox* m_autoStart;
    QWidget* m_courtsGroup;
    QVBoxLayout* m_courtChoices;
    FormRow* m_courtsRow;
    QWidget* m_noActiveCourts;
    std::map<std::string, QCheckBox*> m_courtBoxes;
    QLineEdit* m_fee;
    FormRow* m_feeRow;
    EmphasisChoice* m_emphasis;
    QCheckBox* m_active;
    QCheckBox* m_default;
    PlainLabel* m_defaultError;
    ActionButton* m_save;
    bool m_busy = false;
    bool m_loaded = false;
};

} // namespace qv::ui
