#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

class QApplication;
class QWidget;

// The look of every screen in one place: colours, spacing, type sizes and the board scale.
// Widgets of this kit carry dynamic properties (variant, tone, textRole, ...) that the
// application-wide style sheet turns into colours, so a screen never hard-codes a colour.
namespace qv::ui {

enum class ThemeVariant
{
    Light,
    Dark
};

// The meaning a coloured element carries. Every toned element also shows a text or a labelled
// glyph, so status never depends on colour alone.
enum class Tone
{
    Neutral,
    Accent,
    Info,
    Success,
    Warning,
    Danger
};

// The colours of one tone: soft (chips, banners) and solid (buttons, badges) uses.
struct ToneColours
{
    QColor foreground; // text on the soft background, and icons on the surface
    QColor background; // soft fill
    QColor border;
    QColor solid;   // strong fill
    QColor onSolid; // text on the strong fill
};

struct ThemeColours
{
    QColor window;     // behind everything
    QColor surface;    // cards, dialogs, drawers, inputs
    QColor surfaceAlt; // headers of regions, hovered rows
    QColor border;
    QColor strongBorder; // input outlines
    QColor text;
    QColor mutedText;
    QColor disabledText;
    QColor focus;
    ToneColours neutral;
    ToneColours accent;
    ToneColours info;
    ToneColours success;
    ToneColours warning;
    ToneColours danger;
};

// Type sizes in logical pixels, used through theme::font().
struct BoardTypography
{
    int countdown;    // the round countdown
    int courtName;    // court names on the cards
    int playerName;   // player names on the courts
    int listName;     // names in the waiting list
    int status;       // status lines, chips and the footer summary
    int buttonHeight; // minimum height of every board button
};

namespace theme {

// Spacing scale; layouts use only these values.
inline constexpr int kSpaceXs = 4;
inline constexpr int kSpaceS = 8;
inline constexpr int kSpaceM = 12;
inline constexpr int kSpaceL = 16;
inline constexpr int kSpaceXl = 24;
inline constexpr int kSpaceXxl = 32;

// Type sizes (pixels). The body size is the application font, so "rem" equals kFontBody.
inline constexpr int kFontSmall = 13;
inline constexpr int kFontBody = 15;
inline constexpr int kFontHeading3 = 17;
inline constexpr int kFontHeading2 = 20;
inline constexpr int kFontHeading1 = 26;

// Shape and frame metrics.
inline constexpr int kRadius = 6;
inline constexpr int kCardRadius = 8;
inline constexpr int kControlHeight = 36;
inline constexpr int kCompactControlHeight = 28;
inline constexpr int kHeaderHeight = 56;
inline constexpr int kNavigationDrawerWidth = 240;
inline constexpr int kContentPadding = 24;
inline constexpr int kBoardContentPadding = 5;
inline constexpr int kNarrowBreakpoint = 900; // windows narrower than this use narrow layouts
inline constexpr int kLoginFormMaxWidth = 560;
inline constexpr int kSetupFormMaxWidth = 720;

// The board is designed for a 1920x1080 TV read from across a hall.
inline constexpr int kBoardReferenceHeight = 1080;

[[nodiscard]] const ThemeColours& colours(ThemeVariant variant);
// The colours of the variant applied last (light before any is applied).
[[nodiscard]] const ThemeColours& colours();
[[nodiscard]] ThemeVariant currentVariant();
[[nodiscard]] const ToneColours& toneColours(const ThemeColours& colours, Tone tone);

// The application font at a pixel size and weight.
[[nodiscard]] QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
[[nodiscard]] int headingPixelSize(int level);

// Board sizes for an area of the given height: the TV sizes at 1080 px, scaled with the height
// (never below three quarters of them, so a 900 px window still reads from a distance).
[[nodiscard]] BoardTypography boardTypography(int availableHeight = kBoardReferenceHeight);

[[nodiscard]] bool isNarrow(int windowWidth);

[[nodiscard]] QString styleSheet(ThemeVariant variant);
// Fusion style, palette, application font and style sheet for the whole application, and the
// guard that keeps a double click on one button (see ClickGuard.h).
void apply(QApplication& application, ThemeVariant variant = ThemeVariant::Light);

[[nodiscard]] QString toneName(Tone tone);
// Sets a property the style sheet selects on and re-polishes the widget so the change shows.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

} // namespace theme
} // namespace qv::ui
