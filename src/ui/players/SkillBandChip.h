#pragma once

#include "widgets/StatusChip.h"

namespace qv::ui {

// The band letter of a skill level in a chip: A green, B blue, C orange, D grey. The level is
// what matching uses; the band only helps people read it.
[[nodiscard]] StatusChip* skillBandChip(int skillLevel, QWidget* parent = nullptr);

// "A" to "D" for a level from 1 to 10.
[[nodiscard]] QString skillBandLetter(int skillLevel);

} // namespace qv::ui
