#pragma once

#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

namespace qv::ui {

// A short status word in a rounded chip ("PLAYING", "Role: Admin", "Sits out next"). The text
// carries the meaning; the tone only reinforces it.
class StatusChip final : public PlainLabel
{
    Q_OBJECT

public:
    enum class Emphasis
    {
        Soft,
        Solid,
        Outline
    };

    explicit StatusChip(const QString& text,
                        Tone tone = Tone::Neutral,
                        Emphasis emphasis = Emphasis::Soft,
                        QWidget* parent = nullptr);

    void setTone(Tone tone);
    [[nodiscard]] Tone tone() const { return m_tone; }
    void setEmphasis(Emphasis emphasis);
    [[nodiscard]] Emphasis emphasis() const { return m_emphasis; }

private:
    Tone m_tone;
    Emphasis m_emphasis;
};

} // namespace qv::ui
