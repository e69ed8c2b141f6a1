/*
 * Fetches the club players once through the facade and keeps them in memory; a later change of
 * search text, filter or sort order rebuilds the table from that copy without a new request. The
 * constructor wires the controls and starts load(), whose reply stores the players and calls
 * refresh(). There the skill and status filters run first, the search service matches and orders
 * what is left, and each match fills one row. Adding and editing happen outside this screen: the
 * buttons only emit an address.
 */
#include "administration/PlayerListScreen.h"

#include "administration/AdminWidgets.h"
#include "administration/AdministrationFacade.h"
#include "players/SkillBandChip.h"
#include "services/administration/PlayerSearch.h"
#include "widgets/ActionButton.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/StatusChip.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

using admin::toQString;
using admin::toStdString;

namespace {

// The order must match the header titles given to the table in the constructor, since these values
// are used as column indexes.
enum Column
{
    NumberColumn,
    PlayerColumn,
    SkillColumn,
    BandColumn,
    GenderColumn,
    StatusColumn,
    ActionsColumn
};

enum class StatusFilter
{
    All,
    Active,
    Inactive
};

} // namespace

PlayerListScreen::PlayerListScreen(AdministrationFacade& facade, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_search(new QLineEdit)
    , m_skill(new QComboBox)
    , m_status(new QComboBox)
    , m_sort(new QComboBox)
    , m_table(new admin::DataTable(tr("Club Players"),
                                   {tr("#"),
                                    tr("Player"),
                                    tr("Skill"),
                                    tr("Band"),
                                    tr("Gender"),
                                    tr("Status"),
                                    tr("Actions")}))
{
    setObjectName(QStringLiteral("playerListScreen"));
    // Created here and not in the initializer list: m_state is declared before m_table, so it
    // would be initialized first and receive a table pointer that isn't set yet.
    m_state = new admin::ListState(m_table);
    m_table->setObjectName(QStringLiteral("playersTable"));
    m_table->stretchColumn(PlayerColumn);

    m_search->setObjectName(QStringLiteral("playerSearchEdit"));
    m_search->setClearButtonEnabled(true);
    m_skill->setObjectName(QStringLiteral("skillFilterCombo"));
    // Zero stands for no skill filter; it can't clash with the levels 1 to 10 added below.
    m_skill->addItem(tr("All skills"), 0);
    for (int level = 1; level <= 10; ++level)
        m_skill->addItem(QString::number(level), level);
    m_status->setObjectName(QStringLiteral("statusFilterCombo"));
    m_status->addItem(tr("All Players"), static_cast<int>(StatusFilter::All));
    m_status->addItem(tr("Active"), static_cast<int>(StatusFilter::Active));
    m_status->addItem(tr("Inactive"), static_cast<int>(StatusFilter::Inactive));
    m_sort->setObjectName(QStringLiteral("sortCombo"));
    for (const auto& [key, name] : domain::EnumNames<services::PlayerSortKey>::values)
        m_sort->addItem(QString::fromUtf8(services::playerSortLabel(key)), static_cast<int>(key));

    auto* add = new ActionButton(ActionButton::Variant::Primary, tr("Add Player"));
    add->setObjectName(QStringLiteral("addPlayerButton"));
    connect(add, &QPushButton::clicked, this, [this] {
        emit navigateRequested(QStringLiteral("/admin/players/new"));
    });

    auto* filters = new QHBoxLayout;
    filters->setSpacing(theme::kSpaceM);
    filters->addWidget(new FormRow(tr("Search players"), m_search), 3);
    filters->addWidget(new FormRow(tr("Skill level"), m_skill), 1);
    filters->addWidget(new FormRow(tr("Player status"), m_status), 1);
    filters->addWidget(new FormRow(tr("Sort players"), m_sort), 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(admin::titleRow(new Heading(tr("Club Players"), 1), {add}));
    layout->addLayout(filters);
    layout->addWidget(m_state, 1);

    // Connected after the combos are filled, so that adding the first entry to each doesn't call
    // refresh().
    connect(m_search, &QLineEdit::textChanged, this, &PlayerListScreen::refresh);
    for (QComboBox* combo : {m_skill, m_status, m_sort})
        connect(combo, &QComboBox::currentIndexChanged, this, &PlayerListScreen::refresh);
    load();
}

void PlayerListScreen::load()
{
    m_state->showLoading(tr("Loading players"));
    // The reply may come after the screen has been destroyed; the guarded pointer is then null and
    // the reply is dropped.
    QPointer<PlayerListScreen> self(this);
    m_facade.listPlayers([self](Result<std::vector<domain::Player>> players) {
        if (!self)
            return;
        if (!players) {
            self->m_state->showFailure(tr("Players could not be loaded."));
            return;
        }
        // The players and the flag must be set before refresh(), which returns at once while
        // m_loaded is false.
        self->m_players = std::move(*players);
        self->m_loaded = true;
        self->refresh();
    });
}

void PlayerListScreen::refresh()
{
    // Typing or choosing a filter before the players arrive does nothing; otherwise the still
    // empty list would be reported as "No players found."
    if (!m_loaded)
        return;
    const int skill = m_skill->currentData().toInt();
    const auto status = static_cast<StatusFilter>(m_status->currentData().toInt());
    std::vector<domain::Player> kept;
    // Runs parallel to kept: positions[k] is the index in m_players of kept[k]. The search returns
    // indexes into kept, so this leads back to the original place. If only m_players[1] and
    // m_players[4] pass the filters, positions is {1, 4}, and the match with index 1 shows "5" in
    // the number column, wherever the sort puts it.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < m_players.size(); ++i) {
        const auto& player = m_players[i];
        if (skill != 0 && player.skillLevel != skill)
            continue;
        if ((status == StatusFilter::Active && !player.active)
            || (status == StatusFilter::Inactive && player.active))
            continue;
        kept.push_back(player);
        positions.push_back(i);
    }
    const auto sortKey = static_cast<services::PlayerSortKey>(m_sort->currentData().toInt());
    const auto matches = services::searchPlayers(kept, toStdString(m_search->text()), sortKey);
    // Reached both when the club has no players and when the filters or the search leave none.
    if (matches.empty()) {
        m_state->showEmpty(tr("No players found."));
        return;
    }

    m_table->reset(static_cast<int>(matches.size()));
    int row = 0;
    for (const auto& match : matches) {
        const auto& player = kept[match.index];
        const QString name = toQString(player.displayName());
        m_table->setText(
            row, NumberColumn, QString::number(positions[match.index] + 1), Qt::AlignRight);
        m_table->setText(row, PlayerColumn, name);
        m_table->setText(row, SkillColumn, QString::number(player.skillLevel), Qt::AlignRight);
        m_table->setWidgets(row, BandColumn, {skillBandChip(player.skillLevel)});
        m_table->setText(row, GenderColumn, QString::fromUtf8(domain::genderLabel(player.gender)));
        m_table->setWidgets(row,
                            StatusColumn,
                            {new StatusChip(player.active ? tr("Active") : tr("Inactive"),
                                            player.active ? Tone::Success : Tone::Neutral)});
        auto* edit = new ActionButton(ActionButton::Variant::Secondary, tr("Edit"));
        edit->setAccessibleName(tr("Edit %1").arg(name));
        // The id is copied because player refers into kept, which is gone by the time the button
        // is clicked.
        connect(edit, &QPushButton::clicked, this, [this, id = player.id] {
            emit navigateRequested(
                admin::recordPath(QStringLiteral("players"), id, QStringLiteral("edit")));
        });
        m_table->setWidgets(row, ActionsColumn, {edit});
        ++row;
    }
    m_state->showContent();
}

} // namespace qv::ui
