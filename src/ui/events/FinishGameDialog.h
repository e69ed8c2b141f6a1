#pragma once

#include "events/EventFacade.h"
#include "widgets/ModalDialog.h"

class QComboBox;
class QLineEdit;

namespace qv::ui {

// "Finish Game": the winner (or no result) and the scores as typed. Without a winner no result
// is sent; the service checks that scores agree with the winner.
class FinishGameDialog final : public ModalDialog
{
    Q_OBJECT

public:
    FinishGameDialog(EventFacade& facade, std::string gameId, QWidget* parent = nullptr);

    // The result the fields describe: none without a winner.
    [[nodiscard]] std::optional<domain::GameResult> result() const;

private:
    EventFacade& m_facade;
    std::string m_gameId;
    QComboBox* m_winner;
    QLineEdit* m_team1Score;
    QLineEdit* m_team2Score;
};

} // namespace qv::ui
