#pragma once

#include "domain/Player.h"

#include <QWidget>

#include <optional>
#include <string>

class QLineEdit;

namespace qv::ui {

class ActionButton;
class AdministrationFacade;
class FormErrorArea;
class FormRow;
class Heading;

namespace admin {
class GenderField;
class ListState;
} // namespace admin

// Adds a club player, or edits one (names, skill level, gender) and switches it on or off.
// The skill hint under the level follows what is typed.
class PlayerFormScreen final : public QWidget
{
    Q_OBJECT

public:
    // Without a player id the form adds a new player.
    PlayerFormScreen(AdministrationFacade& facade,
                     std::optional<std::string> playerId,
                     QWidget* parent = nullptr);

signals:
    void navigateRequested(const QString& address);

private:
    void load();
    void fill(const domain::Player& player);
    void save();
    void toggleActive();
    void setBusy(bool busy);
    void updateSkillHint();

    AdministrationFacade& m_facade;
    std::optional<std::string> m_playerId;
    std::optional<domain::Player> m_player;
    admin::ListState* m_state;
    FormErrorArea* m_error;
    QLineEdit* m_firstName;
    QLineEdit* m_lastName;
    QLineEdit* m_skill;
    FormRow* m_skillRow;
    admin::GenderField* m_gender;
    ActionButton* m_save;
    ActionButton* m_cancel;
    ActionButton* m_toggleActive;
    bool m_busy = false;
};

} // namespace qv::ui
