#pragma once

#include "runtime/EventReader.h"

#include <cstdint>

// A small hand-made club night where every total is known (see ReportsTest.cpp for the
// figures): five players, two organisations, two courts, five games, two payments.
namespace qv::reports::testing {

inline constexpr std::int64_t kMinute = 60'000;
// 19:00 on the night, as epoch milliseconds.
inline constexpr std::int64_t kSeven = 1'780'000'000'000;
constexpr std::int64_t at(int hour, int minute)
{
    return kSeven + ((hour - 19) * 60 + minute) * kMinute;
}

runtime::EventStateWithHistory handMadeNight();

} // namespace qv::reports::testing
