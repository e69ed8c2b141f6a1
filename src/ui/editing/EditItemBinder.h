#pragma once

#include "editing/ProposalDragController.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class QDropEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace qv::ui::editing {

class BoardProposalEditing;

// Turns the board's name buttons and proposed player labels into editing items: drag sources
// and drop targets, Enter to select or to move the selection, Escape to cancel, arrow keys to
// move between items, and the outlines that show the selection (solid) and the places it may
// go (dashed amber). The board rebuilds its rows often; each group of items is bound again after
// a rebuild and the focused item keeps its focus.
class EditItemBinder final : public QObject
{
    Q_OBJECT

public:
    enum class Group
    {
        WAITING_LIST,
        COURTS
    };

    // The private drag type: the payload only says which item is moving.
    static const char* const kMimeType;

    EditItemBinder(BoardProposalEditing& editing, QWidget* dragOwner);

    // Forgets the group's widgets (about to be rebuilt), remembering the focused item.
    void clear(Group group);
    void bind(Group group, QWidget* widget, const EditItem& item);
    // Outlines and drag acceptance follow the editing state.
    void refresh();

    [[nodiscard]] QWidget* widgetFor(const EditItem& item) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Bound
    {
        Group group;
        QPointer<QWidget> widget;
        EditItem item;
    };

    [[nodiscard]] const Bound* find(QObject* widget) const;
    void style(QWidget* widget, const EditItem& item) const;
    void moveFocus(QObject* from, int step);
    void startDrag(QWidget* widget, const EditItem& item);
    bool keyPressed(QWidget* widget, const EditItem& item, QKeyEvent* key);
    bool mouse(QWidget* widget, const EditItem& item, QMouseEvent* mouse);
    bool dropEvent(const EditItem& item, QDropEvent* drop);

    BoardProposalEditing& m_editing;
    QWidget* m_dragOwner;
    std::vector<Bound> m_bound;
    std::optional<std::string> m_focusKey;
    std::optional<QPoint> m_pressAt;
};

} // namespace qv::ui::editing
