#pragma once

// Checked JSON readers. QJsonValue's own accessors silently default (toInt() of a string is 0),
// which hides wrong types; these tell absent, null and wrong type apart.
//
// Strict readers: absent or null gives std::nullopt, a value of the wrong type is a DecodeError.
// Tolerant readers: anything unusable gives std::nullopt and never an error.
// "Whole number": a JSON number whose value is integral and fits in 64 bits (7 and 7.0 both are).
// All functions are pure and thread-safe.

#include "DecodeError.h"
#include "Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace core::json {

template <class T>
using Read = Result<T, DecodeError>;

// Parses a whole document; the top level may be an object or an array. Invalid UTF-8, trailing
// bytes and nesting deeper than the parser's limit are errors, never a crash.
Read<QJsonValue> parse(const QByteArray &bytes);
Read<QJsonObject> parseObject(const QByteArray &bytes);

// Whether a key is absent or holds null.
bool isAbsentOrNull(const QJsonObject &object, QStringView key);

std::optional<qint64> wholeNumber(const QJsonValue &value);
// An optional "+" or "-" followed only by ASCII digits, within the signed 64-bit range.
// No spaces; the empty text is not a number.
std::optional<qint64> parseDecimalInteger(QStringView text);

// Strict, optional.
Read<std::optional<QString>> optionalString(const QJsonObject &object, QStringView key);
Read<std::optional<qint64>> optionalInteger(const QJsonObject &object, QStringView key);
Read<std::optional<bool>> optionalBool(const QJsonObject &object, QStringView key);
// A finite JSON number.
Read<std::optional<double>> optionalNumber(const QJsonObject &object, QStringView key);

// Strict, required: absent is KeyNotFound, null is ValueNotFound.
Read<QString> requiredString(const QJsonObject &object, QStringView key);
Read<qint64> requiredInteger(const QJsonObject &object, QStringView key);
Read<bool> requiredBool(const QJsonObject &object, QStringView key);
Read<double> requiredNumber(const QJsonObject &object, QStringView key);
Read<QJsonObject> requiredObject(const QJsonObject &object, QStringView key);
Read<QJsonArray> requiredArray(const QJsonObject &object, QStringView key);

// Tolerant.
enum class DigitStrings { Refused, Accepted };
std::optional<QString> tolerantString(const QJsonObject &object, QStringView key);
std::optional<bool> tolerantBool(const QJsonObject &object, QStringView key);
// A whole number; with DigitStrings::Accepted also a string read by parseDecimalInteger.
std::optional<qint64> tolerantInteger(const QJsonObject &object, QStringView key,
                                      DigitStrings digitStrings = DigitStrings::Refused);

// Reads every element with `readElement(const QJsonValue&) -> Read<T>`. One failing element fails
// the whole array; the error's path names the element's index.
template <class T, class F>
Read<QList<T>> readArray(const QJsonArray &array, F &&readElement)
{
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        Read<T> element = readElement(array.at(i));
        if (!element)
            return fail(element.error().within(i));
        out.push_back(std::move(element).value());
    }
    return out;
}

// A value that must be an object (for element readers).
Read<QJsonObject> asObject(const QJsonValue &value);

} // namespace core::json
