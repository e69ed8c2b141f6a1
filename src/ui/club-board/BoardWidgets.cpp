/*
 * Builds the small widgets that show a player on the board (a band chip and two kinds of name
 * display) and a square action button, along with the tint and symbol helpers for names. Theme
 * tones and tints reach the widgets as style sheet text by way of hex(). Both name widgets prepare
 * their forms once, longest first, in the constructor and choose among them again on each resize.
 * PlayerNameButton then cuts the text itself, while FittedNameLabel leaves the cutting to its
 * elide mode.
 */
#include "club-board/BoardWidgets.h"

#include "club-board/BoardText.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

namespace qv::ui::board {

QColor genderTint(domain::Gender gender)
{
    switch (gender) {
    case domain::Gender::FEMALE:
        return QColor(0xfc, 0xe4, 0xec);
    case domain::Gender::MALE:
        return QColor(0xe0, 0xf2, 0xfe);
    case domain::Gender::OTHER:
    case domain::Gender::UNSPECIFIED:
        return QColor(0xf4, 0xf7, 0xf6);
    }
    return QColor(0xf4, 0xf7, 0xf6);
}

QString genderSymbol(domain::Gender gender)
{
    switch (gender) {
    case domain::Gender::FEMALE:
        return QStringLiteral("\u2640");
    case domain::Gender::MALE:
        return QStringLiteral("\u2642");
    case domain::Gender::OTHER:
    case domain::Gender::UNSPECIFIED:
        return {};
    }
    return {};
}

QString nameWithSymbol(domain::Gender gender, const QString& name)
{
    const QString symbol = genderSymbol(gender);
    return symbol.isEmpty() ? name : symbol + QLatin1Char(' ') + name;
}

namespace {

// The name button's padding and border on both sides, with a little air.
constexpr int kNamePadding = 20;

// Goes by the letter rather than the number, so no level limits are repeated here and the colour
// cannot disagree with the letter on the chip.
Tone bandTone(int skillLevel)
{
    const QString band = bandLetter(skillLevel);
    if (band == QLatin1String("A"))
        return Tone::Success;
    if (band == QLatin1String("B"))
        return Tone::Info;
    if (band == QLatin1String("C"))
        return Tone::Warning;
    return Tone::Neutral;
}

// Gives the "#rrggbb" form that style sheets read, such as "#fce4ec" for the female tint. HexRgb
// drops alpha, so a translucent colour would come out opaque.
QString hex(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

} // namespace

BandChip::BandChip(int skillLevel, QWidget* parent)
    : QPushButton(parent)
{
    const QString band = bandLetter(skillLevel);
    setText(band);
    setAccessibleName(tr("Skill band %1").arg(band));
    setPlainToolTip(this, tr("Skill band %1").arg(band));
    const ToneColours& tone = theme::toneColours(theme::colours(), bandTone(skillLevel));
    setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
            " font-weight: 700; padding: 0px; min-width: 26px; min-height: 26px; }")
            .arg(hex(tone.background), hex(tone.foreground), hex(tone.border)));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PlayerNameButton::PlayerNameButton(domain::Gender gender,
                                   const QString& name,
                                   int pixelSize,
                                   QWidget* parent)
    : QPushButton(parent)
{
    m_full = nameWithSymbol(gender, name);
    // Only the first and last words count: "Aroha Jane Ngata" gives "Aroha N." and then "Aroha". A
    // one-word name leaves m_shorter empty, so only the ellipsis can shorten it.
    const QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() > 1) {
        m_shorter << nameWithSymbol(
            gender, parts.first() + QLatin1Char(' ') + parts.last().left(1) + QLatin1Char('.'));
        m_shorter << nameWithSymbol(gender, parts.first());
    }
    m_shown = m_full;
    // A button reads "&" as a shortcut marker, so a name that holds one must be escaped to show
    // it.
    setText(escapeMnemonic(m_full));
    setFont(theme::font(pixelSize, QFont::DemiBold));
    setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: #111827; border: 1px solid rgba(0,0,0,0.12);"
            " border-radius: 6px; padding: 2px 8px; text-align: left; }"
            " QPushButton:focus { border: 2px solid #2563eb; }")
            .arg(hex(genderTint(gender))));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

FittedNameLabel::FittedNameLabel(const QString& symbol,
                                 const QString& firstName,
                                 const QString& lastName,
                                 QWidget* parent)
    : PlainLabel(parent)
{
    const QString prefix = symbol.isEmpty() ? QString() : symbol + QLatin1Char(' ');
    // Longest first, since fit() takes the first form that has room. An empty last name skips the
    // initial form, which would otherwise end in a lone full stop.
    m_candidates << prefix + firstName + QLatin1Char(' ') + lastName;
    if (!lastName.isEmpty())
        m_candidates << prefix + firstName + QLatin1Char(' ') + lastName.left(1) + QLatin1Char('.');
    m_candidates << prefix + firstName;
    setElideMode(Qt::ElideRight);
    setText(m_candidates.first());
}

// Asks for only four average characters, so a layout can squeeze the label. A minimum as wide as
// the whole name would keep it from shrinking to where a shorter form is needed.
QSize FittedNameLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, PlainLabel::minimumSizeHint().height()};
}

void FittedNameLabel::resizeEvent(QResizeEvent* event)
{
    PlainLabel::resizeEvent(event);
    fit();
}

void FittedNameLabel::fit()
{
    const int room = contentsRect().width() - 2 * margin() - 16;
    for (const QString& candidate : m_candidates) {
        // The last form is taken even when it is too wide, and the elide mode then cuts it.
        if (fontMetrics().horizontalAdvance(candidate) <= room
            || candidate == m_candidates.last()) {
            if (text() != candidate)
                setText(candidate);
            return;
        }
    }
}

// Measures m_shown rather than text(), which may already be cut and has its ampersands escaped.
QSize PlayerNameButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_shown) + kNamePadding,
            QPushButton::sizeHint().height()};
}

QSize PlayerNameButton::minimumSizeHint() const
{
    // A narrow list cuts the name with an ellipsis rather than pushing the row's buttons away.
    return {fontMetrics().averageCharWidth() * 6, QPushButton::minimumSizeHint().height()};
}

void PlayerNameButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    const int room = std::max(0, width() - kNamePadding);
    // Whether a form fits is the ellipsis's own judgement, which counts fractions of a pixel.
    const auto fits = [&](const QString& form) {
        return fontMetrics().elidedText(form, Qt::ElideRight, room) == form;
    };
    QString shown = m_full;
    // Steps down until a form fits. With "Liam Ortiz" and room for "Liam O.", the first pass
    // switches to that form and the second finds that it fits and keeps it. If nothing fits, the
    // shortest form is left to be cut.
    for (const QString& shorter : std::as_const(m_shorter))
        if (!fits(shown))
            shown = shorter;
    // The hint stays the width of the shortest whole form, so a name that must still be cut
    // reports that it lacks room.
    m_shown = shown;
    // The cut comes before the escape: doubled ampersands would otherwise count towards the width,
    // and the cut could split a pair.
    setText(escapeMnemonic(fontMetrics().elidedText(shown, Qt::ElideRight, room)));
    // A shortened name is still there in full under the pointer.
    setPlainToolTip(this, shown == m_full ? QString() : m_full);
}

IconButton::IconButton(
    const QString& glyph, const QString& name, Tone tone, QWidget* parent, Face face)
    : QToolButton(parent)
{
    // A glyph fills the 34-pixel square; a word such as "Unpaid" needs a smaller size to fit it.
    constexpr int kGlyphPixels = 17;
    constexpr int kWordPixels = 12;
    setText(glyph);
    setAccessibleName(name);
    setPlainToolTip(this, name);
    const ToneColours& colours = theme::toneColours(theme::colours(), tone);
    setStyleSheet(
        QStringLiteral(
            "QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
            " font-size: %4px; font-weight: 700; min-width: 34px; min-height: 34px; }"
            " QToolButton:disabled { color: #9ca3af; background: #f3f4f6; border-color: #e5e7eb; }")
            .arg(hex(colours.foreground), hex(colours.background), hex(colours.border))
            .arg(face == Face::WORD ? kWordPixels : kGlyphPixels));
    setCursor(Qt::PointingHandCursor);
}

} // namespace qv::ui::board
