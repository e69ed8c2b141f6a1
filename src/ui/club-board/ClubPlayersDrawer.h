#pragma once

#include "club-board/BoardContext.h"
#include "widgets/SideDrawer.h"

#include <set>
#include <string>
#include <vector>

namespace qv::ui {
class ActionButton;
class FormErrorArea;
} // namespace qv::ui

namespace qv::ui::board {

class PlayerFilter;

// Every club player, searchable by name: check a player in, open a player's details, or add a
// new player. It cannot be closed while a check-in runs.
class ClubPlayersDrawer final : public SideDrawer
{
    Q_OBJECT

public:
    ClubPlayersDrawer(BoardContext context,
                      std::int64_t eventFeeMinor,
                      std::set<std::string> checkedIn,
                      QWidget* host);

    // Loads the club's players again (after a new player was added).
    void reload();

signals:
    void playerChosen(const domain::Player& player);
    void newPlayerRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void checkIn(const domain::Player& player);
    void setBusy(bool busy);

    BoardContext m_context;
    std::int64_t m_feeMinor;
    std::set<std::string> m_checkedIn;
    std::vector<domain::Player> m_players;
    bool m_loading = true;
    bool m_busy = false;
    std::string m_checkingIn;
    PlayerFilter* m_filter;
    FormErrorArea* m_error;
    QWidget* m_list;
    ActionButton* m_newPlayer;
    ActionButton* m_close;
};

} // namespace qv::ui::board
