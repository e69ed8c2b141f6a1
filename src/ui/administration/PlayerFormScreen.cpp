/*
 * Shows one form that either creates a player or edits an existing one, depending on whether an id
 * was passed in. When editing, the form stays behind a loading state until the player has been
 * found and filled in; a new player gets the form at once. Saving checks the input locally, then
 * calls update or create with a shared callback. Success, like Cancel, ends in a request to
 * navigate to the player list, while a refusal leaves the form open with its message. A busy flag
 * keeps saving and changing the active state from overlapping.
 */
#include "administration/PlayerFormScreen.h"

#include "administration/AdminWidgets.h"
#include "administration/AdministrationFacade.h"
#include "domain/SkillLevel.h"
#include "widgets/ActionButton.h"
#include "widgets/Card.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

using admin::toQString;
using admin::toStdString;

namespace {

const QString kListAddress = QStringLiteral("/admin/players");

} // namespace

// The mode is read from m_playerId because the parameter has been moved from by then. m_skillRow
// is built around m_skill, so the class must declare m_skill first: members are initialised in
// declaration order, not in the order listed here.
PlayerFormScreen::PlayerFormScreen(AdministrationFacade& facade,
                                   std::optional<std::string> playerId,
                                   QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_playerId(std::move(playerId))
    , m_error(new FormErrorArea)
    , m_firstName(new QLineEdit)
    , m_lastName(new QLineEdit)
    , m_skill(new QLineEdit)
    , m_skillRow(new FormRow(tr("Skill level"), m_skill))
    , m_gender(new admin::GenderField)
    , m_save(new ActionButton(ActionButton::Variant::Primary, tr("Save Player")))
    , m_cancel(new ActionButton(ActionButton::Variant::Secondary, tr("Cancel")))
    , m_toggleActive(new ActionButton(ActionButton::Variant::Danger, tr("Deactivate Player")))
{
    setObjectName(QStringLiteral("playerFormScreen"));
    const bool editing = m_playerId.has_value();
    m_firstName->setObjectName(QStringLiteral("firstNameEdit"));
    m_lastName->setObjectName(QStringLiteral("lastNameEdit"));
    m_skill->setObjectName(QStringLiteral("skillLevelEdit"));
    m_skill->setInputMethodHints(Qt::ImhDigitsOnly);
    m_skill->setMaxLength(3);
    m_skill->setMaximumWidth(160);
    m_skill->setText(QStringLiteral("1"));
    m_gender->setObjectName(QStringLiteral("genderCombo"));
    m_gender->setMaximumWidth(280);
    m_save->setObjectName(QStringLiteral("savePlayerButton"));
    m_toggleActive->setObjectName(QStringLiteral("playerActiveButton"));
    m_toggleActive->setVisible(editing);

    auto* form = new Card;
    form->setObjectName(QStringLiteral("playerDetailsForm"));
    form->setAccessibleName(tr("Player details"));
    auto* formLayout = form->contentLayout();
    formLayout->setSpacing(theme::kSpaceM);
    formLayout->addWidget(m_error);
    auto* names = new QHBoxLayout;
    names->setSpacing(theme::kSpaceM);
    names->addWidget(new FormRow(tr("First name"), m_firstName), 1);
    names->addWidget(new FormRow(tr("Last name"), m_lastName), 1);
    formLayout->addLayout(names);
    formLayout->addWidget(m_skillRow);
    formLayout->addWidget(new FormRow(tr("Gender"), m_gender));
    formLayout->addWidget(admin::buttonRow({m_save, m_cancel, m_toggleActive}));

    auto* heading = new Heading(editing ? tr("Edit Player") : tr("Add Player"), 1);
    m_state = new admin::ListState(admin::scrollPage({form}, admin::kFormMaxWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(heading);
    layout->addWidget(m_state, 1);

    // The starting text was set before textChanged was connected, so the first hint has to be
    // requested by hand.
    updateSkillHint();
    connect(m_skill, &QLineEdit::textChanged, this, &PlayerFormScreen::updateSkillHint);
    connect(m_save, &QPushButton::clicked, this, &PlayerFormScreen::save);
    for (QLineEdit* edit : {m_firstName, m_lastName, m_skill})
        connect(edit, &QLineEdit::returnPressed, this, &PlayerFormScreen::save);
    connect(
        m_cancel, &QPushButton::clicked, this, [this] { emit navigateRequested(kListAddress); });
    connect(m_toggleActive, &QPushButton::clicked, this, &PlayerFormScreen::toggleActive);

    if (editing) {
        load();
    } else {
        m_state->showContent();
        m_firstName->setFocus(Qt::OtherFocusReason);
    }
}

// Called only when an id exists, which makes dereferencing m_playerId valid. It fetches the player
// list and searches it for that id; a failed fetch and a missing id get different messages, and in
// both cases the form isn't shown and m_player stays unset.
void PlayerFormScreen::load()
{
    m_state->showLoading(tr("Loading Player"));
    QPointer<PlayerFormScreen> self(this);
    m_facade.listPlayers([self](Result<std::vector<domain::Player>> players) {
        if (!self)
            return;
        if (!players) {
            self->m_state->showFailure(tr("Players could not be loaded."));
            return;
        }
        for (const auto& player : *players) {
            if (player.id == *self->m_playerId) {
                self->fill(player);
                self->m_state->showContent();
                return;
            }
        }
        self->m_state->showFailure(tr("The Player was not found."));
    });
}

void PlayerFormScreen::fill(const domain::Player& player)
{
    // Keeps a copy because toggleActive needs the stored id and active state, not what the form
    // currently shows.
    m_player = player;
    m_firstName->setText(toQString(player.firstName));
    m_lastName->setText(toQString(player.lastName));
    m_skill->setText(QString::number(player.skillLevel));
    m_gender->setGender(player.gender);
    m_toggleActive->setLabel(player.active ? tr("Deactivate Player") : tr("Reactivate Player"));
    m_toggleActive->setVariant(player.active ? ActionButton::Variant::Danger
                                             : ActionButton::Variant::Primary);
}

void PlayerFormScreen::updateSkillHint()
{
    m_skillRow->setHint(toQString(domain::skillHint(toStdString(m_skill->text()))));
}

// Checks run one at a time, skill before names, so with both wrong only the skill message appears.
// Names are trimmed before the empty test: a first name of two spaces becomes empty, is refused
// and gets the focus. If both names are empty, the first name gets it. Busy is set only after all
// checks pass.
void PlayerFormScreen::save()
{
    if (m_busy)
        return;
    m_error->clear();
    const auto skill = domain::parseSkillLevel(toStdString(m_skill->text()));
    if (!skill) {
        m_error->showMessage(tr("Skill level must be from 1 to 10."));
        m_skill->setFocus(Qt::OtherFocusReason);
        return;
    }
    PlayerDetails details;
    details.firstName = toStdString(m_firstName->text().trimmed());
    details.lastName = toStdString(m_lastName->text().trimmed());
    details.skillLevel = *skill;
    details.gender = m_gender->gender();
    if (details.firstName.empty() || details.lastName.empty()) {
        m_error->showMessage(tr("First and last name are required."));
        (details.firstName.empty() ? m_firstName : m_lastName)->setFocus(Qt::OtherFocusReason);
        return;
    }
    setBusy(true);
    QPointer<PlayerFormScreen> self(this);
    auto done = [self](Result<domain::Player> result) {
        if (!self)
            return;
        self->setBusy(false);
        if (!result) {
            self->m_error->showMessage(admin::refusalText(
                result.error(), tr("The Player could not be saved."), admin::RuleRefusal::IsFault));
            return;
        }
        // Emitted last, since a connected slot may remove this screen; nothing touches self
        // afterwards.
        emit self->navigateRequested(kListAddress);
    };
    if (m_playerId)
        m_facade.updatePlayer(*m_playerId, details, done);
    else
        m_facade.createPlayer(details, done);
}

// Does nothing until fill has stored a player. It sends the opposite of the loaded state, so an
// active player is sent false. Unsaved edits in the fields aren't part of this call and are left
// behind when it succeeds.
void PlayerFormScreen::toggleActive()
{
    if (m_busy || !m_player)
        return;
    m_error->clear();
    setBusy(true);
    QPointer<PlayerFormScreen> self(this);
    m_facade.setPlayerActive(
        m_player->id, !m_player->active, [self](Result<domain::Player> result) {
            if (!self)
                return;
            self->setBusy(false);
            if (!result) {
                self->m_error->showMessage(
                    admin::refusalText(result.error(), tr("The Player could not be saved.")));
                return;
            }
            emit self->navigateRequested(kListAddress);
        });
}

// Cancel is disabled too, so the user can't leave by it during a request. The text fields stay
// enabled, and Return in them still reaches save, where m_busy turns it away.
void PlayerFormScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (ActionButton* button : {m_save, m_cancel, m_toggleActive})
        button->setEnabled(!busy);
}

} // namespace qv::ui
