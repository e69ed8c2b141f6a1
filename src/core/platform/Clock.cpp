/*
 * Reads the standard system and steady clocks, truncated to whole milliseconds; steady readings
 * have no calendar meaning, just differences between them.
 */
#include "Clock.h"

#include <chrono>

namespace qv::platform {

std::int64_t SystemClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SteadyClock::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace qv::platform
