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
    json::Read<QString> text = json::requiredString(object, key);
    if (!text)
        return text.failure();
    const std::optional<QDateTime> date = core::parseRfc3339(*text, core::FractionalSeconds::Forbidden);
    if (!date)
        return core::fail(core::DecodeError::dataCorrupted(
            key.toString(), QStringLiteral("Expected an internet date-time without fractional seconds.")));
    return *date;
}

} // namespace

json::Read<CatalogCachePayload> CatalogCachePayload::fromJson(const QJsonValue &value)
{
    json::Read<QJsonObject> object = json::asObject(value);
    if (!object)
        return object.failure();
    const QJsonObject &o = *object;
    CatalogCachePayload payload;

    json::Read<QDateTime> fetchedAt
        = readDate(o, json::isAbsentOrNull(o, u"catalogFetchedAt") ? u"savedAt" : u"catalogFetchedAt");
    if (!fetchedAt)
        return fetchedAt.failure();
    payload.catalogFetchedAt = *fetchedAt;

    json::Read<std::optional<bool>> isComplete = json::optionalBool(o, u"isComplete");
    if (!isComplete)
        return isComplete.failure();
    payload.isComplete = isComplete->value_or(false);

    json::Read<QJsonArray> records = json::requiredArray(o, u"lernits");
    if (!records)
        return records.failure();
    json::Read<QList<Lernit>> lernits = detail::readArrayInParallel<Lernit>(*records, &Lernit::fromJson);
    if (!lernits)
        return core::fail(lernits.error().within(QStringLiteral("lernits")));
    payload.lernits = std::move(lernits).value();

    json::Read<std::optional<qint64>> total = json::optionalInteger(o, u"total");
    if (!total)
        return total.failure();
    payload.total = total->value_or(payload.lernits.size());
    return payload;
}

json::Read<CatalogCachePayload> CatalogCachePayload::fromBytes(const QByteArray &bytes)
{
    json::Read<QJsonValue> value = json::parseBounded(bytes);
    if (!value)
        return value.failure();
    return fromJson(*value);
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
