#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace qv::matching {

// The large buffers of a search (the candidates with their scores, the court lists, the beam's
// layers) live for one request and have much the same sizes from one request to the next. They
// come from this thread's search memory, which keeps freed blocks for the next request instead
// of handing them back to the system: fresh pages from the system can cost more than the search
// itself. What the memory holds never affects an answer.
std::pmr::memory_resource* searchMemory();

template <typename T>
using SearchVector = std::pmr::vector<T>;

template <typename T>
SearchVector<T> searchVector()
{
    return SearchVector<T>(searchMemory());
}

// This thread's search memory: bytes in use, the most in use since the last reset, and the
// bytes held for reuse.
struct SearchMemoryUse
{
    std::size_t inUse = 0;
    std::size_t peak = 0;
    std::size_t held = 0;
};

SearchMemoryUse searchMemoryUse();
void resetSearchMemoryPeak();

} // namespace qv::matching
