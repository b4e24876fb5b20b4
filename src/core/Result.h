#pragma once

// Result<T, E>: a value or an error, never both. Errors are values in this code base; nothing
// throws across a signal, a slot or a coroutine.
//
// Construction: a T converts implicitly; an error is wrapped with core::fail(e) so that a Result
// whose value and error types coincide stays unambiguous.
//
// value() on an error, or error() on a value, is a programming fault: it aborts with a message
// naming the caller's file and line, in every build type.
//
// Passing an error up takes one line: CORE_TRY(expr) returns the error of a failed Result from the
// enclosing function; CORE_TRY_ASSIGN(target, expr) also takes out the value (`auto x`, `const T x`
// or an existing variable). CORE_CO_TRY and CORE_CO_TRY_ASSIGN do the same with co_return in
// coroutines. CORE_TRY_VALUE(expr) is the expression form: it yields the value, so a field or an
// argument takes it without a named temporary. A Result dropped on purpose goes through
// discardResult(result, "why").

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace core {

namespace detail {

[[noreturn]] inline void resultMisuse(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

} // namespace detail

template <class E> struct Failure
{
    E error;
};

template <class E> Failure<std::decay_t<E>> fail(E &&error)
{
    return Failure<std::decay_t<E>> {std::forward<E>(error)};
}

template <class T, class E> class [[nodiscard]] Result
{
public:
    using ValueType = T;
    using ErrorType = E;

    Result(const T &value) : m_state(std::in_place_index<0>, value) { }
    Result(T &&value) : m_state(std::in_place_index<0>, std::move(value)) { }
    template <class U,
        std::enable_if_t<std::is_constructible_v<T,
                             U> && !std::is_same_v<std::decay_t<U>, T> && !std::is_same_v<std::decay_t<U>, Result>,
            int> = 0>
    Result(U &&value) : m_state(std::in_place_index<0>, std::forward<U>(value))
    { }
    template <class F> Result(Failure<F> failure) : m_state(std::in_place_index<1>, std::move(failure.error)) { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value(const char *file = __builtin_FILE(), int line = __builtin_LINE()) const &
    {
        checkValue(file, line);
        return *std::get_if<0>(&m_state);
    }
    T &value(const char *file = __builtin_FILE(), int line = __builtin_LINE()) &
    {
        checkValue(file, line);
        return *std::get_if<0>(&m_state);
    }
    T &&value(const char *file = __builtin_FILE(), int line = __builtin_LINE()) &&
    {
        checkValue(file, line);
        return std::move(*std::get_if<0>(&m_state));
    }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    const E &error(const char *file = __builtin_FILE(), int line = __builtin_LINE()) const &
    {
        checkError(file, line);
        return *std::get_if<1>(&m_state);
    }
    E &&error(const char *file = __builtin_FILE(), int line = __builtin_LINE()) &&
    {
        checkError(file, line);
        return std::move(*std::get_if<1>(&m_state));
    }

    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }

    // The error as a Failure, for passing it up unchanged: `if (!r) return r.failure();`
    Failure<E> failure() const & { return Failure<E> {error()}; }
    Failure<E> failure() && { return Failure<E> {std::move(*this).error()}; }

    bool operator==(const Result &) const = default;

private:
    void checkValue(const char *file, int line) const
    {
        if (!ok())
            detail::resultMisuse("Result::value() called on an error", file, line);
    }
    void checkError(const char *file, int line) const
    {
        if (ok())
            detail::resultMisuse("Result::error() called on a value", file, line);
    }

    std::variant<T, E> m_state;
};

template <class E> class [[nodiscard]] Result<void, E>
{
public:
    using ValueType = void;
    using ErrorType = E;

    Result() = default;
    template <class F> Result(Failure<F> failure) : m_error(std::move(failure.error)) { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    const E &error(const char *file = __builtin_FILE(), int line = __builtin_LINE()) const &
    {
        checkError(file, line);
        return *m_error;
    }
    E &&error(const char *file = __builtin_FILE(), int line = __builtin_LINE()) &&
    {
        checkError(file, line);
        return std::move(*m_error);
    }
    Failure<E> failure() const & { return Failure<E> {error()}; }
    Failure<E> failure() && { return Failure<E> {std::move(*this).error()}; }

    bool operator==(const Result &) const = default;

private:
    void checkError(const char *file, int line) const
    {
        if (ok())
            detail::resultMisuse("Result::error() called on a value", file, line);
    }

    std::optional<E> m_error;
};

// Drops a Result on purpose; the reason (a literal) says why its error changes nothing.
template <class T, class E, std::size_t N> void discardResult(Result<T, E> &&result, const char (&reason)[N])
{
    static_cast<void>(result);
    static_cast<void>(reason);
}

} // namespace core

#define CORE_TRY_CONCAT_INNER(a, b) a##b
#define CORE_TRY_CONCAT(a, b) CORE_TRY_CONCAT_INNER(a, b)

#define CORE_TRY(...)                                                                                                  \
    do {                                                                                                               \
        auto &&coreTryResult_ = (__VA_ARGS__);                                                                         \
        if (!coreTryResult_)                                                                                           \
            return std::move(coreTryResult_).failure();                                                                \
    } while (false)

#define CORE_CO_TRY(...)                                                                                               \
    do {                                                                                                               \
        auto &&coreTryResult_ = (__VA_ARGS__);                                                                         \
        if (!coreTryResult_)                                                                                           \
            co_return std::move(coreTryResult_).failure();                                                             \
    } while (false)

#define CORE_TRY_ASSIGN_IMPL(temporary, keyword, target, ...)                                                          \
    auto temporary = (__VA_ARGS__);                                                                                    \
    if (!temporary)                                                                                                    \
        keyword std::move(temporary).failure();                                                                        \
    target = std::move(temporary).value()

#define CORE_TRY_ASSIGN(target, ...)                                                                                   \
    CORE_TRY_ASSIGN_IMPL(CORE_TRY_CONCAT(coreTry_, __LINE__), return, target, __VA_ARGS__)
#define CORE_CO_TRY_ASSIGN(target, ...)                                                                                \
    CORE_TRY_ASSIGN_IMPL(CORE_TRY_CONCAT(coreTry_, __LINE__), co_return, target, __VA_ARGS__)

// CORE_TRY_VALUE(expr): the value of a successful Result (moved out of a copy, like CORE_TRY_ASSIGN),
// or a return of its error from the enclosing function. It is a GNU statement expression, which
// g++ and clang both accept (`__extension__` keeps -Wpedantic quiet). Not in coroutines (no co_return
// form), not for Result<void, E> (use CORE_TRY). Use it as the whole right-hand side of an
// initialisation or assignment: g++ 12 and clang 14 both leak what a larger expression had built
// before the early return (the members already made in a braced initialiser, for one).
#define CORE_TRY_VALUE(...)                                                                                            \
    __extension__({                                                                                                    \
        auto coreTryValue_ = (__VA_ARGS__);                                                                            \
        if (!coreTryValue_)                                                                                            \
            return std::move(coreTryValue_).failure();                                                                 \
        std::move(coreTryValue_).value();                                                                              \
    })
