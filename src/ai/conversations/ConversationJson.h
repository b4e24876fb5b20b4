#pragma once

// Readers of the conversation files' value forms that the AI records' shared readers lack: bytes
// as Base64, and required arrays of records. Absent and null optional members both read as absent.
// Thread: pure functions, any thread.

#include "core/DecodeError.h"
#include "core/JsonRead.h"
#include "core/Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace ai::conversations::json {

template <class T> using Read = core::Result<T, core::DecodeError>;

Read<QByteArray> base64(const QJsonValue &value, const QString &key);
Read<std::optional<QByteArray>> optionalBase64(const QJsonObject &object, const QString &key);
Read<std::optional<QList<QByteArray>>> optionalBase64Array(const QJsonObject &object, const QString &key);
QJsonArray base64Array(const QList<QByteArray> &items);

// A required array whose elements are objects, each read by `readRecord(const QJsonObject&)`.
template <class T, class F>
Read<QList<T>> requiredRecords(const QJsonObject &object, const QString &key, F &&readRecord)
{
    CORE_TRY_ASSIGN(auto array, core::json::requiredArray(object, key));
    auto records = core::json::readArray<T>(array, [&readRecord](const QJsonValue &value) -> Read<T> {
        CORE_TRY_ASSIGN(auto record, core::json::asObject(value));
        return readRecord(record);
    });
    if (!records)
        return core::fail(records.error().within(key));
    return records;
}

// A nested record under `key`, absent or null giving none.
template <class T, class F>
Read<std::optional<T>> optionalRecord(const QJsonObject &object, const QString &key, F &&readRecord)
{
    if (core::json::isAbsentOrNull(object, key))
        return std::optional<T>();
    if (!object.value(key).isObject())
        return core::fail(core::DecodeError::typeMismatch(key, QStringLiteral("an object")));
    auto record = readRecord(object.value(key).toObject());
    if (!record)
        return core::fail(record.error().within(key));
    return std::optional<T>(std::move(record).value());
}

// A required nested record under `key`.
template <class T, class F> Read<T> requiredRecord(const QJsonObject &object, const QString &key, F &&readRecord)
{
    CORE_TRY_ASSIGN(auto nested, core::json::requiredObject(object, key));
    auto record = readRecord(nested);
    if (!record)
        return core::fail(record.error().within(key));
    return record;
}

} // namespace ai::conversations::json
