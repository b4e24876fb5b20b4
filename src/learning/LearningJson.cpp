/*
 * Converts identifiers, dates and optional values between Qt types and the JSON of the learning
 * files. Readers return an error that names the key, and requiredDate builds on optionalDate after
 * ruling out the two cases that one accepts as empty. Writers skip empty optionals, which
 * optionalDate reads back as no date.
 */
#include "LearningJson.h"

#include "core/JsonWrite.h"

namespace learning::json {

using core::DecodeError;
using core::json::Read;

QString uuidText(const QUuid &uuid)
{
    // Other readers of these files expect the upper-case form; QUuid writes lower case.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(QStringView text)
{
    // The shape is checked here because QUuid::fromString also takes the form with braces, which
    // these files do not allow.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23: 32 digits and 4
        // dashes make 36.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

Read<QUuid> requiredUuid(const QJsonObject &object, QStringView key)
{
    CORE_TRY_ASSIGN(QString text, core::json::requiredString(object, key));
    const std::optional<QUuid> uuid = parseUuid(text);
    if (!uuid)
        return core::fail(DecodeError::dataCorrupted(key.toString(), QStringLiteral("Invalid UUID string.")));
    return *uuid;
}

Read<std::optional<QDateTime>> optionalDate(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    // A missing key and an explicit null both mean no date; a value of the wrong kind is still an
    // error.
    if (value.isUndefined() || value.isNull())
        return std::optional<QDateTime> {};
    const std::optional<QDateTime> date = core::json::dateFromSecondsSince1970(value);
    if (!date)
        return core::fail(DecodeError::typeMismatch(key.toString(), QStringLiteral("a date in seconds since 1970")));
    return date;
}

Read<QDateTime> requiredDate(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return core::fail(DecodeError::keyNotFound(key.toString()));
    if (value.isNull())
        return core::fail(DecodeError::valueNotFound(key.toString()));
    CORE_TRY_ASSIGN(std::optional<QDateTime> date, optionalDate(object, key));
    // Never empty here: optionalDate gives none only for a missing or null value, and both have
    // returned above.
    return *date;
}

void insertDate(QJsonObject &object, const QString &key, const std::optional<QDateTime> &date)
{
    // With no date the object is left as it is, so a value already under the key stays. The other
    // writers do the same.
    if (date)
        object.insert(key, core::json::secondsSince1970(*date));
}

void insertInteger(QJsonObject &object, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void insertNumber(QJsonObject &object, const QString &key, const std::optional<double> &value)
{
    // Tests whether there is a value, not what it is, so 0 is written.
    if (value)
        object.insert(key, QJsonValue(*value));
}

void insertString(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    // An empty text is written as "", which keeps it distinct from no text at all.
    if (value)
        object.insert(key, *value);
}

} // namespace learning::json
