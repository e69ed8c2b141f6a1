/*
 * Carries a value or an Error as a return value, so that failure travels through ordinary returns.
 * The general form keeps a variant whose index serves as the success flag; the void form keeps an
 * Error and a bool. Test ok() or the bool conversion first, as value() and error() each assert
 * that their side is the one held.
 */
#pragma once

#include "foundation/Assert.h"
#include "foundation/Error.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace qv {

// Holds either a value or an Error. Services return Result and never throw across their
// boundary; propagate with a plain early return:
//     auto player = players.findById(id);
//     if (!player) return player.error();
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) // NOLINT(google-explicit-constructor): a value converts implicitly
        : m_state(std::in_place_index<0>, std::move(value))
    {}
    Result(Error error) // NOLINT(google-explicit-constructor)
        : m_state(std::in_place_index<1>, std::move(error))
    {}
    // Accepts whatever T can be built from, such as a string literal for a Result of std::string.
    // T, Error and Result itself are excluded so that they reach the constructors above or the
    // copy and move constructors.
    template <typename U>
    requires(
        std::is_constructible_v<
            T,
            U&&> && !std::is_same_v<std::decay_t<U>, T> && !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Result>)
        Result(U&& value) // NOLINT(google-explicit-constructor)
        : m_state(std::in_place_index<0>, T(std::forward<U>(value)))
    {}

    [[nodiscard]] bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        QV_ASSERT_MSG(ok(), "Result::value() on an error");
        return std::get<0>(m_state);
    }
    const T& value() const&
    {
        QV_ASSERT_MSG(ok(), "Result::value() on an error");
        return std::get<0>(m_state);
    }
    // Chosen for an expiring Result, as in std::move(text).value(), and lets the value be moved
    // out. The reference must not outlive that Result.
    T&& value() &&
    {
        QV_ASSERT_MSG(ok(), "Result::value() on an error");
        return std::get<0>(std::move(m_state));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    [[nodiscard]] const Error& error() const&
    {
        QV_ASSERT_MSG(!ok(), "Result::error() on a value");
        return std::get<1>(m_state);
    }
    [[nodiscard]] Error&& error() &&
    {
        QV_ASSERT_MSG(!ok(), "Result::error() on a value");
        return std::get<1>(std::move(m_state));
    }

    template <typename U>
    [[nodiscard]] T valueOr(U&& fallback) const&
    {
        // Copies the held value, since this overload sees a const Result; the fallback is
        // converted to T only on error.
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error) // NOLINT(google-explicit-constructor)
        : m_error(std::move(error))
        , m_failed(true)
    {}

    [[nodiscard]] bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }

    [[nodiscard]] const Error& error() const&
    {
        QV_ASSERT_MSG(m_failed, "Result::error() on success");
        return m_error;
    }
    [[nodiscard]] Error&& error() &&
    {
        QV_ASSERT_MSG(m_failed, "Result::error() on success");
        return std::move(m_error);
    }

private:
    // Exists on success too, default-constructed, so m_failed alone tells the two states apart.
    Error m_error;
    bool m_failed = false;
};

using VoidResult = Result<void>;

inline Result<void> success()
{
    return {};
}

} // namespace qv
