#pragma once

// Small readers and writers shared by the AI records' JSON forms: optional values left out when
// absent, upper-case UUIDs (read in either case), dates as seconds since 1970, enumerations as
// their raw strings. Thin over core::json, which tells absent, null and wrong type apart.
// Thread: pure functions, any thread.

#include "core/DecodeError.h"
#include "core/JsonRead.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::aijson {

template <class T> using Read = core::Result<T, core::DecodeError>;

inline void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}
inline void putOptional(QJsonObject &object, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, *value);
}
inline void putOptional(QJsonObject &object, const QString &key, const std::optional<double> &value)
{
    if (value)
        object.insert(key, *value);
}
inline void putOptional(QJsonObject &object, const QString &key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, *value);
}

QString uuidText(const QUuid &id);
QJsonValue dateValue(const QDateTime &date);

Read<QUuid> requiredUuid(const QJsonObject &object, const QString &key);
Read<std::optional<QUuid>> optionalUuid(const QJsonObject &object, const QString &key);
Read<QDateTime> requiredDate(const QJsonObject &object, const QString &key);
Read<std::optional<QDateTime>> optionalDate(const QJsonObject &object, const QString &key);
Read<QStringList> requiredStringArray(const QJsonObject &object, const QString &key);
Read<std::optional<QStringList>> optionalStringArray(const QJsonObject &object, const QString &key);

// A required string that must be one of the raw values `fromRaw` accepts.
template <class E, class F> Read<E> requiredEnum(const QJsonObject &object, const QString &key, F &&fromRaw)
{
    auto text = core::json::requiredString(object, key);
    if (!text)
        return text.failure();
    if (std::optional<E> value = fromRaw(*text))
        return *value;
    return core::fail(core::DecodeError::dataCorrupted(key, QStringLiteral("unknown value ") + *text));
}

template <class E, class F>
Read<std::optional<E>> optionalEnum(const QJsonObject &object, const QString &key, F &&fromRaw)
{
    auto text = core::json::optionalString(object, key);
    if (!text)
        return text.failure();
    if (!*text)
        return std::optional<E>();
    if (std::optional<E> value = fromRaw(**text))
        return value;
    return core::fail(core::DecodeError::dataCorrupted(key, QStringLiteral("unknown value ") + **text));
}

} // namespace ai::aijson
