/*
 * Turns two fixed colour sets, one light and one dark, into the look of the whole application. The
 * rule functions write a set into style sheet text through RuleWriter, and styleSheet() joins
 * their output. apply() records the variant in s_current, then installs style, palette, font and
 * style sheet in that order. Many rules select on dynamic properties such as variant or chipTone,
 * so a widget opts in by setting one; setStyleProperty() makes a later change of such a property
 * visible.
 */
#include "widgets/Theme.h"

#include "widgets/ClickGuard.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qv::ui::theme {

namespace {

// Fills ToneColours by position, so the order of the five values must follow that struct's
// members. The parameters share one type, so swapped arguments would compile without complaint.
ToneColours tone(const char* foreground,
                 const char* background,
                 const char* border,
                 const char* solid,
                 const char* onSolid)
{
    return {QColor(QLatin1String(foreground)),
            QColor(QLatin1String(background)),
            QColor(QLatin1String(border)),
            QColor(QLatin1String(solid)),
            QColor(QLatin1String(onSolid))};
}

// Text colours reach at least 4.5:1 on their backgrounds, outlines of controls at least 3:1.
ThemeColours makeLight()
{
    ThemeColours c;
    c.window = QColor(0xf3, 0xf5, 0xf4);
    c.surface = QColor(0xff, 0xff, 0xff);
    c.surfaceAlt = QColor(0xea, 0xef, 0xed);
    c.border = QColor(0xd3, 0xdb, 0xd8);
    c.strongBorder = QColor(0x86, 0x93, 0x8e);
    c.text = QColor(0x1b, 0x24, 0x20);
    c.mutedText = QColor(0x4f, 0x5e, 0x58);
    c.disabledText = QColor(0x8a, 0x96, 0x91);
    c.focus = QColor(0x25, 0x63, 0xeb);
    c.neutral = tone("#3d4a45", "#eceff0", "#c5cec9", "#55625d", "#ffffff");
    c.accent = tone("#0d5f4f", "#dff1ec", "#99cfc1", "#11735f", "#ffffff");
    c.info = tone("#1d4e89", "#e4eefa", "#a7c4e8", "#2561a6", "#ffffff");
    c.success = tone("#1b6930", "#e2f2e5", "#a3d3ad", "#1e7a37", "#ffffff");
    c.warning = tone("#774700", "#fff2d3", "#e8b84a", "#b45309", "#ffffff");
    c.danger = tone("#a11c12", "#fde6e3", "#eea79e", "#b42318", "#ffffff");
    return c;
}

ThemeColours makeDark()
{
    ThemeColours c;
    c.window = QColor(0x15, 0x1b, 0x19);
    c.surface = QColor(0x1d, 0x25, 0x22);
    c.surfaceAlt = QColor(0x26, 0x31, 0x2d);
    c.border = QColor(0x35, 0x42, 0x3d);
    c.strongBorder = QColor(0x6a, 0x7b, 0x74);
    c.text = QColor(0xe8, 0xee, 0xeb);
    c.mutedText = QColor(0xaa, 0xb8, 0xb2);
    c.disabledText = QColor(0x6c, 0x7a, 0x74);
    c.focus = QColor(0x6e, 0xa8, 0xff);
    // In this set the solid fills are bright and the text on them nearly black, the reverse of the
    // light set. Text on a solid fill must therefore come from onSolid, never from an assumed
    // white.
    c.neutral = tone("#c7d2cd", "#2a3430", "#46544e", "#aab8b2", "#111815");
    c.accent = tone("#82d8c3", "#143a32", "#2c6b5c", "#5cc9ae", "#06120f");
    c.info = tone("#9fc6f6", "#17304d", "#305785", "#80b1ee", "#0a1422");
    c.success = tone("#93d8a4", "#163a22", "#2f6c40", "#79c98c", "#09190e");
    c.warning = tone("#f5c66d", "#3d2c0c", "#7b5b1b", "#f0b248", "#1f1503");
    c.danger = tone("#ffa59c", "#46181a", "#863134", "#ff8a80", "#2a0707");
    return c;
}

// Written by apply() and read by colours() and currentVariant(); light until the first apply(). It
// has no locking, so keep its use to the GUI thread.
ThemeVariant s_current = ThemeVariant::Light;

// The "#rrggbb" form drops alpha: a translucent colour would come out opaque in the sheet.
QString css(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

QString px(int value)
{
    return QString::number(value) + QStringLiteral("px");
}

// Replaces each @name in a rule template; keeps the style sheet readable below.
class RuleWriter
{
public:
    // Substitution is plain text replacement over the whole rule, one name after another. A name
    // missing from the values stays in the sheet as "@name", and a value that itself held "@" and
    // a shorter name would be replaced again.
    void add(QString rule, std::initializer_list<std::pair<const char*, QString>> values)
    {
        // Longest names first, so "@accent" does not eat the start of "@accentText".
        std::vector<std::pair<const char*, QString>> ordered(values);
        // Names of equal length may land in any order, which does no harm: two different names of
        // the same length cannot be the start of one another.
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return std::strlen(a.first) > std::strlen(b.first);
        });
        for (const auto& [name, value] : ordered)
            rule.replace(QLatin1Char('@') + QLatin1String(name), value);
        m_sheet += rule;
        m_sheet += QLatin1Char('\n');
    }
    [[nodiscard]] QString sheet() const { return m_sheet; }

private:
    QString m_sheet;
};

void addButtonRules(RuleWriter& out, const ThemeColours& c)
{
    // The transparent border already takes its pixel here, so a variant that only sets
    // border-color does not change the button's size.
    out.add(QStringLiteral("QPushButton[variant] { border-radius: @r; padding: 6px 16px;"
                           " border: 1px solid transparent; font-weight: 600; }"),
            {{"r", px(kRadius)}});
    const std::pair<const char*, const ToneColours*> solids[] = {
        {"primary", &c.accent}, {"warning", &c.warning}, {"danger", &c.danger}};
    for (const auto& [name, colours] : solids) {
        // darker(112) divides the colour's brightness by 1.12 and darker(125) by 1.25, so hover
        // and pressed are two steps down from the solid fill in both variants.
        out.add(QStringLiteral("QPushButton[variant=\"@n\"] { background-color: @bg; color: @fg;"
                               " border-color: @bg; }"
                               " QPushButton[variant=\"@n\"]:hover { background-color: @hover;"
                               " border-color: @hover; }"
                               " QPushButton[variant=\"@n\"]:pressed { background-color: @pressed;"
                               " border-color: @pressed; }"),
                {{"n", QLatin1String(name)},
                 {"bg", css(colours->solid)},
                 {"fg", css(colours->onSolid)},
                 {"hover", css(colours->solid.darker(112))},
                 {"pressed", css(colours->solid.darker(125))}});
    }
    out.add(QStringLiteral(
                "QPushButton[variant=\"secondary\"] { background-color: @surface;"
                " color: @text; border-color: @border; }"
                " QPushButton[variant=\"secondary\"]:hover { background-color: @alt; }"
                " QPushButton[variant=\"secondary\"]:pressed { background-color: @pressed; }"),
            {{"surface", css(c.surface)},
             {"text", css(c.text)},
             {"border", css(c.strongBorder)},
             {"alt", css(c.surfaceAlt)},
             {"pressed", css(c.surfaceAlt.darker(108))}});
    // These selectors weigh as much as the :hover and :pressed ones above and win by coming later;
    // moved up, a focused button would lose its focus colour under the mouse. The thicker focus
    // border is paid for with padding, so the label does not shift: 1 + 6 = 2 + 5 px vertically
    // and 1 + 16 = 2 + 15 px horizontally. The compact rules below keep the same balance, 1 + 3 =
    // 2 + 2.
    out.add(QStringLiteral(
                "QPushButton[variant]:disabled { background-color: @alt; color: @muted;"
                " border-color: @border; }"
                " QPushButton[variant]:focus { border: 2px solid @focus; padding: 5px 15px; }"),
            {{"alt", css(c.surfaceAlt)},
             {"muted", css(c.disabledText)},
             {"border", css(c.border)},
             {"focus", css(c.focus)}});
    // Buttons in table rows and lists: the same look, less padding.
    out.add(QStringLiteral(
                "QPushButton[variant][compact=\"true\"] { padding: 3px 10px; font-weight: 500; }"
                " QPushButton[variant][compact=\"true\"]:focus { padding: 2px 9px; }"),
            {});
    // SideDrawer sets this property on its close button. It is a QToolButton, so none of the
    // QPushButton rules above reach it.
    out.add(QStringLiteral(
                "QToolButton[closeButton=\"true\"] { border: none; border-radius: @r;"
                " background: transparent; color: @muted; font-size: 20px; padding: 0px 6px; }"
                " QToolButton[closeButton=\"true\"]:hover { background-color: @alt; color: @text; }"
                " QToolButton[closeButton=\"true\"]:focus { border: 2px solid @focus; }"),
            {{"r", px(kRadius)},
             {"muted", css(c.mutedText)},
             {"alt", css(c.surfaceAlt)},
             {"text", css(c.text)},
             {"focus", css(c.focus)}});
}

void addInputRules(RuleWriter& out, const ThemeColours& c)
{
    const QString inputs =
        QStringLiteral("QLineEdit, QComboBox, QAbstractSpinBox, QPlainTextEdit, QTextEdit");
    // A suffix in a style sheet belongs to a single selector of a comma list, so it is added to
    // each type in turn: ":focus" gives "QLineEdit:focus, QComboBox:focus" and so on. Appended to
    // the whole string it would bind to QTextEdit alone, and the other four types would match in
    // every state.
    auto each = [&inputs](const QString& suffix) {
        QStringList selectors;
        for (const QString& type : inputs.split(QStringLiteral(", ")))
            selectors << type + suffix;
        return selectors.join(QStringLiteral(", "));
    };
    out.add(each(QString())
                + QStringLiteral(" { background-color: @surface; color: @text;"
                                 " border: 1px solid @border; border-radius: @r; padding: 5px 8px;"
                                 " selection-background-color: @sel; selection-color: @onSel; }"),
            {{"surface", css(c.surface)},
             {"text", css(c.text)},
             {"border", css(c.strongBorder)},
             {"r", px(kRadius)},
             {"sel", css(c.accent.solid)},
             {"onSel", css(c.accent.onSolid)}});
    // Has the same weight as the :focus and :disabled rules that follow, so an invalid field shows
    // the focus colour while it is being edited and the danger colour once focus leaves.
    out.add(each(QStringLiteral("[invalid=\"true\"]"))
                + QStringLiteral(" { border-color: @danger; }"),
            {{"danger", css(c.danger.solid)}});
    // One more pixel of border, one less of padding: 1 + 8 and 2 + 7 both start the text 9 px from
    // the left edge, so it does not jump on focus.
    out.add(each(QStringLiteral(":focus"))
                + QStringLiteral(" { border: 2px solid @focus; padding: 4px 7px; }"),
            {{"focus", css(c.focus)}});
    out.add(
        each(QStringLiteral(":disabled"))
            + QStringLiteral(" { background-color: @alt; color: @muted; border-color: @border; }"),
        {{"alt", css(c.surfaceAlt)}, {"muted", css(c.disabledText)}, {"border", css(c.border)}});
    // The templates write "@icons/" with their own slash, hence chopped(1) at each use; without it
    // the path would hold a double slash.
    const QString icons = QStringLiteral(":/quorvel/icons/");
    // The rule functions receive colours but not the variant, so it is derived from the surface:
    // white has lightness 255 and picks "light", the dark surface has (37 + 29) / 2 = 33 and picks
    // "dark". Changing a surface colour across 128 would switch the icon files as well.
    const QString variantSuffix =
        c.surface.lightness() > 128 ? QStringLiteral("light") : QStringLiteral("dark");
    out.add(
        QStringLiteral(
            "QComboBox { padding-right: 30px; }"
            " QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
            " border: none; width: 30px; }"
            " QComboBox::down-arrow { image: url(@icons/chevron-down-@v.png); }"
            " QComboBox::down-arrow:disabled { image: url(@icons/chevron-down-@v-disabled.png); }"),
        {{"icons", icons.chopped(1)}, {"v", variantSuffix}});
    // Qt puts an arrow in the :off state when its step is not available, for example up at the
    // maximum, so that state shares the picture of a disabled arrow.
    out.add(
        QStringLiteral(
            "QAbstractSpinBox { padding-right: 30px; }"
            " QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: "
            "border;"
            " width: 28px; border: none; border-left: 1px solid @border; background: transparent; }"
            " QAbstractSpinBox::up-button { subcontrol-position: top right; }"
            " QAbstractSpinBox::down-button { subcontrol-position: bottom right; }"
            " QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover"
            " { background-color: @alt; }"
            " QAbstractSpinBox::up-arrow { image: url(@icons/chevron-up-@v.png); }"
            " QAbstractSpinBox::down-arrow { image: url(@icons/chevron-down-@v.png); }"
            " QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off"
            " { image: url(@icons/chevron-up-@v-disabled.png); }"
            " QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off"
            " { image: url(@icons/chevron-down-@v-disabled.png); }"),
        {{"icons", icons.chopped(1)},
         {"v", variantSuffix},
         {"border", css(c.border)},
         {"alt", css(c.surfaceAlt)}});
    // The radio button is drawn from its border alone. Unchecked it measures 16 + 2 * 1 = 18 px,
    // and the radius of 9 makes that a circle; checked it measures 6 + 2 * 6 = 18 px, a thick
    // accent ring around a 6 px dot. Change width, border and radius together, or the indicator
    // changes size when clicked.
    out.add(
        QStringLiteral(
            "QCheckBox, QRadioButton { spacing: 8px; }"
            " QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid @strong;"
            " border-radius: 4px; background-color: @surface; }"
            " QCheckBox::indicator:checked { background-color: @accent; border-color: @accent;"
            " image: url(@icons/check-@v.png); }"
            " QCheckBox::indicator:disabled { background-color: @alt; border-color: @border; }"
            " QCheckBox::indicator:checked:disabled { image: url(@icons/check-disabled.png); }"
            " QRadioButton::indicator { width: 16px; height: 16px; border: 1px solid @strong;"
            " border-radius: 9px; background-color: @surface; }"
            " QRadioButton::indicator:checked { width: 6px; height: 6px; border: 6px solid @accent;"
            " background-color: @onAccent; }"
            " QRadioButton::indicator:disabled { background-color: @alt; border-color: @border; }"
            " QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: @accent; "
            "}"),
        {{"icons", icons.chopped(1)},
         {"v", variantSuffix},
         {"strong", css(c.strongBorder)},
         {"surface", css(c.surface)},
         {"accent", css(c.accent.solid)},
         {"onAccent", css(c.accent.onSolid)},
         {"alt", css(c.surfaceAlt)},
         {"border", css(c.border)}});
    // "sel" is the soft accent background here, with ordinary text on it, while the same name in
    // the input rule above stands for the solid accent.
    out.add(QStringLiteral("QComboBox QAbstractItemView { background-color: @surface; color: @text;"
                           " border: 1px solid @border; selection-background-color: @sel;"
                           " selection-color: @onSel; outline: none; }"),
            {{"surface", css(c.surface)},
             {"text", css(c.text)},
             {"border", css(c.border)},
             {"sel", css(c.accent.background)},
             {"onSel", css(c.text)}});
}

// The application shell: header, navigation drawer and its links.
void addShellRules(RuleWriter& out, const ThemeColours& c)
{
    // A link has no border at rest, so the focus rule takes its 2 px from the padding: 2 + 6 = 8
    // and 2 + 10 = 12. The :disabled rule follows :checked at equal weight and sets only the text
    // colour, so a disabled current link keeps its soft accent fill. The avatar's radius of 16 px
    // gives a circle only on a label of 32 by 32 px, a size this sheet does not set.
    out.add(QStringLiteral(
                "QWidget[surface=\"header\"] { background-color: @surface;"
                " border-bottom: 1px solid @border; }"
                " QWidget[surface=\"drawer\"] { background-color: @surface;"
                " border-right: 1px solid @border; }"
                " QPushButton[navigationLink=\"true\"] { text-align: left; border: none;"
                " border-radius: @r; padding: 8px 12px; color: @text; background: transparent; }"
                " QPushButton[navigationLink=\"true\"]:hover { background-color: @alt; }"
                " QPushButton[navigationLink=\"true\"]:checked { background-color: @accentSoft;"
                " color: @accentText; font-weight: 600; }"
                " QPushButton[navigationLink=\"true\"]:disabled { color: @muted; }"
                " QPushButton[navigationLink=\"true\"]:focus { border: 2px solid @focus; padding: "
                "6px 10px; }"
                " QLabel[avatar=\"true\"] { background-color: @accentSoft; color: @accentText;"
                " border-radius: 16px; font-weight: 600; }"),
            {{"surface", css(c.surface)},
             {"border", css(c.border)},
             {"r", px(kRadius)},
             {"text", css(c.text)},
             {"alt", css(c.surfaceAlt)},
             {"accentSoft", css(c.accent.background)},
             {"accentText", css(c.accent.foreground)},
             {"muted", css(c.disabledText)},
             {"focus", css(c.focus)}});
}

void addToneRules(RuleWriter& out, const ThemeColours& c)
{
    // A new Tone has to be added to this list as well as to toneColours() and toneName();
    // otherwise its chips and toasts get the shared shape but no colours.
    for (Tone t :
         {Tone::Neutral, Tone::Accent, Tone::Info, Tone::Success, Tone::Warning, Tone::Danger}) {
        const ToneColours& colours = toneColours(c, t);
        // A named list lets both calls below share the values. Its backing array lives as long as
        // this variable, and add() copies the entries before sorting them.
        const std::initializer_list<std::pair<const char*, QString>> values = {
            {"t", toneName(t)},
            {"fg", css(colours.foreground)},
            {"bg", css(colours.background)},
            {"border", css(colours.border)},
            {"solid", css(colours.solid)},
            {"onSolid", css(colours.onSolid)},
            {"surface", css(c.surface)}};
        // The emphasis words must match those StatusChip writes into chipEmphasis. For
        // Tone::Danger with solid emphasis the selector reads
        // QLabel[chipTone="danger"][chipEmphasis="solid"].
        out.add(QStringLiteral("QLabel[chipTone=\"@t\"][chipEmphasis=\"soft\"] { color: @fg; "
                               "background-color: @bg;"
                               " border: 1px solid @border; }"
                               " QLabel[chipTone=\"@t\"][chipEmphasis=\"solid\"] { color: @onSolid;"
                               " background-color: @solid; border: 1px solid @solid; }"
                               " QLabel[chipTone=\"@t\"][chipEmphasis=\"outline\"] { color: @fg;"
                               " background-color: @surface; border: 2px solid @solid; }"),
                values);
        out.add(QStringLiteral(
                    "QFrame[toastTone=\"@t\"] { background-color: @bg; border: 1px solid @border;"
                    " border-left: 5px solid @solid; }"
                    " QLabel[toastIcon=\"@t\"] { background-color: @solid; color: @onSolid; }"
                    " QFrame[toastTone=\"@t\"] QLabel[textRole=\"message\"] { color: @fg; }"),
                values);
    }
    // Shape does not depend on the tone, so it is written once after the loop, matching on the
    // mere presence of the property. The two zero radii must follow border-radius, which would
    // otherwise round the left corners, where the 5 px stripe runs, again.
    out.add(QStringLiteral(
                "QLabel[chipTone] { border-radius: 11px; padding: 3px 10px; font-weight: 600; }"
                " QFrame[toastTone] { border-radius: @r; border-top-left-radius: 0px; "
                "border-bottom-left-radius: 0px; }"
                " QLabel[toastIcon] { border-radius: 11px; font-weight: 700; }"),
            {{"r", px(kRadius)}});
}

void addFrameRules(RuleWriter& out, const ThemeColours& c)
{
    out.add(QStringLiteral(
                "QToolTip { color: @text; background-color: @surface; border: 1px solid @border;"
                " padding: 4px 6px; }"),
            {{"text", css(c.text)}, {"surface", css(c.surface)}, {"border", css(c.strongBorder)}});
    out.add(QStringLiteral("QLabel[textRole=\"muted\"] { color: @muted; }"
                           " QLabel[textRole=\"error\"] { color: @danger; }"
                           " QLabel[textRole=\"success\"] { color: @success; }"),
            {{"muted", css(c.mutedText)},
             {"danger", css(c.danger.foreground)},
             {"success", css(c.success.foreground)}});
    out.add(QStringLiteral(
                "QFrame[card=\"true\"] { background-color: @surface; border: 1px solid @border;"
                " border-radius: @r; }"),
            {{"surface", css(c.surface)}, {"border", css(c.border)}, {"r", px(kCardRadius)}});
    // The descendant selector names one type more than the textRole rules and so outweighs them: a
    // muted label inside an error box still takes the danger colour.
    out.add(QStringLiteral(
                "QFrame[formError=\"true\"] { background-color: @bg; border: 1px solid @border;"
                " border-radius: @r; }"
                " QFrame[formError=\"true\"] QLabel { color: @fg; }"),
            {{"bg", css(c.danger.background)},
             {"border", css(c.danger.border)},
             {"fg", css(c.danger.foreground)},
             {"r", px(kRadius)}});
    // The line goes on the side that faces the content: left for a drawer on the right edge, and
    // the reverse. SideDrawer's constructor supplies the property value.
    out.add(QStringLiteral("QDialog[modalDialog=\"true\"] { background-color: @surface; }"
                           " QFrame[sideDrawer=\"right\"] { background-color: @surface; "
                           "border-left: 1px solid @border; }"
                           " QFrame[sideDrawer=\"left\"] { background-color: @surface; "
                           "border-right: 1px solid @border; }"
                           " QFrame[dialogButtons=\"true\"] { border-top: 1px solid @border; }"),
            {{"surface", css(c.surface)}, {"border", css(c.border)}});
}

} // namespace

// Both sets are built on the first call and live until the program ends, so returned references
// stay valid. They do not follow a theme switch, though: a reference kept across apply() still
// shows the earlier variant's colours, so ask again afterwards.
const ThemeColours& colours(ThemeVariant variant)
{
    static const ThemeColours light = makeLight();
    static const ThemeColours dark = makeDark();
    return variant == ThemeVariant::Dark ? dark : light;
}

const ThemeColours& colours()
{
    return colours(s_current);
}

ThemeVariant currentVariant()
{
    return s_current;
}

// The result points into c, which must outlive it. With no default label, the compiler can warn
// about a Tone that lacks a case; the return after the switch covers values outside the enum.
const ToneColours& toneColours(const ThemeColours& c, Tone t)
{
    switch (t) {
    case Tone::Neutral:
        return c.neutral;
    case Tone::Accent:
        return c.accent;
    case Tone::Info:
        return c.info;
    case Tone::Success:
        return c.success;
    case Tone::Warning:
        return c.warning;
    case Tone::Danger:
        return c.danger;
    }
    return c.neutral;
}

// These words serve both as property values on widgets and inside the selectors of addToneRules().
// Taking them from here on both sides keeps the two in step.
QString toneName(Tone t)
{
    switch (t) {
    case Tone::Neutral:
        return QStringLiteral("neutral");
    case Tone::Accent:
        return QStringLiteral("accent");
    case Tone::Info:
        return QStringLiteral("info");
    case Tone::Success:
        return QStringLiteral("success");
    case Tone::Warning:
        return QStringLiteral("warning");
    case Tone::Danger:
        return QStringLiteral("danger");
    }
    return QStringLiteral("neutral");
}

// Starts from the application font, so the family follows it and only size and weight differ. The
// size must be above zero, as Qt requires of pixel sizes. The result is a copy and does not follow
// a later change of the application font.
QFont font(int pixelSize, QFont::Weight weight)
{
    QFont result = QApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

int headingPixelSize(int level)
{
    switch (level) {
    case 1:
        return kFontHeading1;
    case 2:
        return kFontHeading2;
    // Any other level, including zero or a negative one, gets the smallest heading.
    default:
        return kFontHeading3;
    }
}

BoardTypography boardTypography(int availableHeight)
{
    // The cast keeps the division from truncating. The clamp bounds the scale for extreme heights,
    // zero and negative ones included: at half the reference height 0.5 becomes 0.75, and beyond
    // twice the height it stays at 2.0.
    const double scale =
        std::clamp(static_cast<double>(availableHeight) / kBoardReferenceHeight, 0.75, 2.0);
    auto scaled = [scale](int size) { return static_cast<int>(std::lround(size * scale)); };
    // Filled by position, in the order of BoardTypography's members. At the smallest scale the
    // first size is 144 * 0.75 = 108 and the fifth 16.5, rounded to 17. The last would be 42
    // there, so the minimum of 44 takes over.
    return {scaled(144), scaled(40), scaled(36), scaled(28), scaled(22), std::max(44, scaled(56))};
}

bool isNarrow(int windowWidth)
{
    // A width equal to the breakpoint already counts as wide.
    return windowWidth < kNarrowBreakpoint;
}

// Tables and tab bars: roomy cells, a quiet header and tabs that read as the page's own.
void addTableAndTabRules(RuleWriter& out, const ThemeColours& c)
{
    // "alt" stands for the window colour here, not for surfaceAlt as in the button, input and
    // shell rules.
    out.add(
        QStringLiteral(
            "QTableView { background-color: @surface; alternate-background-color: @alt;"
            " border: 1px solid @border; border-radius: @r; gridline-color: @border; }"
            " QTableView::item { padding: 4px 8px; }"
            " QHeaderView::section { background-color: @surface; color: @muted; font-weight: 600;"
            " padding: 8px 8px; border: none; border-bottom: 1px solid @border; }"),
        {{"surface", css(c.surface)},
         {"alt", css(c.window)},
         {"border", css(c.border)},
         {"muted", css(c.mutedText)},
         {"r", px(kRadius)}});
    // The transparent bottom border reserves 3 px, so selecting a tab only recolours it and moves
    // nothing. The three state rules weigh the same, so their order decides: a selected tab keeps
    // its accent under the mouse, and with focus its text takes the plain text colour while the
    // accent line stays.
    out.add(
        QStringLiteral("QTabBar::tab { background: transparent; color: @muted; padding: 8px 16px;"
                       " border: none; border-bottom: 3px solid transparent; font-weight: 600; }"
                       " QTabBar::tab:hover { color: @text; }"
                       " QTabBar::tab:selected { color: @accent; border-bottom-color: @accent; }"
                       " QTabBar::tab:focus { color: @text; }"),
        {{"muted", css(c.mutedText)}, {"text", css(c.text)}, {"accent", css(c.accent.foreground)}});
}

// Builds the text anew on each call and leaves s_current alone, so it can also be asked for the
// variant not in use.
QString styleSheet(ThemeVariant variant)
{
    const ThemeColours& c = colours(variant);
    RuleWriter out;
    addButtonRules(out, c);
    addInputRules(out, c);
    addShellRules(out, c);
    addToneRules(out, c);
    addFrameRules(out, c);
    addTableAndTabRules(out, c);
    return out.sheet();
}

void apply(QApplication& application, ThemeVariant variant)
{
    // Set before anything is installed, because the calls below send change events to widgets, and
    // a handler that asks colours() must already get the new variant.
    s_current = variant;
    const ThemeColours& c = colours(variant);
    // setStyle() takes ownership of the style. If the factory returns null, the current style
    // stays. This precedes the palette because switching styles can reset it.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    QPalette palette;
    palette.setColor(QPalette::Window, c.window);
    palette.setColor(QPalette::WindowText, c.text);
    palette.setColor(QPalette::Base, c.surface);
    palette.setColor(QPalette::AlternateBase, c.surfaceAlt);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Button, c.surface);
    palette.setColor(QPalette::ButtonText, c.text);
    palette.setColor(QPalette::Highlight, c.accent.solid);
    palette.setColor(QPalette::HighlightedText, c.accent.onSolid);
    palette.setColor(QPalette::ToolTipBase, c.surface);
    palette.setColor(QPalette::ToolTipText, c.text);
    palette.setColor(QPalette::PlaceholderText, c.mutedText);
    palette.setColor(QPalette::Link, c.info.foreground);
    palette.setColor(QPalette::Mid, c.border);
    palette.setColor(QPalette::Dark, c.strongBorder);
    // setColor() without a group writes the active, inactive and disabled groups alike, so the
    // disabled text colours have to come after the calls above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c.disabledText);
    QApplication::setPalette(palette);

    QFont body = QApplication::font();
    // Only the size changes; the family stays that of the application font. Fonts made by font()
    // after this start from the result.
    body.setPixelSize(kFontBody);
    QApplication::setFont(body);
    application.setStyleSheet(styleSheet(variant));
    installClickGuard(application);
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    // An unchanged value skips the costly polishing. A property that was never set reads as an
    // invalid QVariant, so the first real value gets through.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // Qt matches property selectors when a widget is polished, not when the property changes.
    // Without this pair, a chip going from "info" to "danger" would keep its old colours.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace qv::ui::theme
