#include "core/Result.h"

#include "support/ResultAssert.h"

#include <QString>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using core::Result;

namespace {

struct TestError
{
    QString description() const { return QStringLiteral("the disk is full"); }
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

} // namespace

TEST(Result, TryPassesTheErrorUpAndTheValueOn)
{
    EXPECT_EQ(*plusOne(true), 21);
    EXPECT_FALSE(plusOne(false).ok());
    EXPECT_EQ(*afterCheck(true), 1);
    EXPECT_EQ(afterCheck(false).error(), TestError {});
}

TEST(ResultDeathTest, ValueOfAnErrorAbortsWithAMessageInEveryBuild)
{
    const Result<int, TestError> failed = number(false);
    EXPECT_DEATH(static_cast<void>(failed.value()), "Result::value\\(\\) called on an error");
    const Result<int, TestError> succeeded = number(true);
    EXPECT_DEATH(static_cast<void>(succeeded.error()), "Result::error\\(\\) called on a value");
    const Result<void, TestError> empty = nothing(true);
    EXPECT_DEATH(static_cast<void>(empty.error()), "Result::error\\(\\) called on a value");
}

TEST(Result, AssertOkPrintsTheError)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_OK(number(false)), "the disk is full");
    EXPECT_OK(number(true));
    ASSERT_OK(nothing(true));
}
