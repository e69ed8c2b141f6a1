#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace qv::matching {

// A list that keeps its first N elements inside itself and only goes to the heap beyond them.
// Scoring and checking build several tiny lists per candidate, tens of thousands of times per
// search; these keep that off the heap.
template <typename T, std::size_t N>
class InlineVector
{
public:
    void push_back(const T& value)
    {
        if (m_size < N) {
            m_inline[m_size] = value;
        } else {
            if (m_size == N)
                m_heap.assign(m_inline.begin(), m_inline.end());
            m_heap.push_back(value);
        }
        ++m_size;
    }

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    T* data() { return m_size <= N ? m_inline.data() : m_heap.data(); }
    const T* data() const { return m_size <= N ? m_inline.data() : m_heap.data(); }
    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }
    T& operator[](std::size_t index) { return data()[index]; }
    const T& operator[](std::size_t index) const { return data()[index]; }
    const T& front() const { return data()[0]; }
    // Drops the elements from `first` on (for erase-after-unique).
    void truncate(T* first) { resize(static_cast<std::size_t>(first - data())); }

private:
    void resize(std::size_t size)
    {
        if (m_size > N && size <= N)
            std::copy(m_heap.begin(),
                      m_heap.begin() + static_cast<std::ptrdiff_t>(size),
                      m_inline.begin());
        if (size > N)
            m_heap.resize(size);
        m_size = size;
    }

    std::array<T, N> m_inline; // only the first `m_size` are set
    std::vector<T> m_heap;
    std::size_t m_size = 0;
};

} // namespace qv::matching
