/*
 * Shows one court's player choosers and fill button, and keeps them in step with the shared
 * editing state. A pick goes into that state through setFillChoice, and the state's changed signal
 * runs update(), which derives the selected rows, the disabled names and the button from the state
 * alone. The widget keeps no copy of the choices. Layout is separate: resizeEvent compares the
 * width with the room two columns need and lets placeSlots move the same boxes.
 */
#include "editing/NextAssignmentSelectors.h"

#include "editing/BoardProposalEditing.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QStandardItemModel>

#include <algorithm>

namespace qv::ui::editing {

NextAssignmentSelectors::NextAssignmentSelectors(
    BoardProposalEditing& editing,
    std::string courtId,
    const QString& courtName,
    std::vector<std::pair<std::string, QString>> players,
    QWidget* parent)
    : QWidget(parent)
    , m_editing(editing)
    , m_courtId(std::move(courtId))
    , m_players(std::move(players))
    , m_fill(new ActionButton(ActionButton::Variant::Primary, tr("Fill next assignment"), this))
{
    setObjectName(QStringLiteral("nextAssignment"));
    setAccessibleName(tr("Next assignment"));
    // Under the court, no wider than the card: the heading, team 1 on the left and team 2 on
    // the right as on the court, then the button.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, theme::kSpaceXs, 0, 0);
    layout->setHorizontalSpacing(theme::kSpaceS);
    layout->setVerticalSpacing(theme::kSpaceXs);
    layout->addWidget(new Heading(tr("Next assignment"), 3, this), 0, 0, 1, 2);
    const int count = m_editing.fillSlots();
    // The first half of the slots is team 1. With four slots perTeam is 2, so slot 3 becomes team
    // 2, player 2. The modulo below needs perTeam above zero whenever the loop runs.
    const int perTeam = count / 2;
    for (int slot = 0; slot < count; ++slot) {
        const int team = slot < perTeam ? 1 : 2;
        const int inTeam = slot % perTeam + 1;
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("nextAssignmentSlot"));
        box->setAccessibleName(tr("%1 Team %2 Player %3").arg(courtName).arg(team).arg(inTeam));
        // Long names must not widen the card: the box shows what fits, the list shows all.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(6);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Row 0 carries an empty id, so picking it stores an empty string for the slot.
        box->addItem(tr("Choose player"), QString());
        for (const auto& [id, name] : m_players)
            box->addItem(name, QString::fromStdString(id));
        m_slots.push_back(box);
        // activated fires for a user's pick only, not for setCurrentIndex, so update() can move
        // the selection without writing back into the state.
        connect(box, &QComboBox::activated, this, [this, slot, box](int index) {
            m_editing.setFillChoice(m_courtId, slot, box->itemData(index).toString().toStdString());
        });
    }
    m_fill->setObjectName(QStringLiteral("fillNextAssignment"));
    m_fill->setMinimumHeight(44);
    placeSlots(true);
    connect(m_fill, &QPushButton::clicked, this, [this] { m_editing.fill(m_courtId); });
    connect(&m_editing, &BoardProposalEditing::changed, this, &NextAssignmentSelectors::update);
    update();
}

// Team 1 on the left and team 2 on the right while "Choose player" reads whole in both columns;
// on a narrower card the slots stack, team 1 first.
void NextAssignmentSelectors::placeSlots(bool twoColumns)
{
    // The cast relies on the constructor having installed a QGridLayout.
    auto* layout = static_cast<QGridLayout*>(this->layout());
    m_twoColumns = twoColumns;
    const int perTeam = static_cast<int>(m_slots.size()) / 2;
    for (int slot = 0; slot < static_cast<int>(m_slots.size()); ++slot) {
        layout->removeWidget(m_slots[static_cast<std::size_t>(slot)]);
        const int team = slot < perTeam ? 0 : 1;
        // Row 0 holds the heading. With four slots, slot 3 sits in row 2, column 1 side by side,
        // and in row 4 across both columns when stacked.
        if (twoColumns)
            layout->addWidget(m_slots[static_cast<std::size_t>(slot)], slot % perTeam + 1, team);
        else
            layout->addWidget(m_slots[static_cast<std::size_t>(slot)], slot + 1, 0, 1, 2);
    }
    layout->removeWidget(m_fill);
    // The button goes below the last box: for four slots, row 3 with two columns and row 5 when
    // stacked.
    layout->addWidget(m_fill, (twoColumns ? perTeam : 2 * perTeam) + 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
}

void NextAssignmentSelectors::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_slots.empty())
        return;
    // The placeholder, the drop-down arrow and the frame.
    const int needed = m_slots.front()->fontMetrics().horizontalAdvance(tr("Choose player")) + 48;
    // Text 100 pixels wide makes needed 148, so two columns want 296 pixels plus the gap.
    const bool two = width() >= 2 * needed + theme::kSpaceS;
    if (two != m_twoColumns)
        placeSlots(two);
}

// Hides QWidget::update(): inside this class the name means reading the state again, not a
// repaint.
void NextAssignmentSelectors::update()
{
    const auto chosen = m_editing.fillChoice(m_courtId);
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        QComboBox* box = m_slots[slot];
        const QString current =
            slot < chosen.size() ? QString::fromStdString(chosen[slot]) : QString();
        // findData gives -1 for an id missing from the list; max turns that into row 0, the
        // placeholder.
        const int index = std::max(0, box->findData(current));
        if (box->currentIndex() != index)
            box->setCurrentIndex(index);
        // A player chosen in another slot cannot be chosen twice.
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        // Starts at row 1 so that the placeholder stays selectable and a slot can be emptied
        // again. The slot's own pick is skipped in the comparison: with a and b chosen, slot 0
        // disables b but keeps a.
        for (int row = 1; model && row < box->count(); ++row) {
            const std::string id = box->itemData(row).toString().toStdString();
            bool elsewhere = false;
            for (std::size_t other = 0; other < chosen.size(); ++other)
                elsewhere = elsewhere || (other != slot && chosen[other] == id);
            if (QStandardItem* item = model->item(row))
                item->setEnabled(!elsewhere);
        }
        box->setEnabled(m_editing.drag().interactive());
    }
    m_fill->setEnabled(m_editing.canFill(m_courtId));
}

} // namespace qv::ui::editing
