/*
 * Gives each thread its own memory resource, which keeps large freed blocks in one list per
 * power-of-two size. An allocation takes a block from its size's list before asking the system,
 * and a deallocation puts it back while the held total allows. The figures for use are kept along
 * the way.
 */
#include "SearchMemory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>

namespace qv::matching {
namespace {

// Blocks below this size come and go through the ordinary heap, which reuses them well.
constexpr std::size_t kSmallestKept = std::size_t{1} << 16;
// More than this is given back to the system when freed.
constexpr std::size_t kMostHeld = std::size_t{32} << 20;

// Keeps freed blocks of 64 KiB and more, by power-of-two size, for the next request.
class RecyclingResource final : public std::pmr::memory_resource
{
public:
    ~RecyclingResource() override
    {
        for (std::size_t sizeClass = 0; sizeClass < m_free.size(); ++sizeClass) {
            for (void* block : m_free[sizeClass])
                ::operator delete (block, blockSize(sizeClass), std::align_val_t{kAlignment});
        }
    }

    [[nodiscard]] SearchMemoryUse use() const { return m_use; }
    void resetPeak() { m_use.peak = m_use.inUse; }

private:
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);

    static std::size_t classOf(std::size_t bytes)
    {
        // Rounds up to a power of two: 65536 bytes give class 16 (64 KiB), 65537 give class 17
        // (128 KiB).
        return static_cast<std::size_t>(std::bit_width(std::max(bytes, kSmallestKept) - 1));
    }
    static std::size_t blockSize(std::size_t sizeClass) { return std::size_t{1} << sizeClass; }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        alignment = std::max(alignment, kAlignment);
        // Kept blocks are only aligned to kAlignment, so requests for stricter alignment bypass
        // the lists.
        if (bytes < kSmallestKept || alignment != kAlignment) {
            count(bytes);
            return ::operator new (bytes, std::align_val_t{alignment});
        }
        const auto sizeClass = classOf(bytes);
        // The whole block counts as in use, not just the bytes asked for; do_deallocate subtracts
        // the same rounded size.
        count(blockSize(sizeClass));
        auto& free = m_free[sizeClass];
        if (!free.empty()) {
            void* block = free.back();
            free.pop_back();
            m_use.held -= blockSize(sizeClass);
            return block;
        }
        return ::operator new (blockSize(sizeClass), std::align_val_t{kAlignment});
    }

    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override
    {
        alignment = std::max(alignment, kAlignment);
        // Must stay the same test as in do_allocate, so that a block is released and counted the
        // way it was obtained.
        if (bytes < kSmallestKept || alignment != kAlignment) {
            m_use.inUse -= bytes;
            ::operator delete (block, bytes, std::align_val_t{alignment});
            return;
        }
        const auto sizeClass = classOf(bytes);
        const auto size = blockSize(sizeClass);
        m_use.inUse -= size;
        // The cap covers all sizes together: with 24 MiB held, a freed 16 MiB block goes back to
        // the system.
        if (m_use.held + size > kMostHeld) {
            ::operator delete (block, size, std::align_val_t{kAlignment});
            return;
        }
        m_free[sizeClass].push_back(block);
        m_use.held += size;
    }

    [[nodiscard]] bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }

    void count(std::size_t bytes)
    {
        m_use.inUse += bytes;
        m_use.peak = std::max(m_use.peak, m_use.inUse);
    }

    std::array<std::vector<void*>, 64> m_free;
    SearchMemoryUse m_use;
};

RecyclingResource& resource()
{
    // Nothing here is locked, so a container using this memory must allocate and free on the
    // thread that created it, and be gone before that thread ends.
    thread_local RecyclingResource memory;
    return memory;
}

} // namespace

std::pmr::memory_resource* searchMemory()
{
    return &resource();
}

SearchMemoryUse searchMemoryUse()
{
    return resource().use();
}

void resetSearchMemoryPeak()
{
    resource().resetPeak();
}

} // namespace qv::matching
