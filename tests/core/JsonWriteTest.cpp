/*
 * Checks that json::serialize() gives one predictable compact text or an error, and that what it
 * writes reads back unchanged through the JsonRead functions. Dates make the same round trip as a
 * JSON number of seconds.
 */
#include "core/JsonRead.h"
#include "core/JsonWrite.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace core;

TEST(JsonWrite, KeysComeOutSortedAndSlashesUnescaped)
{
    // Keys sort by character code, not alphabetically: the capital M (77) comes before the small a
    // (97).
    QJsonObject o;
    o.insert(QStringLiteral("zeta"), 1);
    o.insert(QStringLiteral("alpha"), QStringLiteral("https://x.example/a"));
    o.insert(QStringLiteral("Mid"), true);
    Result<QByteArray, json::EncodeError> bytes = json::serialize(o);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(*bytes, QByteArray(R"({"Mid":true,"alpha":"https://x.example/a","zeta":1})"));
}

TEST(JsonWrite, NonFiniteNumbersAnywhereRefuseTheDocument)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        // JSON has no notation for these numbers. The bad one sits in an object in an array in an
        // object, so the check has to descend through both kinds of container.
        QJsonObject inner;
        inner.insert(QStringLiteral("x"), bad);
        QJsonArray array{1, inner};
        QJsonObject outer;
        outer.insert(QStringLiteral("list"), array);
        EXPECT_FALSE(json::serialize(outer).ok());
        EXPECT_FALSE(json::serialize(array).ok());
    }
    QJsonObject fine;
    fine.insert(QStringLiteral("x"), 1.5);
    EXPECT_TRUE(json::serialize(fine).ok());
}

TEST(JsonWrite, LargeIntegersRoundTripExactly)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), qint64(9007199254740993LL));
    const QByteArray bytes = *json::serialize(o);
    EXPECT_EQ(bytes, QByteArray(R"({"id":9007199254740993})"));
    EXPECT_EQ(**json::optionalInteger(*json::parseObject(bytes), u"id"), 9007199254740993LL);
}

TEST(JsonWrite, SecondsSince1970RoundTrip)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1734340000123LL, QTimeZone::utc());
    const QJsonValue v = json::secondsSince1970(t);
    // The double nearest to 1734340000.123 is off by less than a microsecond, which is close
    // enough to get the same millisecond back.
    EXPECT_DOUBLE_EQ(v.toDouble(), 1734340000.123);
    EXPECT_EQ(json::dateFromSecondsSince1970(v), t);
    EXPECT_EQ(json::dateFromSecondsSince1970(QJsonValue(QStringLiteral("1"))), std::nullopt);
    EXPECT_EQ(json::dateFromSecondsSince1970(QJsonValue(1e300)), std::nullopt);
}
