/*
 * Implements three modal dialogs that act on one player through the facade in BoardContext:
 * editing the club record, choosing a partner and confirming a payment. Facade answers arrive in
 * callbacks that may outlive the dialog, so these hold either a copy of the context or a guarded
 * pointer. The details and payment dialogs validate first and hand the result to a Completion,
 * which lets a refusal be corrected in place. The pairing dialog closes without waiting and
 * reports by notice.
 */
#include "club-board/PlayerDialogs.h"

#include "club-board/BoardWidgets.h"
#include "club-board/PlayerActions.h"
#include "club-board/PlayerFilter.h"
#include "domain/Money.h"
#include "domain/SkillLevel.h"
#include "widgets/ActionButton.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::ui::board {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// The visible texts are translated, so each entry also carries the enum name as data, which
// genderOf reads back. The data strings must match the names used by domain::enumName, otherwise
// findData returns -1 and nothing is selected.
void fillGenders(QComboBox* combo, domain::Gender current)
{
    combo->addItem(PlayerDetailsDialog::tr("Female"), QStringLiteral("FEMALE"));
    combo->addItem(PlayerDetailsDialog::tr("Male"), QStringLiteral("MALE"));
    combo->addItem(PlayerDetailsDialog::tr("Other"), QStringLiteral("OTHER"));
    combo->addItem(PlayerDetailsDialog::tr("Not specified"), QStringLiteral("UNSPECIFIED"));
    combo->setCurrentIndex(combo->findData(QString::fromUtf8(domain::enumName(current).data())));
}

// With no selection the data is an empty string; a name that matches no enumerator falls back to
// UNSPECIFIED.
domain::Gender genderOf(const QComboBox* combo)
{
    return domain::enumFromName<domain::Gender>(combo->currentData().toString().toStdString())
        .value_or(domain::Gender::UNSPECIFIED);
}

} // namespace

// The record is moved into m_record, which then serves as the baseline for changed() and for
// saving. The field initialisers read m_record and not the emptied parameter, so m_record must be
// declared before those fields in the class. An empty onBoard leaves out the event status and the
// action buttons.
PlayerDetailsDialog::PlayerDetailsDialog(BoardContext context,
                                         domain::Player record,
                                         std::optional<PlayerView> onBoard,
                                         QWidget* parent)
    : ModalDialog(tr("Player details"), tr("Save changes"), parent)
    , m_context(std::move(context))
    , m_record(std::move(record))
    , m_firstName(new QLineEdit(fromStd(m_record.firstName), this))
    , m_lastName(new QLineEdit(fromStd(m_record.lastName), this))
    , m_gender(new QComboBox(this))
    , m_skill(new QLineEdit(QString::number(m_record.skillLevel), this))
    , m_skillRow(nullptr)
{
    setObjectName(QStringLiteral("playerDetailsDialog"));
    setSubmitLabels(tr("Save changes"), tr("Saving…"));
    cancelButton()->setLabel(tr("Close"));

    auto* name = new Heading(fromStd(m_record.displayName()), 3, this);
    name->setObjectName(QStringLiteral("playerName"));
    bodyLayout()->addWidget(name);
    auto* skillLine = new QHBoxLayout;
    skillLine->addWidget(new BandChip(m_record.skillLevel, this));
    skillLine->addWidget(
        new PlainLabel(tr("Current skill: %1 / 10").arg(m_record.skillLevel), this));
    skillLine->addStretch(1);
    bodyLayout()->addLayout(skillLine);
    bodyLayout()->addWidget(new PlainLabel(
        tr("Club status: ") + (m_record.active ? tr("Active") : tr("Inactive")), this));
    if (onBoard) {
        auto* status = new PlainLabel(
            tr("Event status: ") + fromStd(std::string(domain::enumName(onBoard->state))), this);
        status->setObjectName(QStringLiteral("eventStatus"));
        bodyLayout()->addWidget(status);
    }

    // The gender list is filled before any change signal is connected, so setting the starting
    // choice does not count as an edit.
    fillGenders(m_gender, m_record.gender);
    bodyLayout()->addWidget(new FormRow(tr("First name"), m_firstName, this));
    bodyLayout()->addWidget(new FormRow(tr("Last name"), m_lastName, this));
    bodyLayout()->addWidget(new FormRow(tr("Gender"), m_gender, this));
    // The row has to exist before the refresh handler below is connected, because that handler
    // writes the hint through this pointer.
    m_skillRow = new FormRow(tr("Club skill (1–10)"), m_skill, this);
    m_skillRow->setHint(fromStd(domain::skillHint(m_skill->text().toStdString())));
    bodyLayout()->addWidget(m_skillRow);
    auto* note = new PlainLabel(
        tr("Changes update the player’s club record. Current court assignments stay in place."),
        this);
    note->setTextRole(TextRole::Muted);
    note->setWordWrap(true);
    bodyLayout()->addWidget(note);

    // The list type is spelled out because the fields have different pointer types, from which no
    // common element type could be deduced.
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_firstName, m_lastName, m_gender, m_skill})
        field->setEnabled(m_context.enabled);

    // The board's actions on a checked-in player.
    if (onBoard && m_context.enabled) {
        auto* heading = new Heading(tr("Tonight"), 3, this);
        bodyLayout()->addWidget(heading);
        auto* row = new QHBoxLayout;
        for (const runtime::PlayerAction action : onBoard->actions) {
            auto* button =
                new ActionButton(ActionButton::Variant::Secondary, lookOf(action).label, this);
            // The mark tells these buttons apart from other ActionButtons in the dialog when they
            // are disabled and enabled together below.
            button->setProperty("playerAction", true);
            row->addWidget(button);
            // The player view and the action are captured by value, since onBoard is a constructor
            // parameter and is gone by the time of a click.
            connect(button, &QPushButton::clicked, this, [this, player = *onBoard, action] {
                // One request at a time: a click is ignored while another action is unanswered or
                // a save is being submitted.
                if (m_actionRunning || isSubmitting())
                    return;
                m_actionRunning = true;
                for (auto* other : findChildren<ActionButton*>())
                    if (other->property("playerAction").toBool())
                        other->setEnabled(false);
                // The dialog can be closed and destroyed before the answer arrives. The guarded
                // pointer is then null and the callback returns without touching it.
                QPointer<PlayerDetailsDialog> self(this);
                const auto done = [self](Result<CommandReport> result) {
                    if (!self)
                        return;
                    self->m_actionRunning = false;
                    for (auto* other : self->findChildren<ActionButton*>())
                        if (other->property("playerAction").toBool())
                            other->setEnabled(true);
                    // A refusal leaves the dialog open with the message and the action buttons
                    // usable again; success passes on the warnings and closes it.
                    if (!result) {
                        self->showError(fromStd(result.error().message));
                        return;
                    }
                    self->m_context.reportWarnings(*result);
                    self->accept();
                };
                sendPlayerAction(m_context.facade, m_context.event(), player, action, done);
            });
        }
        row->addStretch(1);
        bodyLayout()->addLayout(row);
    }

    // Runs on each edit. It removes the message of an earlier refusal, recalculates whether Save
    // is available and updates the skill hint for the text typed so far.
    auto refresh = [this] {
        clearError();
        submitButton()->setEnabled(m_context.enabled && changed() && !isSubmitting());
        m_skillRow->setHint(fromStd(domain::skillHint(m_skill->text().toStdString())));
    };
    connect(m_firstName, &QLineEdit::textChanged, this, refresh);
    connect(m_lastName, &QLineEdit::textChanged, this, refresh);
    connect(m_skill, &QLineEdit::textChanged, this, refresh);
    connect(m_gender, &QComboBox::currentIndexChanged, this, refresh);
    // The fields still equal the record at this point and refresh has not run yet, so Save is
    // switched off by hand.
    submitButton()->setEnabled(false);
    setSubmitHandler([this](Completion completion) { save(std::move(completion)); });
}

bool PlayerDetailsDialog::changed() const
{
    // Text that is not a number counts as a change, so Save stays available and save() can explain
    // the problem. With a stored skill of 7, " 7 " is unchanged because it is trimmed, while "8"
    // and "abc" are changes. Names are compared untrimmed, so a trailing space alone enables Save.
    bool number = false;
    const int skill = m_skill->text().trimmed().toInt(&number);
    return m_firstName->text() != fromStd(m_record.firstName)
           || m_lastName->text() != fromStd(m_record.lastName)
           || genderOf(m_gender) != m_record.gender || !number || skill != m_record.skillLevel;
}

void PlayerDetailsDialog::save(Completion completion)
{
    // Each check ends the submission through completion and returns before the facade is called,
    // so only the first problem found is reported.
    if (m_firstName->text().trimmed().isEmpty() || m_lastName->text().trimmed().isEmpty()) {
        completion(Outcome::refused(tr("First name and last name are required.")));
        return;
    }
    // changed() only asks whether the text is a number; the range is judged here, so an entry such
    // as 11 enables Save but still has to get past parseSkillLevel.
    const auto skill = domain::parseSkillLevel(m_skill->text().toStdString());
    if (!skill) {
        completion(Outcome::refused(tr("Skill level must be a whole number from 1 to 10.")));
        return;
    }
    PlayerDetailsChange change{m_record.id,
                               m_firstName->text().trimmed().toStdString(),
                               m_lastName->text().trimmed().toStdString(),
                               genderOf(m_gender),
                               *skill};
    // The callback captures this copy and not the dialog, so it can report warnings whatever has
    // become of the dialog by then.
    const BoardContext context = m_context;
    // The record as it was at opening goes along with the new values, so the facade receives both
    // the starting point and the change.
    m_context.facade.updateDetails(
        m_context.event(), m_record, change, [completion, context](Result<UpdatedPlayer> result) {
            if (!result) {
                completion(Outcome::refused(result.error()));
                return;
            }
            context.reportWarnings(result->report);
            completion(Outcome::success());
        });
}

// Takes its own copies of the player, the candidates and the ids already paired, so the list
// reflects the moment of opening and does not follow the board.
PairPlayerDialog::PairPlayerDialog(BoardContext context,
                                   PlayerView player,
                                   std::vector<domain::Player> candidates,
                                   std::set<std::string> paired,
                                   QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_player(std::move(player))
    , m_candidates(std::move(candidates))
    , m_paired(std::move(paired))
    , m_filter(new PlayerFilter(tr("Search players"), true, this))
    , m_list(new QWidget)
{
    setObjectName(QStringLiteral("pairPlayerDialog"));
    setWindowTitle(tr("Pair Player"));
    setAccessibleName(tr("Pair Player"));
    setModal(true);
    setProperty("modalDialog", true);
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceM);
    layout->addWidget(new Heading(tr("Pair Player"), 2, this));
    layout->addWidget(
        new PlainLabel(tr("Choose a partner for %1").arg(fromStd(m_player.name)), this));
    layout->addWidget(m_filter);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // m_list was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(m_list);
    scroll->setMinimumHeight(260);
    // render() fetches this layout from m_list, so it must be installed before the first render()
    // at the end of the constructor.
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, theme::kSpaceS, 0);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new ActionButton(ActionButton::Variant::Secondary, tr("Cancel"), this);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_filter, &PlayerFilter::changed, this, &PairPlayerDialog::render);
    render();
    m_filter->searchField()->setFocus();
}

void PairPlayerDialog::render()
{
    auto* layout = m_list->layout();
    // The whole list is rebuilt whenever the filter changes. The stretch at the end is a layout
    // item without a widget, hence the check before hiding. Deletion is deferred, so old rows are
    // hidden to vanish at once.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    const auto players = m_filter->apply(m_candidates);
    if (players.empty())
        layout->addWidget(new PlainLabel(tr("No players found."), m_list));
    for (const auto& candidate : players) {
        auto* row = new QWidget(m_list);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const QString name = fromStd(candidate.displayName());
        auto* label = new PlainLabel(nameWithSymbol(candidate.gender, name), row);
        label->setElideMode(Qt::ElideRight);
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(new PlainLabel(tr("%1 / 10").arg(candidate.skillLevel), row));
        rowLayout->addWidget(new BandChip(candidate.skillLevel, row));
        auto* pair = new ActionButton(ActionButton::Variant::Primary, tr("Pair"), row);
        pair->setAccessibleName(tr("Pair with %1").arg(name));
        // A candidate who already has a partner stays in the list, so a search still finds them,
        // but cannot be chosen.
        pair->setEnabled(m_context.enabled && !m_paired.contains(candidate.id));
        // The partner's id and name are copied because the filtered list is local to render() and
        // the click comes later.
        connect(pair, &QPushButton::clicked, this, [this, partnerId = candidate.id, name] {
            // Closes at once; a refusal still reaches the operator as a notice.
            const BoardContext context = m_context;
            // Put together before the call, because the callback captures only this text and the
            // context and has no access to m_player. The tr() used inside it is static and needs
            // no dialog either.
            const QString pairName = tr("%1 + %2").arg(fromStd(m_player.name), name);
            context.facade.pairPlayers(
                context.event(),
                m_player.id,
                partnerId,
                [context, pairName](Result<CommandReport> result) {
                    if (!result) {
                        context.notify(Toast::Severity::Error,
                                       tr("%1 were not paired: %2")
                                           .arg(pairName, fromStd(result.error().message)));
                        return;
                    }
                    context.notify(Toast::Severity::Success, tr("%1 paired.").arg(pairName));
                    context.reportWarnings(*result);
                });
            accept();
        });
        rowLayout->addWidget(pair);
        layout->addWidget(row);
    }
    // addStretch belongs to the box layout and not to QLayout, hence the cast; it holds because
    // the constructor installed a QVBoxLayout. The stretch keeps a short list at the top instead
    // of spreading its rows over the height.
    static_cast<QVBoxLayout*>(layout)->addStretch(1);
}

// The player is only read during construction; the submit handler keeps a copy of the id, so the
// reference need not outlive this call.
ConfirmPaymentDialog::ConfirmPaymentDialog(BoardContext boardContext,
                                           const PlayerView& player,
                                           QWidget* parent)
    : ModalDialog(tr("Confirm payment"), tr("Yes"), parent)
    , m_context(std::move(boardContext))
    , m_amount(new QLineEdit(this))
{
    setObjectName(QStringLiteral("confirmPaymentDialog"));
    setSubmitLabels(tr("Yes"), tr("Confirming…"));
    cancelButton()->setLabel(tr("No"));
    bodyLayout()->addWidget(new PlainLabel(fromStd(player.name), this));
    // A player without a payment starts from an amount of 0. If the stored amount cannot be
    // formatted, the field shows 0.00 and can still be edited.
    m_amount->setText(
        fromStd(domain::formatMoneyInput(player.payment ? player.payment->amountMinor : 0)
                    .valueOr("0.00")));
    bodyLayout()->addWidget(new FormRow(tr("Amount paid (NZD)"), m_amount, this));
    const std::string playerId = player.id;
    setSubmitHandler([this, playerId](Completion completion) {
        // The text is parsed at submission, so the operator may change the suggested amount. Input
        // that does not parse is refused before anything is sent.
        const auto amount = domain::parseMoneyInput(m_amount->text().toStdString());
        if (!amount) {
            completion(
                Outcome::refused(tr("Enter a valid NZD amount with up to two decimal places.")));
            return;
        }
        const BoardContext context = m_context;
        context.facade.confirmPayment(context.event(),
                                      playerId,
                                      *amount,
                                      [completion, context](Result<CommandReport> result) {
                                          if (!result) {
                                              // The refusal is given both as a notice, which does
                                              // not depend on the dialog, and as the outcome of
                                              // the submission.
                                              const QString message =
                                                  fromStd(result.error().message);
                                              context.notify(Toast::Severity::Error, message);
                                              completion(Outcome::refused(message));
                                              return;
                                          }
                                          context.reportWarnings(*result);
                                          completion(Outcome::success());
                                      });
    });
}

} // namespace qv::ui::board
