/*
 * Turns a numeric skill level into its band and shows the band's letter in a small chip, whose
 * tone is chosen from the same band.
 */
#include "players/SkillBandChip.h"

#include "domain/SkillLevel.h"

namespace qv::ui {
namespace {

Tone bandTone(domain::SkillBand band)
{
    switch (band) {
    case domain::SkillBand::A:
        return Tone::Success;
    case domain::SkillBand::B:
        return Tone::Info;
    case domain::SkillBand::C:
        return Tone::Warning;
    case domain::SkillBand::D:
        return Tone::Neutral;
    }
    // Reached only by a value outside the four bands. Leaving out a default case lets compilers
    // warn when a new band is not handled above.
    return Tone::Neutral;
}

} // namespace

QString skillBandLetter(int skillLevel)
{
    return QString::fromUtf8(domain::enumName(domain::skillBand(skillLevel)));
}

StatusChip* skillBandChip(int skillLevel, QWidget* parent)
{
    const QString letter = skillBandLetter(skillLevel);
    auto* chip = new StatusChip(
        letter, bandTone(domain::skillBand(skillLevel)), StatusChip::Emphasis::Soft, parent);
    chip->setObjectName(QStringLiteral("skillBandChip"));
    // A lone letter says little when read aloud, so the accessible name becomes "Band A".
    chip->setAccessibleName(QObject::tr("Band %1").arg(letter));
    chip->setMinimumWidth(28);
    chip->setAlignment(Qt::AlignCenter);
    return chip;
}

} // namespace qv::ui
