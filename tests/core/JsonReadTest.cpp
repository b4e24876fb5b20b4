/*
 * Checks the JSON reading layer from text to typed values. Text goes through parse() or
 * parseObject(), and the readers then take values out of the result. The strict readers answer
 * with a Read, which holds a value or a DecodeError with kind and path; the tolerant ones return a
 * bare optional and cannot say why a value is missing.
 */
#include "core/JsonRead.h"

#include <gtest/gtest.h>

#include <limits>

using namespace core;
using namespace core::json;

namespace {

// Uses EXPECT because ASSERT cannot return from a function with a result. Malformed text fails the
// test but goes on with an empty object instead of opening an error.
QJsonObject object(const char *text)
{
    Read<QJsonObject> parsed = parseObject(QByteArray(text));
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : QJsonObject{};
}

} // namespace

TEST(JsonRead, ParseRefusesWhatIsNotADocument)
{
    // Besides broken syntax the list holds well-formed scalars, refused because the top level must
    // be an object or array. The last entry fails on its encoding: 0xC3 opens a two-byte UTF-8
    // sequence and 0x28 cannot continue it.
    for (const char *bad : {"", "{", "[1,]", "{\"a\":1} x", "\"just a string\"", "42", "nul", "\xff\xfe{}",
                            "{\"a\":\"\xc3\x28\"}"}) {
        Read<QJsonValue> parsed = parse(QByteArray(bad));
        ASSERT_FALSE(parsed.ok()) << bad;
        EXPECT_EQ(parsed.error().kind, DecodeError::Kind::NotJson);
    }
    EXPECT_TRUE(parse("[]").ok());
    EXPECT_TRUE(parse("{}").ok());
    EXPECT_FALSE(parseObject("[]").ok());
}

TEST(JsonRead, DeepNestingIsAnErrorNotACrash)
{
    // The brackets balance, so the depth alone can be the reason for the refusal.
    QByteArray deep(100000, '[');
    deep += QByteArray(100000, ']');
    EXPECT_FALSE(parse(deep).ok());
}

TEST(JsonRead, StrictReadersTellAbsentNullAndWrongTypeApart)
{
    const QJsonObject o = object(R"({"s":"x","n":null,"i":7,"f":7.5,"b":true,"w":7.0})");
    EXPECT_EQ(*optionalString(o, u"s"), std::optional<QString>(QStringLiteral("x")));
    // The star opens the Read and leaves the optional. Null and a missing key look the same here;
    // only the required readers below report them as different kinds.
    EXPECT_EQ(*optionalString(o, u"n"), std::nullopt);
    EXPECT_EQ(*optionalString(o, u"missing"), std::nullopt);
    EXPECT_FALSE(optionalString(o, u"i").ok());
    EXPECT_EQ(optionalString(o, u"i").error().kind, DecodeError::Kind::TypeMismatch);
    EXPECT_EQ(optionalString(o, u"i").error().path, QStringList{QStringLiteral("i")});

    EXPECT_EQ(*optionalInteger(o, u"i"), std::optional<qint64>(7));
    EXPECT_EQ(*optionalInteger(o, u"w"), std::optional<qint64>(7));
    EXPECT_FALSE(optionalInteger(o, u"f").ok());
    EXPECT_FALSE(optionalInteger(o, u"s").ok());
    EXPECT_FALSE(optionalInteger(o, u"b").ok());

    EXPECT_EQ(*optionalBool(o, u"b"), std::optional<bool>(true));
    EXPECT_FALSE(optionalBool(o, u"i").ok());

    EXPECT_EQ(requiredString(o, u"missing").error().kind, DecodeError::Kind::KeyNotFound);
    EXPECT_EQ(requiredString(o, u"n").error().kind, DecodeError::Kind::ValueNotFound);
    EXPECT_EQ(requiredInteger(o, u"s").error().kind, DecodeError::Kind::TypeMismatch);
    EXPECT_EQ(*requiredInteger(o, u"i"), 7);
}

TEST(JsonRead, WholeNumbersKeepFull64BitPrecision)
{
    // p53 is 2^53 + 1, which a double would round to 9007199254740992, so integers must not pass
    // through double. over is 2^63, one above the largest qint64, and has to be an error, not a
    // wrapped or clamped value.
    const QJsonObject o = object(R"({"max":9223372036854775807,"min":-9223372036854775808,)"
                                 R"("over":9223372036854775808,"big":1e300,"p53":9007199254740993})");
    EXPECT_EQ(*optionalInteger(o, u"max"), std::optional<qint64>(std::numeric_limits<qint64>::max()));
    EXPECT_EQ(*optionalInteger(o, u"min"), std::optional<qint64>(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(*optionalInteger(o, u"p53"), std::optional<qint64>(9007199254740993LL));
    EXPECT_FALSE(optionalInteger(o, u"over").ok());
    EXPECT_FALSE(optionalInteger(o, u"big").ok());
}

TEST(JsonRead, DecimalIntegerText)
{
    struct Case {
        const char16_t *text;
        std::optional<qint64> expected;
    };
    // The negative limit has a magnitude one above the positive one, so 9223372036854775808 fits
    // only with a minus sign. Leading zeros are still decimal, and spaces are refused, not
    // trimmed.
    const Case cases[] = {
        {u"42", 42},
        {u"+7", 7},
        {u"-3", -3},
        {u"0", 0},
        {u"-0", 0},
        {u"007", 7},
        {u"9223372036854775807", std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {u"9223372036854775808", std::nullopt},
        {u"-9223372036854775809", std::nullopt},
        {u"", std::nullopt},
        {u"+", std::nullopt},
        {u"-", std::nullopt},
        {u" 3", std::nullopt},
        {u"3 ", std::nullopt},
        {u"85.5", std::nullopt},
        {u"1e3", std::nullopt},
        {u"0x10", std::nullopt},
        {u"\uff13", std::nullopt}, // full-width digit three
        {u"++1", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseDecimalInteger(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(JsonRead, TolerantReadersNeverFail)
{
    const QJsonObject o = object(R"({"s":"12","t":"x","i":3,"f":2.5,"b":false,"n":null,"a":[1]})");
    EXPECT_EQ(tolerantInteger(o, u"i"), std::optional<qint64>(3));
    EXPECT_EQ(tolerantInteger(o, u"s"), std::nullopt);
    EXPECT_EQ(tolerantInteger(o, u"s", DigitStrings::Accepted), std::optional<qint64>(12));
    EXPECT_EQ(tolerantInteger(o, u"t", DigitStrings::Accepted), std::nullopt);
    EXPECT_EQ(tolerantInteger(o, u"f", DigitStrings::Accepted), std::nullopt);
    EXPECT_EQ(tolerantInteger(o, u"a", DigitStrings::Accepted), std::nullopt);
    EXPECT_EQ(tolerantString(o, u"i"), std::nullopt);
    EXPECT_EQ(tolerantString(o, u"s"), std::optional<QString>(QStringLiteral("12")));
    EXPECT_EQ(tolerantBool(o, u"b"), std::optional<bool>(false));
    EXPECT_EQ(tolerantBool(o, u"s"), std::nullopt);
    EXPECT_TRUE(isAbsentOrNull(o, u"n"));
    EXPECT_TRUE(isAbsentOrNull(o, u"zz"));
    EXPECT_FALSE(isAbsentOrNull(o, u"b"));
}

TEST(JsonRead, ArrayReaderNamesTheFailingElement)
{
    const QJsonArray array = parse("[1, 2, \"x\", 4]")->toArray();
    // Sees one value without its position, so it passes an empty key; readArray() puts the index
    // at the front of the path. Counted from zero, the text is element [2].
    auto readInt = [](const QJsonValue &v) -> Read<qint64> {
        if (auto n = wholeNumber(v))
            return *n;
        return fail(DecodeError::typeMismatch(QString(), QStringLiteral("a whole number")));
    };
    Read<QList<qint64>> result = readArray<qint64>(array, readInt);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().path.first(), QStringLiteral("[2]"));
    // The outer parentheses keep the comma in {5, 6} from splitting the macro's arguments.
    EXPECT_EQ((*readArray<qint64>(parse("[5,6]")->toArray(), readInt)), (QList<qint64>{5, 6}));
}

TEST(JsonRead, NulCharactersSurviveInStrings)
{
    // The raw literal keeps the escape as six plain characters, so the C string does not end
    // early; the parser makes the NUL.
    const QJsonObject o = object(R"({"s":"a\u0000b"})");
    const QString s = **optionalString(o, u"s");
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[1], QChar(0));
}
