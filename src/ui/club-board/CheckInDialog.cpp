/*
 * Runs a modal dialog that checks a player in, either from a filtered list or through a form for a
 * newcomer, as two pages of one stack. The constructor picks the page and then loads the players,
 * and renderList() rebuilds the rows from scratch out of m_players, the filter and the busy state.
 * Both ways of checking in set m_busy before the facade call and clear it in the answer before
 * accept(), since done() ignores a close while it is set. The answers hold a QPointer, so one that
 * arrives after the dialog is gone does nothing.
 */
#include "club-board/CheckInDialog.h"

#include "club-board/BoardWidgets.h"
#include "club-board/PlayerFilter.h"
#include "domain/Money.h"
#include "domain/SkillLevel.h"
#include "widgets/ActionButton.h"
#include "widgets/FormErrorArea.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::ui::board {
namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// renderList() can run from a click on a button inside this very layout, so widgets are deleted
// later rather than under their own signal. Hiding them first keeps the old rows from showing
// until then. takeAt() hands over the item, which must be deleted here; a stretch has no widget
// and only its item goes.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

CheckInDialog::CheckInDialog(BoardContext context,
                             std::int64_t eventFeeMinor,
                             std::set<std::string> checkedIn,
                             bool newPlayerView,
                             QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_feeMinor(eventFeeMinor)
    , m_checkedIn(std::move(checkedIn))
    , m_openedAsNewPlayer(newPlayerView)
    , m_title(new Heading(QString(), 2, this))
    , m_error(new FormErrorArea(this))
    , m_views(new QStackedWidget(this))
    , m_filter(nullptr)
    , m_list(new QWidget)
    , m_progress(new PlainLabel(this))
    , m_newPlayerButton(
          new ActionButton(ActionButton::Variant::Secondary, tr("+ New Player"), this))
    , m_cancelButton(new ActionButton(ActionButton::Variant::Secondary, tr("Cancel"), this))
    , m_firstName(new QLineEdit(this))
    , m_lastName(new QLineEdit(this))
    , m_gender(new QComboBox(this))
    , m_skill(new QLineEdit(QStringLiteral("5"), this))
    , m_skillRow(nullptr)
    , m_fee(new QLineEdit(this))
    , m_addButton(new ActionButton(ActionButton::Variant::Primary, tr("Add & Check In"), this))
    , m_backButton(new ActionButton(ActionButton::Variant::Secondary, tr("Back"), this))
{
    setObjectName(QStringLiteral("checkInDialog"));
    setModal(true);
    setProperty("modalDialog", true);
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceM);
    layout->addWidget(m_title);
    layout->addWidget(m_error);
    layout->addWidget(m_views, 1);

    // List view.
    auto* listView = new QWidget;
    auto* listLayout = new QVBoxLayout(listView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_filter = new PlayerFilter(tr("Search players"), true, listView);
    listLayout->addWidget(m_filter);
    auto* scroll = new QScrollArea(listView);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_list);
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, theme::kSpaceS, 0);
    m_list->layout()->setSpacing(theme::kSpaceXs);
    // The list may take half the parent window's height but not less than its own 240-pixel
    // minimum: a 900-pixel window allows 450, a 400-pixel one 240. Without a parent no upper limit
    // is set.
    if (parent && parent->window())
        scroll->setMaximumHeight(std::max(240, parent->window()->height() / 2));
    scroll->setMinimumHeight(240);
    listLayout->addWidget(scroll, 1);
    m_progress->setObjectName(QStringLiteral("checkInProgress"));
    m_progress->hide();
    listLayout->addWidget(m_progress);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_newPlayerButton);
    listButtons->addStretch(1);
    listButtons->addWidget(m_cancelButton);
    listLayout->addLayout(listButtons);
    // This is page 0 and the form below becomes page 1. showNewPlayer() selects by these numbers,
    // so the order must stay.
    m_views->addWidget(listView);

    // New-player view.
    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(new FormRow(tr("First name"), m_firstName, form));
    formLayout->addWidget(new FormRow(tr("Last name"), m_lastName, form));
    // The data strings are what addAndCheckIn() parses into a gender, so they must stay
    // untranslated while the labels may change.
    m_gender->addItem(tr("Female"), QStringLiteral("FEMALE"));
    m_gender->addItem(tr("Male"), QStringLiteral("MALE"));
    m_gender->addItem(tr("Other / not specified"), QStringLiteral("UNSPECIFIED"));
    m_gender->setCurrentIndex(2);
    formLayout->addWidget(new FormRow(tr("Gender"), m_gender, form));
    m_skillRow = new FormRow(tr("Skill (1–10)"), m_skill, form);
    // The field already holds "5" before textChanged is connected, so its first hint is set by
    // hand.
    m_skillRow->setHint(fromStd(domain::skillHint("5")));
    formLayout->addWidget(m_skillRow);
    formLayout->addWidget(new FormRow(tr("Tonight's fee (NZD)"), m_fee, form));
    formLayout->addStretch(1);
    auto* formButtons = new QHBoxLayout;
    formButtons->addStretch(1);
    formButtons->addWidget(m_backButton);
    formButtons->addWidget(m_addButton);
    formLayout->addLayout(formButtons);
    m_views->addWidget(form);
    m_addButton->setDefault(true);

    // A changed filter starts again at the first page; otherwise a list extended earlier would
    // stay long.
    connect(m_filter, &PlayerFilter::changed, this, [this] {
        m_shown = kPageSize;
        renderList();
    });
    connect(m_newPlayerButton, &QPushButton::clicked, this, [this] { showNewPlayer(true); });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (m_openedAsNewPlayer)
            reject();
        else
            showNewPlayer(false);
    });
    connect(m_addButton, &QPushButton::clicked, this, &CheckInDialog::addAndCheckIn);
    connect(m_skill, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_skillRow->setHint(fromStd(domain::skillHint(text.toStdString())));
    });

    // load() comes after showNewPlayer(), which clears the error area: a failure answered at once
    // would otherwise be wiped before it was seen.
    showNewPlayer(newPlayerView);
    load();
}

void CheckInDialog::showNewPlayer(bool show)
{
    m_error->clear();
    m_title->setText(show ? tr("Add and Check In Player") : tr("Check In Player"));
    setWindowTitle(m_title->text());
    setAccessibleName(m_title->text());
    m_views->setCurrentIndex(show ? 1 : 0);
    if (show) {
        // The fee returns to tonight's amount each time the form opens, so one typed on an earlier
        // visit is lost while the names stay. An amount that cannot be formatted shows as 0.00.
        m_fee->setText(fromStd(domain::formatMoneyInput(m_feeMinor).valueOr("0.00")));
        m_firstName->setFocus();
    } else {
        m_filter->searchField()->setFocus();
    }
}

void CheckInDialog::load()
{
    m_loading = true;
    renderList();
    QPointer<CheckInDialog> self(this);
    m_context.facade.listPlayers([self](Result<std::vector<domain::Player>> players) {
        if (!self)
            return;
        // Cleared on failure as well, or the loading line would stay in the list.
        self->m_loading = false;
        if (!players)
            self->m_error->showMessage(tr("Players could not be loaded."));
        else
            self->m_players = std::move(*players);
        self->renderList();
    });
}

void CheckInDialog::renderList()
{
    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
    clearLayout(layout);
    if (m_loading) {
        layout->addWidget(new PlainLabel(tr("Loading players…"), m_list));
        layout->addStretch(1);
        return;
    }
    std::vector<domain::Player> open;
    std::vector<domain::Player> already;
    for (auto& player : m_filter->apply(m_players))
        (m_checkedIn.contains(player.id) ? already : open).push_back(std::move(player));
    // Checked-in players appear only during a search, so looking for one finds the "Already
    // checked in" chip. This must precede the empty test, which would otherwise count players that
    // are not shown.
    if (!m_filter->searching())
        already.clear();
    if (open.empty() && already.empty())
        layout->addWidget(new PlainLabel(tr("No players found."), m_list));

    auto addRow = [&](const domain::Player& player, bool checkedIn) {
        auto* row = new QWidget(m_list);
        row->setObjectName(QStringLiteral("checkInRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* name =
            new PlainLabel(nameWithSymbol(player.gender, fromStd(player.displayName())), row);
        name->setElideMode(Qt::ElideRight);
        rowLayout->addWidget(name, 1);
        rowLayout->addWidget(new BandChip(player.skillLevel, row));
        if (checkedIn) {
            rowLayout->addWidget(new StatusChip(
                tr("Already checked in"), Tone::Neutral, StatusChip::Emphasis::Soft, row));
        } else {
            const bool thisOne = m_checkingIn == player.id;
            auto* button = new ActionButton(
                ActionButton::Variant::Primary, thisOne ? tr("Checking in…") : tr("Check In"), row);
            // The buttons share one label, so the accessible name adds the player to tell the rows
            // apart.
            button->setAccessibleName(tr("Check In %1").arg(fromStd(player.displayName())));
            button->setEnabled(!m_busy && m_context.enabled);
            // The handler keeps its own copy, because the vectors above are gone by the time of a
            // click.
            connect(button, &QPushButton::clicked, this, [this, player] { checkIn(player); });
            rowLayout->addWidget(button);
        }
        layout->addWidget(row);
    };
    // With 130 open players the first page shows 60 and offers 70 more, the next shows 120 and
    // offers 10, and the third shows all 130 with no button.
    const std::size_t shown = std::min<std::size_t>(open.size(), static_cast<std::size_t>(m_shown));
    for (std::size_t i = 0; i < shown; ++i)
        addRow(open[i], false);
    if (open.size() > shown) {
        auto* more =
            new ActionButton(ActionButton::Variant::Secondary,
                             tr("Show more players (%1 remaining)").arg(open.size() - shown),
                             m_list);
        connect(more, &QPushButton::clicked, this, [this] {
            m_shown += kPageSize;
            renderList();
        });
        layout->addWidget(more);
    }
    for (const auto& player : already)
        addRow(player, true);
    layout->addStretch(1);
}

// The row buttons are not touched here: they read m_busy when renderList() builds them, so
// checkIn() renders again after a change. The form can do without, since Back is disabled and the
// rows stay out of reach until the answer.
void CheckInDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_newPlayerButton->setEnabled(!busy);
    m_cancelButton->setEnabled(!busy);
    m_addButton->setEnabled(!busy);
    m_backButton->setEnabled(!busy);
    m_addButton->setLabel(busy ? tr("Adding…") : tr("Add & Check In"));
}

// When a row button calls this, player refers to the copy inside that button's handler. The
// renderList() call below discards the button, yet the reference holds through the facade call
// because clearLayout() only schedules the deletion.
void CheckInDialog::checkIn(const domain::Player& player)
{
    if (m_busy || !m_context.enabled)
        return;
    m_error->clear();
    m_checkingIn = player.id;
    setBusy(true);
    m_progress->setText(tr("Checking in %1…").arg(fromStd(player.displayName())));
    m_progress->show();
    renderList();
    QPointer<CheckInDialog> self(this);
    m_context.facade.checkIn(
        m_context.event(), player.id, m_feeMinor, [self](Result<CommandReport> result) {
            if (!self)
                return;
            // Busy must end before accept(), which done() would otherwise ignore, and before
            // renderList(), which would otherwise build the buttons disabled again.
            self->setBusy(false);
            self->m_checkingIn.clear();
            self->m_progress->hide();
            if (!result) {
                self->m_error->showMessage(fromStd(result.error().message));
                self->renderList();
                return;
            }
            self->m_context.reportWarnings(*result);
            self->accept();
        });
}

void CheckInDialog::addAndCheckIn()
{
    if (m_busy || !m_context.enabled)
        return;
    // Trimming makes a name of spaces alone count as empty. The checks run before the busy state
    // is set, so a refused entry leaves the form ready to edit.
    const QString first = m_firstName->text().trimmed();
    const QString last = m_lastName->text().trimmed();
    const auto skill = domain::parseSkillLevel(m_skill->text().toStdString());
    const auto fee = domain::parseMoneyInput(m_fee->text().toStdString());
    if (first.isEmpty() || last.isEmpty() || !skill || !fee) {
        m_error->showMessage(tr(
            "Enter required names, skill 1–10, and a non-negative fee with at most two decimals."));
        return;
    }
    m_error->clear();
    NewVisitor visitor;
    visitor.firstName = first.toStdString();
    visitor.lastName = last.toStdString();
    visitor.gender =
        domain::enumFromName<domain::Gender>(m_gender->currentData().toString().toStdString())
            .value_or(domain::Gender::UNSPECIFIED);
    visitor.skillLevel = *skill;
    visitor.paymentAmountMinor = *fee;
    setBusy(true);
    QPointer<CheckInDialog> self(this);
    m_context.facade.addAndCheckIn(
        m_context.event(), visitor, [self](Result<CheckedInVisitor> result) {
            if (!self)
                return;
            self->setBusy(false);
            // On failure the typed fields are left as they were, so the entry can be corrected and
            // sent again.
            if (!result) {
                self->m_error->showMessage(fromStd(result.error().message));
                return;
            }
            self->m_context.reportWarnings(result->report);
            self->accept();
        });
}

// QDialog brings accept(), reject(), Escape and the window's close button through here, so one
// test covers them.
void CheckInDialog::done(int result)
{
    // A running check-in keeps the dialog open until its answer arrives.
    if (m_busy)
        return;
    QDialog::done(result);
}

} // namespace qv::ui::board
