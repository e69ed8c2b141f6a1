#pragma once

#include "domain/Person.h"
#include "widgets/PlainLabel.h"
#include "widgets/StatusChip.h"

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QToolButton>

namespace qv::ui::board {

// The gender tint behind a player's name, and its symbol ("" for other genders).
QColor genderTint(domain::Gender gender);
QString genderSymbol(domain::Gender gender);
// "♀ Aroha Ngata", or just the name.
QString nameWithSymbol(domain::Gender gender, const QString& name);

// The skill band letter in a chip coloured by band (A green, B blue, C orange, D grey), named
// "Skill band A". The letter carries the meaning; the colour only helps.
class BandChip final : public QPushButton
{
    Q_OBJECT

public:
    explicit BandChip(int skillLevel, QWidget* parent = nullptr);
};

// A player's name on a tinted button, shown literally (names are data).
class PlayerNameButton final : public QPushButton
{
    Q_OBJECT

public:
    PlayerNameButton(domain::Gender gender,
                     const QString& name,
                     int pixelSize,
                     QWidget* parent = nullptr);

    // The room for the name as shown. Given less than the whole name, the button falls back to
    // the first name and the initial of the last ("Liam O."), then the first name, and only then
    // cuts with an ellipsis; the row's layout gives the name all the room its buttons leave.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_full;
    QStringList m_shorter;
    QString m_shown; // the whole form chosen for the width, before any ellipsis
};

// A name that must read from a distance: the whole name when it fits, else the first name and
// the initial of the last ("Aroha N."), and only then cut with an ellipsis.
class FittedNameLabel final : public PlainLabel
{
    Q_OBJECT

public:
    FittedNameLabel(const QString& symbol,
                    const QString& firstName,
                    const QString& lastName,
                    QWidget* parent = nullptr);

    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QStringList m_candidates;
};

// A small square action button with a glyph, its name as tool tip and accessible name.
class IconButton final : public QToolButton
{
    Q_OBJECT

public:
    // What the button shows: a glyph, or a short word ("Paid") set smaller to fit the square.
    enum class Face
    {
        GLYPH,
        WORD
    };

    IconButton(const QString& glyph,
               const QString& name,
               Tone tone,
               QWidget* parent = nullptr,
               Face face = Face::GLYPH);
};

} // namespace qv::ui::board
