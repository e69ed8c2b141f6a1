#pragma once

#include "club-board/BoardContext.h"
#include "club-board/BoardText.h"
#include "widgets/ModalDialog.h"

#include <QDialog>

#include <optional>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace qv::ui {
class FormRow;
class PlainLabel;
} // namespace qv::ui

namespace qv::ui::board {

class PlayerFilter;

// A player's club record (names, gender, skill), corrected during the night, and for a
// checked-in player the board's actions on them: away, back, leaving now or after the round.
// A record that changed since the dialog was filled is refused rather than overwritten.
class PlayerDetailsDialog final : public ModalDialog
{
    Q_OBJECT

public:
    PlayerDetailsDialog(BoardContext context,
                        domain::Player record,
                        std::optional<PlayerView> onBoard,
                        QWidget* parent = nullptr);

private:
    [[nodiscard]] bool changed() const;
    void save(Completion completion);

    BoardContext m_context;
    domain::Player m_record;
    QLineEdit* m_firstName;
    QLineEdit* m_lastName;
    QComboBox* m_gender;
    QLineEdit* m_skill;
    FormRow* m_skillRow;
    bool m_actionRunning = false;
};

// Keeps two players together for the rest of the night: choose the partner.
class PairPlayerDialog final : public QDialog
{
    Q_OBJECT

public:
    PairPlayerDialog(BoardContext context,
                     PlayerView player,
                     std::vector<domain::Player> candidates,
                     std::set<std::string> paired,
                     QWidget* parent = nullptr);

private:
    void render();

    BoardContext m_context;
    PlayerView m_player;
    std::vector<domain::Player> m_candidates;
    std::set<std::string> m_paired;
    PlayerFilter* m_filter;
    QWidget* m_list;
};

// Records that a player paid tonight, with the amount paid.
class ConfirmPaymentDialog final : public ModalDialog
{
    Q_OBJECT

public:
    ConfirmPaymentDialog(BoardContext context, const PlayerView& player, QWidget* parent = nullptr);

private:
    BoardContext m_context;
    QLineEdit* m_amount;
};

} // namespace qv::ui::board
