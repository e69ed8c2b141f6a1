#pragma once

#include "domain/RuntimeCheckpoint.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::runtime {

// The deadline the countdown runs to: the end of play in ROUND_PLAYING, the next start in
// CHANGEOVER, none otherwise.
std::optional<domain::Instant> countdownDeadline(const domain::RuntimeCheckpoint& runtime);
// Whole seconds left, rounded up and never below 0, as minutes (not wrapped at 60) and seconds
// of at least two digits each ("75:00", "00:07"); "--:--" without a deadline.
std::string countdownText(std::optional<domain::Instant> deadline, domain::Instant now);
// When the countdown text next changes: the next whole second before the deadline, or nothing
// once the deadline has passed.
std::optional<domain::Instant> nextCountdownTick(domain::Instant deadline, domain::Instant now);

} // namespace qv::runtime
