#pragma once

#include <QStringList>

class QWidget;

// Reading a rendered screen the way an operator reads it: is every text there in full?
namespace qv::test::ui {

// One line per text under root (root included; dialogs and drawers that are its children too)
// that the operator cannot read whole: a label or button narrower than its text, a label cut
// with an ellipsis, a wrapped label shorter than its lines, a table header or cell narrower than
// its text, a tab bar squeezed, a table that scrolls sideways, text pushed outside the widget
// that holds it, or a character that no installed font can draw. Empty when everything reads.
[[nodiscard]] QStringList unreadableTexts(QWidget* root);

} // namespace qv::test::ui
