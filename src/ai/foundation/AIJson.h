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
#include <QMap>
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
    CORE_TRY_ASSIGN(auto text, core::json::requiredString(object, key));
    if (std::optional<E> value = fromRaw(text))
        return *value;
    return core::fail(core::DecodeError::dataCorrupted(key, QStringLiteral("unknown value ") + text));
}

template <class E, class F>
Read<std::optional<E>> optionalEnum(const QJsonObject &object, const QString &key, F &&fromRaw)
{
    CORE_TRY_ASSIGN(auto text, core::json::optionalString(object, key));
    if (!text)
        return std::optional<E>();
    if (std::optional<E> value = fromRaw(*text))
        return value;
    return core::fail(core::DecodeError::dataCorrupted(key, QStringLiteral("unknown value ") + *text));
}

} // namespace ai::aijson

namespace ai::aijson {

// Collects the first decoding failure of several reads: `if (!r.take(read, out)) ...` and, at the
// end, `if (r.error) return core::fail(*r.error);`.
struct FieldReader
{
    std::optional<core::DecodeError> error;

    template <class T, class U> bool take(Read<T> read, U &out)
    {
        if (error)
            return false;
        if (!read) {
            error = read.error();
            return false;
        }
        out = std::move(read).value();
        return true;
    }
};

// A required JSON object of records keyed by text, each read by `readRecord(const QJsonObject&)`.
template <class T, class F>
Read<QMap<QString, T>> requiredRecordMap(const QJsonObject &object, const QString &key, F &&readRecord)
{
    CORE_TRY_ASSIGN(auto map, core::json::requiredObject(object, key));
    QMap<QString, T> out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it.value().isObject())
            return core::fail(core::DecodeError::typeMismatch(it.key(), QStringLiteral("an object")).within(key));
        auto record = readRecord(it.value().toObject());
        if (!record)
            return core::fail(record.error().within(it.key()).within(key));
        out.insert(it.key(), std::move(record).value());
    }
    return out;
}

template <class T> QJsonObject recordMapJson(const QMap<QString, T> &map)
{
    QJsonObject out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), it.value().toJson());
    return out;
}

} // namespace ai::aijson
