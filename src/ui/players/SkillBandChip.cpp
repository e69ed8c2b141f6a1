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
    return Tone::Neutral;
}

} // namespace

QString skillBandLetter(int skillLevel)
{
    return QString::fromUtf8(domain::enumName(domain::skillBand(skillLevel)));
}

SkillBandChip::SkillBandChip(int skillLevel, QWidget* parent)
    : StatusChip(skillBandLetter(skillLevel), bandTone(domain::skillBand(skillLevel)), Emphasis::Soft, parent)
{
    setAccessibleName(tr("Band %1").arg(skillBandLetter(skillLevel)));
    setMinimumWidth(28);
}

} // namespace qv::ui
