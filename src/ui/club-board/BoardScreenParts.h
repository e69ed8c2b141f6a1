#pragma once

#include "widgets/ActionButton.h"

#include <QString>

#include <string>

class QLayout;
class QWidget;

// Small helpers the files of the Club Board screen share.
namespace qv::ui::board::parts {

// The least height of a control on the board: tapped at court side, in a hurry.
inline constexpr int kTouchHeight = 44;
// Notices over the board: wide enough for a sentence on two lines, never over half the courts.
inline constexpr int kNoticeMinWidth = 360;
inline constexpr int kNoticeMaxWidth = 480;
// How long a confirmation stays; errors and warnings stay until dismissed.
inline constexpr int kConfirmationMs = 6000;
// A narrow window shows the footer's controls in a strip that leaves the section above room.
inline constexpr int kNarrowFooterMaxHeight = 240;
// The editing caption wraps under the header's buttons rather than widening their column.
inline constexpr int kCaptionMaxWidth = 360;

QString fromStd(const std::string& text);
// Removes every item of `layout`, deleting its widgets (later) and inner layouts.
void clearLayout(QLayout* layout);
ActionButton*
footerButton(QWidget* parent, ActionButton::Variant variant, const QString& label, int height);
// Two columns for up to four courts and three for more, as long as every card keeps room for
// a player's name beside the partner's at a size read from the hall ("Emma Wirihana" fell to
// "Em…" on three columns beside the waiting list at 1280 pixels); otherwise fewer columns and
// rows to scroll. Two columns may be narrower than three: their names fall back to the first
// name and initial, and a single column of eight courts would need far more scrolling.
int courtColumns(bool narrow, int count, int areaWidth);

} // namespace qv::ui::board::parts
