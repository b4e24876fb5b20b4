/*
 * Converts between the cache file's JSON and a CatalogCachePayload. Bytes are parsed with bounds,
 * then handed to fromJson, where the first field that fails to decode ends the whole read, so a
 * caller gets a full payload or an error. toJson writes the form that fromJson accepts.
 */
#include "CatalogCachePayload.h"

#include "ParallelRead.h"
#include "core/JsonBounded.h"
#include "core/Rfc3339.h"

#include <QJsonArray>

namespace catalogue {

namespace json = core::json;

namespace {

json::Read<QDateTime> readDate(const QJsonObject &object, QStringView key)
{
    CORE_TRY_ASSIGN(QString text, json::requiredString(object, key));
    // Fractions are refused here because toJson writes none; "2024-05-01T10:00:00.5Z" is an error,
    // not a rounded time.
    const std::optional<QDateTime> date = core::parseRfc3339(text, core::FractionalSeconds::Forbidden);
    if (!date)
        return core::fail(core::DecodeError::dataCorrupted(
            key.toString(), QStringLiteral("Expected an internet date-time without fractional seconds.")));
    return *date;
}

} // namespace

json::Read<CatalogCachePayload> CatalogCachePayload::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
    const QJsonObject &o = object;
    CatalogCachePayload payload;

    // The older key is consulted only when the newer one is absent or null; a malformed newer date
    // fails the read.
    payload.catalogFetchedAt
        = CORE_TRY_VALUE(readDate(o, json::isAbsentOrNull(o, u"catalogFetchedAt") ? u"savedAt" : u"catalogFetchedAt"));

    CORE_TRY_ASSIGN(std::optional<bool> isComplete, json::optionalBool(o, u"isComplete"));
    payload.isComplete = isComplete.value_or(false);

    CORE_TRY_ASSIGN(QJsonArray records, json::requiredArray(o, u"lernits"));
    json::Read<QList<Lernit>> lernits = detail::readArrayInParallel<Lernit>(records, &Lernit::fromJson);
    // The error gains the array's name so that its path starts from the file's root object.
    if (!lernits)
        return core::fail(lernits.error().within(QStringLiteral("lernits")));
    payload.lernits = std::move(lernits).value();

    CORE_TRY_ASSIGN(std::optional<qint64> total, json::optionalInteger(o, u"total"));
    // Must follow the move into payload.lernits, whose size is the fallback.
    payload.total = total.value_or(payload.lernits.size());
    return payload;
}

json::Read<CatalogCachePayload> CatalogCachePayload::fromBytes(const QByteArray &bytes)
{
    CORE_TRY_ASSIGN(QJsonValue value, json::parseBounded(bytes));
    return fromJson(value);
}

QJsonObject CatalogCachePayload::toJson() const
{
    QJsonArray records;
    for (const Lernit &lernit : lernits)
        records.append(lernit.toJson());
    QJsonObject o;
    o.insert(u"catalogFetchedAt", core::formatRfc3339(catalogFetchedAt, core::FractionalSeconds::Forbidden));
    o.insert(u"isComplete", isComplete);
    o.insert(u"total", total);
    o.insert(u"lernits", records);
    return o;
}

} // namespace catalogue
