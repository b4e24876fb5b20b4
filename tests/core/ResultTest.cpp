/*
 * Checks core::Result and the macros that pass its errors up the call chain. The small functions
 * at the top succeed or fail on demand, and others call them through CORE_TRY, CORE_TRY_ASSIGN or
 * CORE_TRY_VALUE, which return early with the error. The tests then look at the value, the error
 * and how far each function got.
 */
#include "core/Result.h"

#include "support/ResultAssert.h"

#include <QString>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using core::Result;

namespace {

struct TestError
{
    // EXPECT_OK prints this text when it meets the error; the last test looks for it in the
    // failure message.
    QString message() const { return QStringLiteral("the disk is full"); }
    bool operator==(const TestError &) const = default;
};

Result<int, TestError> number(bool ok)
{
    if (!ok)
        return core::fail(TestError {});
    return 20;
}

Result<void, TestError> nothing(bool ok)
{
    if (!ok)
        return core::fail(TestError {});
    return {};
}

Result<int, TestError> plusOne(bool ok)
{
    CORE_TRY_ASSIGN(const int value, number(ok));
    return value + 1;
}

Result<int, TestError> afterCheck(bool ok)
{
    CORE_TRY(nothing(ok));
    return 1;
}

struct Pair
{
    int first = 0;
    QString second;
};

Result<QString, TestError> word(bool ok)
{
    if (!ok)
        return core::fail(TestError {});
    return QStringLiteral("twenty");
}

// reached counts the macros that let the function go on: 0 if number() fails, 1 if word() fails, 2
// if both succeed. The value type changes from int or QString to Pair on the way, and the error
// type stays the same.
Result<Pair, TestError> pair(bool numberOk, bool wordOk, int *reached)
{
    Pair p;
    p.first = CORE_TRY_VALUE(number(numberOk));
    ++*reached;
    p.second = CORE_TRY_VALUE(word(wordOk));
    ++*reached;
    return p;
}

// A named Result stays as it was: the macro takes the value out of its own copy.
Result<QString, TestError> wordTwice(const Result<QString, TestError> &named)
{
    const QString first = CORE_TRY_VALUE(named);
    const QString second = CORE_TRY_VALUE(named);
    return first + second;
}

} // namespace

TEST(Result, TryPassesTheErrorUpAndTheValueOn)
{
    EXPECT_EQ(*plusOne(true), 21);
    EXPECT_FALSE(plusOne(false).ok());
    EXPECT_EQ(*afterCheck(true), 1);
    EXPECT_EQ(afterCheck(false).error(), TestError {});
}

TEST(Result, TryValueYieldsTheValueOrReturnsTheError)
{
    int reached = 0;
    const Result<Pair, TestError> both = pair(true, true, &reached);
    ASSERT_OK(both);
    EXPECT_EQ(both->first, 20);
    EXPECT_EQ(both->second, QStringLiteral("twenty"));
    EXPECT_EQ(reached, 2);

    reached = 0;
    EXPECT_EQ(pair(false, true, &reached).error(), TestError {});
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(pair(true, false, &reached).error(), TestError {});
    EXPECT_EQ(reached, 1);

    EXPECT_EQ(*wordTwice(word(true)), QStringLiteral("twentytwenty"));
    EXPECT_EQ(wordTwice(word(false)).error(), TestError {});
}

TEST(ResultDeathTest, ValueOfAnErrorAbortsWithAMessageInEveryBuild)
{
    const Result<int, TestError> failed = number(false);
    // EXPECT_DEATH runs the call in a child process, so the abort does not end the test run. The
    // message is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(static_cast<void>(failed.value()), "Result::value\\(\\) called on an error");
    const Result<int, TestError> succeeded = number(true);
    EXPECT_DEATH(static_cast<void>(succeeded.error()), "Result::error\\(\\) called on a value");
    const Result<void, TestError> empty = nothing(true);
    EXPECT_DEATH(static_cast<void>(empty.error()), "Result::error\\(\\) called on a value");
}

TEST(Result, AssertOkPrintsTheError)
{
    // The inner EXPECT_OK is meant to fail; the outer macro catches that failure and checks its
    // text.
    EXPECT_NONFATAL_FAILURE(EXPECT_OK(number(false)), "the disk is full");
    EXPECT_OK(number(true));
    ASSERT_OK(nothing(true));
}
