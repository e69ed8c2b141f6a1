/*
 * Makes widgets act as items that can be selected, dragged and dropped on. One event filter serves
 * all bound widgets: keys become enter(), escape() or a focus move, and a mouse move past the drag
 * distance becomes a QDrag whose targets answer through canDrop() and drop(). The outline is a
 * dynamic property matched by style sheet rules and renewed by refresh() and on focus changes.
 * When a group is rebuilt, clear() has to come before its new bind() calls, so that the focus can
 * pass to the widget bound to the same item.
 */
#include "editing/EditItemBinder.h"

#include "editing/BoardProposalEditing.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace qv::ui::editing {

const char* const EditItemBinder::kMimeType = "application/x-quorvel-edit-item";

namespace {

// The style rules below spell this name out, so the two must change together.
const char* const kOutline = "editOutline";

// Outlines drawn over the widget's own style: dashed amber for a place the selection may go,
// solid amber for the focused item, and a heavier, darker solid line for the selection, so
// that the picked-up player and the one Enter would act on are never confused.
QString outlineRules(const QWidget* widget)
{
    // Anything that is not a push button gets the label rules; a widget of another type would
    // match neither and show no outline.
    const QString type =
        widget->inherits("QPushButton") ? QStringLiteral("QPushButton") : QStringLiteral("QLabel");
    return QStringLiteral(" %1[editOutline=\"eligible\"] { border: 3px dashed #f59e0b; }"
                          " %1[editOutline=\"focus\"] { border: 3px solid #f59e0b; }"
                          " %1[editOutline=\"selected\"] { border: 4px solid #b45309; }")
        .arg(type);
}

} // namespace

EditItemBinder::EditItemBinder(BoardProposalEditing& editing, QWidget* dragOwner)
    : QObject(dragOwner)
    , m_editing(editing)
    , m_dragOwner(dragOwner)
{}

// Needs the old widgets still alive: the focused one's item key is noted here for bind() to
// restore. Entries of other groups whose widget is already gone are swept out too.
void EditItemBinder::clear(Group group)
{
    const QWidget* focused = QApplication::focusWidget();
    for (const auto& bound : m_bound)
        if (bound.group == group && bound.widget && bound.widget == focused)
            m_focusKey = bound.item.key();
    std::erase_if(m_bound,
                  [&](const Bound& bound) { return bound.group == group || !bound.widget; });
}

void EditItemBinder::bind(Group group, QWidget* widget, const EditItem& item)
{
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setAcceptDrops(true);
    // Added to the widget's own style sheet, since setting the rules alone would wipe its look.
    widget->setStyleSheet(widget->styleSheet() + outlineRules(widget));
    widget->installEventFilter(this);
    // Bound rows are appended per group, the waiting list before the courts.
    auto at = std::find_if(m_bound.begin(), m_bound.end(), [&](const Bound& bound) {
        return static_cast<int>(bound.group) > static_cast<int>(group);
    });
    // Inserted after the last entry of its own group: with groups 0, 0, 1 a further 0 goes to
    // index 2. moveFocus() steps through the widgets in this order.
    m_bound.insert(at, Bound{group, widget, item});
    style(widget, item);
    // Used once, so that a later rebuild does not pull the focus back to this item.
    if (m_focusKey == item.key()) {
        m_focusKey.reset();
        // A widget not shown yet takes the focus once it is.
        widget->setFocus(Qt::OtherFocusReason);
        QPointer<QWidget> target(widget);
        QTimer::singleShot(0, widget, [target] {
            if (target && target->isVisible() && !target->hasFocus())
                target->setFocus(Qt::OtherFocusReason);
        });
    }
}

void EditItemBinder::refresh()
{
    for (const auto& bound : m_bound)
        if (bound.widget)
            style(bound.widget, bound.item);
}

QWidget* EditItemBinder::widgetFor(const EditItem& item) const
{
    for (const auto& bound : m_bound)
        if (bound.widget && bound.item == item)
            return bound.widget;
    return nullptr;
}

const EditItemBinder::Bound* EditItemBinder::find(QObject* widget) const
{
    for (const auto& bound : m_bound)
        if (bound.widget == widget)
            return &bound;
    return nullptr;
}

void EditItemBinder::style(QWidget* widget, const EditItem& item) const
{
    // The item Enter would act on must be visible even among the outlined targets.
    QString outline;
    if (m_editing.isSelected(item))
        outline = QStringLiteral("selected");
    else if (widget->hasFocus())
        outline = QStringLiteral("focus");
    else if (m_editing.isEligibleTarget(item))
        outline = QStringLiteral("eligible");
    // Skips the costly restyling for widgets whose outline stays the same, as most refreshes may
    // touch every bound widget.
    if (widget->property(kOutline).toString() == outline)
        return;
    widget->setProperty(kOutline, outline);
    // Qt does not match property selectors again when a property changes; taking the style off and
    // putting it back makes it do so.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void EditItemBinder::moveFocus(QObject* from, int step)
{
    std::vector<QWidget*> order;
    for (const auto& bound : m_bound)
        if (bound.widget && bound.widget->isVisible())
            order.push_back(bound.widget);
    auto at = std::find(order.begin(), order.end(), from);
    if (at == order.end() || order.empty())
        return;
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    // Wraps at both ends. Adding count keeps the sum from going negative, where % would give a
    // negative index: with 5 widgets, index 0 and step -1 give 4, and index 4 and step 1 give 0.
    const std::ptrdiff_t index = ((at - order.begin()) + step + count) % count;
    order[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
}

void EditItemBinder::startDrag(QWidget* widget, const EditItem& item)
{
    // Announced before exec(), which blocks in its own event loop until the drag ends. The answer
    // to opening a session can arrive inside that loop and make the selection while the pointer is
    // still moving.
    m_editing.startDrag(item);
    auto* drag = new QDrag(m_dragOwner);
    auto* mime = new QMimeData;
    // Drop targets only check that this format is present; what is being moved is read from the
    // editing object's drag source.
    mime->setData(QString::fromLatin1(kMimeType), QByteArray::fromStdString(item.key()));
    drag->setMimeData(mime);
    drag->setPixmap(widget->grab());
    drag->setHotSpot(QPoint(widget->width() / 2, widget->height() / 2));
    // The board may be rebuilt during exec() and destroy the widget, hence the QPointer. A
    // surviving button is released by hand, as the drag takes the mouse release it was waiting
    // for.
    QPointer<QWidget> source(widget);
    drag->exec(Qt::MoveAction);
    if (auto* button = qobject_cast<QPushButton*>(source.data()))
        button->setDown(false);
    m_editing.endDrag();
}

bool EditItemBinder::eventFilter(QObject* watched, QEvent* event)
{
    const Bound* bound = find(watched);
    if (!bound)
        return QObject::eventFilter(watched, event);
    // Copied, because the handlers can emit changed(), and a listener that binds widgets anew
    // would invalidate the pointer into m_bound.
    const EditItem item = bound->item;
    auto* widget = static_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut)
        style(widget, item);

    else if (type == QEvent::KeyPress)
        return keyPressed(widget, item, static_cast<QKeyEvent*>(event));
    else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
             || type == QEvent::MouseMove)
        return mouse(widget, item, static_cast<QMouseEvent*>(event));
    else if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
        return dropEvent(item, static_cast<QDropEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool EditItemBinder::keyPressed(QWidget* widget, const EditItem& item, QKeyEvent* key)
{
    const int code = key->key();
    if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        m_editing.enter(item);
        return true;
    }
    if (code == Qt::Key_Escape) {
        // With nothing selected the key is passed on, so that whatever surrounds the widget can
        // still react to Escape.
        if (!m_editing.drag().keyboardSelection())
            return false;
        m_editing.escape();
        return true;
    }
    if (code == Qt::Key_Up || code == Qt::Key_Left) {
        moveFocus(widget, -1);
        return true;
    }
    if (code == Qt::Key_Down || code == Qt::Key_Right) {
        moveFocus(widget, 1);
        return true;
    }
    return false;
}

bool EditItemBinder::mouse(QWidget* widget, const EditItem& item, QMouseEvent* mouse)
{
    if (mouse->type() == QEvent::MouseButtonRelease) {
        m_pressAt.reset();
        return false;
    }
    if (mouse->type() == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressAt = mouse->position().toPoint();
        // A label takes the press itself, so that the moves of a drag come back to it; a button
        // still needs it for its click.
        return !widget->inherits("QAbstractButton");
    }
    if (!m_pressAt || !(mouse->buttons() & Qt::LeftButton))
        return false;
    // Small movements remain a click. The distance is the sum of both axes: 6 across and 5 down
    // count as 11.
    if ((mouse->position().toPoint() - *m_pressAt).manhattanLength()
        < QApplication::startDragDistance())
        return false;
    // Forgotten before the checks, so a refused drag is not tried again with every further move;
    // it takes a new press.
    m_pressAt.reset();
    if (!m_editing.controller() || !m_editing.drag().interactive()
        || !m_editing.drag().isSource(item))
        return false;
    startDrag(widget, item);
    return true;
}

bool EditItemBinder::dropEvent(const EditItem& item, QDropEvent* drop)
{
    if (!drop->mimeData()->hasFormat(QString::fromLatin1(kMimeType)))
        return false;
    if (drop->type() == QEvent::DragEnter) {
        // Taken in while the source is on its way (a session may still be opening); whether
        // it can land here is decided as it moves.
        drop->acceptProposedAction();
    } else if (drop->type() == QEvent::DragMove) {
        if (m_editing.canDrop(item))
            drop->acceptProposedAction();
        else
            drop->ignore();
    } else if (m_editing.drop(item)) {
        drop->acceptProposedAction();
    } else {
        drop->ignore();
    }
    return true;
}

} // namespace qv::ui::editing
