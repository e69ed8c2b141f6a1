#pragma once

#include "club-board/BoardContext.h"

#include <QDialog>

#include <set>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;

namespace qv::ui {
class ActionButton;
class FormErrorArea;
class FormRow;
class Heading;
class PlainLabel;
} // namespace qv::ui

namespace qv::ui::board {

class PlayerFilter;

// Checks a player in with tonight's fee: a club player from the list, or a new visitor added on
// the spot. One call at a time: while it runs every button that would send another is disabled
// and the dialog cannot be closed. A check-in that committed closes the dialog even when the next
// round could not be refilled afterwards (that is reported as a warning), so the operator is
// never invited to check the same person in twice.
class CheckInDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 60;

    CheckInDialog(BoardContext context,
                  std::int64_t eventFeeMinor,
                  std::set<std::string> checkedIn,
                  bool newPlayerView,
                  QWidget* parent = nullptr);

    [[nodiscard]] bool busy() const { return m_busy; }

public slots:
    void done(int result) override;

private:
    void load();
    void renderList();
    void showNewPlayer(bool show);
    void checkIn(const domain::Player& player);
    void addAndCheckIn();
    void setBusy(bool busy);

    BoardContext m_context;
    std::int64_t m_feeMinor;
    std::set<std::string> m_checkedIn;
    bool m_openedAsNewPlayer;
    bool m_loading = true;
    bool m_busy = false;
    int m_shown = kPageSize;
    std::string m_checkingIn;
    std::vector<domain::Player> m_players;

    Heading* m_title;
    FormErrorArea* m_error;
    QStackedWidget* m_views;
    PlayerFilter* m_filter;
    QWidget* m_list;
    PlainLabel* m_progress;
    ActionButton* m_newPlayerButton;
    ActionButton* m_cancelButton;
    QLineEdit* m_firstName;
    QLineEdit* m_lastName;
    QComboBox* m_gender;
    QLineEdit* m_skill;
    FormRow* m_skillRow;
    QLineEdit* m_fee;
    ActionButton* m_addButton;
    ActionButton* m_backButton;
};

} // namespace qv::ui::board
