#pragma once

// Result<T, E>: a value or an error, never both. Errors are values in this code base; nothing
// throws across a signal, a slot or a coroutine.
//
// Construction: a T converts implicitly; an error is wrapped with core::fail(e) so that a Result
// whose value and error types coincide stays unambiguous.

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace core {

template <class E>
struct Failure {
    E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E &&error)
{
    return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result
{
public:
    using ValueType = T;
    using ErrorType = E;

    Result(const T &value) : m_state(std::in_place_index<0>, value) {}
    Result(T &&value) : m_state(std::in_place_index<0>, std::move(value)) {}
    template <class U, std::enable_if_t<std::is_constructible_v<T, U> && !std::is_same_v<std::decay_t<U>, T>
                                            && !std::is_same_v<std::decay_t<U>, Result>,
                                        int> = 0>
    Result(U &&value) : m_state(std::in_place_index<0>, std::forward<U>(value))
    {
    }
    template <class F>
    Result(Failure<F> failure) : m_state(std::in_place_index<1>, std::move(failure.error))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    T &value() &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    T &&value() &&
    {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    const E &error() const &
    {
        assert(!ok());
        return std::get<1>(m_state);
    }
    E &&error() &&
    {
        assert(!ok());
        return std::get<1>(std::move(m_state));
    }

    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }

    // The error as a Failure, for passing it up unchanged: `if (!r) return r.failure();`
    Failure<E> failure() const & { return Failure<E>{error()}; }
    Failure<E> failure() && { return Failure<E>{std::move(*this).error()}; }

    bool operator==(const Result &) const = default;

private:
    std::variant<T, E> m_state;
};

template <class E>
class [[nodiscard]] Result<void, E>
{
public:
    using ValueType = void;
    using ErrorType = E;

    Result() = default;
    template <class F>
    Result(Failure<F> failure) : m_error(std::move(failure.error))
    {
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    const E &error() const &
    {
        assert(!ok());
        return *m_error;
    }
    E &&error() &&
    {
        assert(!ok());
        return std::move(*m_error);
    }
    Failure<E> failure() const & { return Failure<E>{error()}; }

    bool operator==(const Result &) const = default;

private:
    std::optional<E> m_error;
};

} // namespace core
