#pragma once

#include <QString>

class QWidget;

// Helpers that keep club data (names, messages, file names) from being read as markup or as
// keyboard mnemonics when Qt shows it.
namespace qv::ui {

// Doubles every "&" so buttons, buddy labels and group titles show it instead of taking it as
// a shortcut marker ("Event Status & Controls" stays readable).
[[nodiscard]] QString escapeMnemonic(const QString& text);
// The inverse, for reading back a text shown with mnemonics ("&&" becomes "&", a lone "&" goes).
[[nodiscard]] QString stripMnemonic(const QString& text);

// Tool tips guess rich text like labels do. The result shows the text literally, line breaks
// kept: plain text that Qt would take for markup is escaped and wrapped as a paragraph.
[[nodiscard]] QString plainToolTip(const QString& text);
void setPlainToolTip(QWidget* widget, const QString& text);

} // namespace qv::ui
