/*
 * Reads and writes the JSON values the records share, such as identifiers, dates and text lists.
 * Each required reader checks that the key exists and then hands over to its optional twin, so the
 * format rules live in one place. The optional readers give an empty optional for an absent or
 * null value and an error for a value of the wrong form.
 */
#include "AIJson.h"

#include "core/JsonWrite.h"

#include <QJsonArray>

namespace ai::aijson {

using core::DecodeError;

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonValue dateValue(const QDateTime &date)
{
    return core::json::secondsSince1970(date);
}

Read<std::optional<QUuid>> optionalUuid(const QJsonObject &object, const QString &key)
{
    CORE_TRY_ASSIGN(auto text, core::json::optionalString(object, key));
    if (!text)
        return std::optional<QUuid>();
    // Only the plain 8-4-4-4-12 form; QUuid would also take braces.
    const QUuid id = QUuid::fromString(*text);
    // The braced form has 38 characters and is stopped by the length test. fromString gives the
    // null UUID for text it can't parse, so the all-zero UUID is refused as well.
    if (text->size() != 36 || id.isNull())
        return core::fail(DecodeError::dataCorrupted(key, QStringLiteral("not a UUID")));
    return std::optional<QUuid>(id);
}

Read<QUuid> requiredUuid(const QJsonObject &object, const QString &key)
{
    // optionalUuid gives the same empty result for absent and null, so the key is tested first to
    // report keyNotFound for one and valueNotFound for the other.
    if (!object.contains(key))
        return core::fail(DecodeError::keyNotFound(key));
    CORE_TRY_ASSIGN(auto id, optionalUuid(object, key));
    if (!id)
        return core::fail(DecodeError::valueNotFound(key));
    return *id;
}

Read<std::optional<QDateTime>> optionalDate(const QJsonObject &object, const QString &key)
{
    if (core::json::isAbsentOrNull(object, key))
        return std::optional<QDateTime>();
    std::optional<QDateTime> date = core::json::dateFromSecondsSince1970(object.value(key));
    if (!date)
        return core::fail(DecodeError::typeMismatch(key, QStringLiteral("seconds since 1970")));
    return date;
}

Read<QDateTime> requiredDate(const QJsonObject &object, const QString &key)
{
    if (!object.contains(key))
        return core::fail(DecodeError::keyNotFound(key));
    CORE_TRY_ASSIGN(auto date, optionalDate(object, key));
    if (!date)
        return core::fail(DecodeError::valueNotFound(key));
    return *date;
}

Read<std::optional<QStringList>> optionalStringArray(const QJsonObject &object, const QString &key)
{
    if (core::json::isAbsentOrNull(object, key))
        return std::optional<QStringList>();
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return core::fail(DecodeError::typeMismatch(key, QStringLiteral("an array")));
    QStringList out;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The path is built from the inside out: a number at index 2 of "tags" is reported under
        // 2, then under "tags". One bad element fails the whole list.
        if (!array.at(i).isString())
            return core::fail(DecodeError::typeMismatch(key, QStringLiteral("a string")).within(i).within(key));
        out << array.at(i).toString();
    }
    return std::optional<QStringList>(out);
}

Read<QStringList> requiredStringArray(const QJsonObject &object, const QString &key)
{
    if (!object.contains(key))
        return core::fail(DecodeError::keyNotFound(key));
    CORE_TRY_ASSIGN(auto list, optionalStringArray(object, key));
    if (!list)
        return core::fail(DecodeError::valueNotFound(key));
    return *list;
}

} // namespace ai::aijson
