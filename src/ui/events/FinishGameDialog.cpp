/*
 * Asks how a game ended and sends the answer to the event facade. The constructor builds the
 * fields and installs the submit handler; on submit, result() reads the fields as they are at that
 * moment, and the facade's reply becomes the dialog's outcome.
 */
#include "events/FinishGameDialog.h"

#include "widgets/FormRow.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv::ui {
namespace {

// Blank or non-numeric text yields no value instead of zero, so "21" gives 21 and an empty field
// gives no score.
std::optional<std::int64_t> scoreOf(const QLineEdit* field)
{
    bool ok = false;
    const auto value = field->text().trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

FinishGameDialog::FinishGameDialog(EventFacade& facade, std::string gameId, QWidget* parent)
    : ModalDialog(tr("Finish Game"), tr("Finish"), parent)
    , m_facade(facade)
    , m_gameId(std::move(gameId))
    , m_winner(new QComboBox)
    , m_team1Score(new QLineEdit)
    , m_team2Score(new QLineEdit)
{
    setObjectName(QStringLiteral("finishGameDialog"));
    setSubmitLabels(tr("Finish"), tr("Finishing…"));
    // result() goes by position in this list, so changing the order of the entries means changing
    // it too.
    m_winner->addItem(tr("No result"));
    m_winner->addItem(tr("Team 1"));
    m_winner->addItem(tr("Team 2"));
    bodyLayout()->addWidget(new FormRow(tr("Winner"), m_winner));
    auto* scores = new QHBoxLayout;
    scores->setSpacing(theme::kSpaceL);
    for (auto* field : {m_team1Score, m_team2Score}) {
        field->setValidator(new QIntValidator(0, 999, field));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    scores->addWidget(new FormRow(tr("Team 1 score"), m_team1Score));
    scores->addWidget(new FormRow(tr("Team 2 score"), m_team2Score));
    bodyLayout()->addLayout(scores);

    setSubmitHandler([this](Completion completion) {
        m_facade.finishGame(m_gameId, result(), [completion](Result<void> finished) {
            completion(finished ? Outcome::success() : Outcome::refused(finished.error()));
        });
    });
}

std::optional<domain::GameResult> FinishGameDialog::result() const
{
    // Index 0 is "No result" and -1 is no selection; scores typed with either are left out.
    if (m_winner->currentIndex() <= 0)
        return std::nullopt;
    domain::GameResult result;
    result.outcome = m_winner->currentIndex() == 1 ? domain::GameOutcome::TEAM_1_WIN
                                                   : domain::GameOutcome::TEAM_2_WIN;
    result.team1Score = scoreOf(m_team1Score);
    result.team2Score = scoreOf(m_team2Score);
    return result;
}

} // namespace qv::ui
