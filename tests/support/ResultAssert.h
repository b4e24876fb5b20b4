#pragma once

// ASSERT_OK(result) / EXPECT_OK(result): a Result holds a value; on an error the failure message
// prints the error's own text (its message() sentence, or the description or message it carries),
// not only "false".

#include "core/Result.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace test {

template <class E> std::string describeError(const E &error)
{
    if constexpr (std::is_same_v<E, QString>)
        return error.toStdString();
    else if constexpr (requires { error.message(); })
        return QString(error.message()).toStdString();
    else if constexpr (requires { error.description; })
        return QString(error.description).toStdString();
    else if constexpr (requires { error.message; })
        return QString(error.message).toStdString();
    else if constexpr (std::is_enum_v<E>)
        return "error code " + std::to_string(static_cast<long long>(error));
    else
        return "an error without a text";
}

template <class T, class E>
::testing::AssertionResult resultIsOk(const char *expression, const core::Result<T, E> &result)
{
    if (result.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expression << " failed: " << describeError(result.error());
}

} // namespace test

#define ASSERT_OK(...) ASSERT_PRED_FORMAT1(::test::resultIsOk, (__VA_ARGS__))
#define EXPECT_OK(...) EXPECT_PRED_FORMAT1(::test::resultIsOk, (__VA_ARGS__))
