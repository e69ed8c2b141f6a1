/*
 * Shows the club's courts in a table that can be filtered by status. load() asks the facade for
 * the list and keeps the answer in m_courts; refresh() rebuilds the table from that copy, so
 * changing the filter makes no new request. m_state switches between the loading, failure, empty
 * and table views. Adding and editing happen elsewhere: the buttons emit navigateRequested with an
 * address.
 */
#include "administration/CourtListScreen.h"

#include "administration/AdminWidgets.h"
#include "administration/AdministrationFacade.h"
#include "widgets/ActionButton.h"
#include "widgets/FormRow.h"
#include "widgets/Heading.h"
#include "widgets/StatusChip.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

using admin::toQString;

namespace {

// Unscoped so the values pass straight to the table as int indexes. The order must match the
// header list given to DataTable in the constructor.
enum Column
{
    CourtColumn,
    StatusColumn,
    ActionsColumn
};

// Stored as an int in each combo item's data and cast back in refresh(), so the filter depends
// neither on item order nor on the translated text.
enum class StatusFilter
{
    All,
    Active,
    Inactive
};

} // namespace

CourtListScreen::CourtListScreen(AdministrationFacade& facade, QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_status(new QComboBox)
    , m_table(new admin::DataTable(tr("Club Courts"), {tr("Court"), tr("Status"), tr("Actions")}))
{
    setObjectName(QStringLiteral("courtListScreen"));
    // Wraps the table, which therefore has to exist first; the layout below receives m_state, not
    // m_table.
    m_state = new admin::ListState(m_table);
    m_table->setObjectName(QStringLiteral("courtsTable"));
    m_table->stretchColumn(CourtColumn);
    m_status->setObjectName(QStringLiteral("courtStatusCombo"));
    m_status->addItem(tr("All Courts"), static_cast<int>(StatusFilter::All));
    m_status->addItem(tr("Active"), static_cast<int>(StatusFilter::Active));
    m_status->addItem(tr("Inactive"), static_cast<int>(StatusFilter::Inactive));
    m_status->setMinimumWidth(200);

    auto* add = new ActionButton(ActionButton::Variant::Primary, tr("Add Court"));
    add->setObjectName(QStringLiteral("addCourtButton"));
    connect(add, &QPushButton::clicked, this, [this] {
        emit navigateRequested(QStringLiteral("/admin/courts/new"));
    });

    auto* filters = new QHBoxLayout;
    filters->addWidget(new FormRow(tr("Court status"), m_status));
    filters->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(admin::titleRow(new Heading(tr("Club Courts"), 1), {add}));
    layout->addLayout(filters);
    layout->addWidget(m_state, 1);

    // Connected after the items are added, because the first item put into an empty combo already
    // changes the current index.
    connect(m_status, &QComboBox::currentIndexChanged, this, &CourtListScreen::refresh);
    connect(m_state, &admin::ListState::retryRequested, this, &CourtListScreen::load);
    load();
}

void CourtListScreen::load()
{
    m_state->showLoading(tr("Loading Courts"));
    // Becomes null when the screen is destroyed, so an answer that arrives later is dropped
    // instead of touching a dead object.
    QPointer<CourtListScreen> self(this);
    m_facade.listCourts([self](Result<std::vector<domain::Court>> courts) {
        if (!self)
            return;
        if (!courts) {
            self->m_state->showFailure(tr("Courts could not be loaded."), true);
            return;
        }
        self->m_courts = std::move(*courts);
        // Must be set before refresh(), which otherwise returns at once and leaves the loading
        // view up.
        self->m_loaded = true;
        self->refresh();
    });
}

void CourtListScreen::refresh()
{
    // The filter can change while the first load is running or after it failed; returning here
    // keeps "No courts found." from replacing the loading or failure view.
    if (!m_loaded)
        return;
    const auto status = static_cast<StatusFilter>(m_status->currentData().toInt());
    // Points into m_courts, which stays unchanged during this call; the pointers must not be kept
    // beyond it.
    std::vector<const domain::Court*> shown;
    for (const auto& court : m_courts) {
        // All matches neither condition, so it drops nothing. With Inactive chosen, a court whose
        // active flag is true is skipped.
        if ((status == StatusFilter::Active && !court.active)
            || (status == StatusFilter::Inactive && court.active))
            continue;
        shown.push_back(&court);
    }
    if (shown.empty()) {
        m_state->showEmpty(tr("No courts found."));
        return;
    }
    m_table->reset(static_cast<int>(shown.size()));
    int row = 0;
    // row counts the shown courts, not positions in m_courts: if the first of three courts is
    // inactive and the filter is Active, the second court lands in row 0.
    for (const domain::Court* court : shown) {
        const QString name = toQString(court->name);
        m_table->setText(row, CourtColumn, name);
        m_table->setWidgets(row,
                            StatusColumn,
                            {new StatusChip(court->active ? tr("Active") : tr("Inactive"),
                                            court->active ? Tone::Success : Tone::Neutral)});
        auto* edit = new ActionButton(ActionButton::Variant::Secondary, tr("Edit"));
        edit->setAccessibleName(tr("Edit %1").arg(name));
        // The id is captured by value because the click comes long after the loop, when a pointer
        // into m_courts may no longer be valid.
        connect(edit, &QPushButton::clicked, this, [this, id = court->id] {
            emit navigateRequested(
                admin::recordPath(QStringLiteral("courts"), id, QStringLiteral("edit")));
        });
        m_table->setWidgets(row, ActionsColumn, {edit});
        ++row;
    }
    m_state->showContent();
}

} // namespace qv::ui
