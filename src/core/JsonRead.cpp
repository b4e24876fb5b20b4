/*
 * Turns raw JSON bytes into checked values and typed fields, reporting each problem as a
 * DecodeError value instead of a silent default. Bytes enter through parse(), or through
 * parseBounded(), which estimates the size of the document before handing it on, and callers then
 * pull fields out of the resulting object by key. The required readers for scalars build on the
 * optional ones and add the distinction between a missing key and null; the tolerant readers fold
 * every problem into an empty optional. Integers from all of these go through wholeNumber(), so
 * they share one notion of what counts as integral. No state is kept between calls.
 */
#include "JsonRead.h"

#include "JsonBounded.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace core::json {

namespace {

QString keyText(QStringView key)
{
    return key.toString();
}

// An upper bound of the values and member names in a document: every one of them but the first
// follows a "[", "{", "," or ":" outside a string. Stops counting past `limit`.
qint64 countValuesUpTo(const QByteArray &bytes, qint64 limit)
{
    // Starts at 1 for the top-level value, which no separator precedes. {"a":1,"b":2} gives 1 plus
    // "{", ":", "," and ":", so 5: the object, two names and two values. An empty [] gives 2, one
    // too many, which is why this is a bound and not an exact count.
    qint64 count = 1;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{' || c == ',' || c == ':') {
            if (++count > limit)
                break;
        }
    }
    return count;
}

} // namespace

Read<QJsonValue> parseBounded(const QByteArray &bytes, qint64 maxValues)
{
    // A negative maxValues switches the cap off. The count runs before the parse, so malformed
    // text that also exceeds the cap is reported as too many values, not as a syntax error.
    if (maxValues >= 0 && countValuesUpTo(bytes, maxValues) > maxValues)
        return fail(DecodeError::notJson(QStringLiteral("The data holds more than %1 JSON values.").arg(maxValues)));
    return parse(bytes);
}

Read<QJsonValue> parse(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(DecodeError::notJson(QStringLiteral("The data is not valid JSON (%1 at offset %2).")
                                             .arg(error.errorString())
                                             .arg(error.offset)));
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return fail(DecodeError::notJson(QStringLiteral("The data is not a JSON object or array.")));
}

Read<QJsonObject> parseObject(const QByteArray &bytes)
{
    // A syntax error is returned from here unchanged. A top-level array gets through parse() and
    // is refused by asObject() as a type mismatch.
    CORE_TRY_ASSIGN(QJsonValue value, parse(bytes));
    return asObject(value);
}

Read<QJsonObject> asObject(const QJsonValue &value)
{
    if (!value.isObject())
        return fail(DecodeError {DecodeError::Kind::TypeMismatch, {}, QStringLiteral("Expected an object.")});
    return value.toObject();
}

bool isAbsentOrNull(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isUndefined() || value.isNull();
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() returns its default unless the number is integral and fits in 64 bits; asking
    // with two different defaults tells a real value from the default without losing precision
    // above 2^53.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    // 7.5 yields 0 and then 1, so it is refused; a real 0 yields 0 twice and a real 1 yields 1
    // twice, so both are kept.
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    // A sign with no digits after it is refused here; otherwise the loop would not run and "-"
    // would read as 0.
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests for overflow before multiplying, as signed overflow is undefined. Division
        // truncates towards zero, so with value at -922337203685477580 a digit 8 passes and gives
        // exactly the minimum, while a digit 9 makes the bound -922337203685477579 and is refused.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // "9223372036854775808" without a minus arrives here as the minimum, which has no positive
    // counterpart in 64 bits.
    if (value == min)
        return std::nullopt;
    return -value;
}

Read<std::optional<QString>> optionalString(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString> {};
    if (!value.isString())
        return fail(DecodeError::typeMismatch(keyText(key), QStringLiteral("a string")));
    return std::optional<QString> {value.toString()};
}

Read<std::optional<qint64>> optionalInteger(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    // Must come before wholeNumber(), which returns nothing for absent and null too and would turn
    // them into type mismatches.
    if (value.isUndefined() || value.isNull())
        return std::optional<qint64> {};
    const std::optional<qint64> number = wholeNumber(value);
    if (!number)
        return fail(DecodeError::typeMismatch(keyText(key), QStringLiteral("a whole number")));
    return number;
}

Read<std::optional<bool>> optionalBool(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<bool> {};
    if (!value.isBool())
        return fail(DecodeError::typeMismatch(keyText(key), QStringLiteral("a Boolean")));
    return std::optional<bool> {value.toBool()};
}

Read<std::optional<double>> optionalNumber(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<double> {};
    // A QJsonValue can hold NaN or an infinity and still be a double, so the type test alone is
    // not enough.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return fail(DecodeError::typeMismatch(keyText(key), QStringLiteral("a number")));
    return std::optional<double> {value.toDouble()};
}

namespace {

// Looks the key up itself because the optional readers answer absent and null alike. For a key "a"
// read as an integer, {} gives keyNotFound, {"a":null} gives valueNotFound, and {"a":"x"} gives
// the type mismatch produced by the reader.
template <class T>
Read<T> required(
    const QJsonObject &object, QStringView key, Read<std::optional<T>> (*reader)(const QJsonObject &, QStringView))
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return fail(DecodeError::keyNotFound(keyText(key)));
    if (value.isNull())
        return fail(DecodeError::valueNotFound(keyText(key)));
    CORE_TRY_ASSIGN(std::optional<T> read, reader(object, key));
    if (!read) // the readers give nothing only for null, refused above
        return fail(DecodeError::valueNotFound(keyText(key)));
    return std::move(*read);
}

} // namespace

Read<QString> requiredString(const QJsonObject &object, QStringView key)
{
    return required<QString>(object, key, &optionalString);
}

Read<qint64> requiredInteger(const QJsonObject &object, QStringView key)
{
    return required<qint64>(object, key, &optionalInteger);
}

Read<bool> requiredBool(const QJsonObject &object, QStringView key)
{
    return required<bool>(object, key, &optionalBool);
}

Read<double> requiredNumber(const QJsonObject &object, QStringView key)
{
    return required<double>(object, key, &optionalNumber);
}

Read<QJsonObject> requiredObject(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return fail(DecodeError::keyNotFound(keyText(key)));
    if (value.isNull())
        return fail(DecodeError::valueNotFound(keyText(key)));
    // Absent and null have to be ruled out first, since isObject() is false for them as well. An
    // empty object is accepted.
    if (!value.isObject())
        return fail(DecodeError::typeMismatch(keyText(key), QStringLiteral("an object")));
    return value.toObject();
}

// Checks only that the value is an array; its elements are not looked at, which is left to
// readArray().
Read<QJsonArray> requiredArray(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return fail(DecodeError::keyNotFound(keyText(key)));
    if (value.isNull())
        return fail(DecodeError::valueNotFound(keyText(key)));
    if (!value.isArray())
        return fail(DecodeError::typeMismatch(keyText(key), QStringLiteral("an array")));
    return value.toArray();
}

std::optional<QString> tolerantString(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    // False for absent and null as well, so one test covers every unusable case. An empty string
    // is still returned as a value.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> tolerantBool(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> tolerantInteger(const QJsonObject &object, QStringView key, DigitStrings digitStrings)
{
    const QJsonValue value = object.value(key);
    if (const std::optional<qint64> number = wholeNumber(value))
        return number;
    // With Accepted, "42" gives 42, while "4.2" and " 42" give nothing. A number such as 7.5 is
    // not a string and falls through to nothing.
    if (digitStrings == DigitStrings::Accepted && value.isString())
        return parseDecimalInteger(value.toString());
    return std::nullopt;
}

} // namespace core::json
