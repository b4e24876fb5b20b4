/*
 * Converts the featured picks and their fetch time to one JSON object and back. Bytes go through
 * the bounded parser to fromJson(), which stops at the first member that does not read; toJson()
 * writes the same members, so their names and the date form must stay in step on both sides.
 */
#include "FeaturedCachePayload.h"

#include "core/JsonBounded.h"
#include "core/Rfc3339.h"

#include <QJsonArray>

namespace catalogue {

namespace json = core::json;

namespace {

template <class Row> json::Read<QList<Row>> readRows(const QJsonObject &object, QStringView key)
{
    CORE_TRY_ASSIGN(QJsonArray array, json::requiredArray(object, key));
    json::Read<QList<Row>> rows = json::readArray<Row>(array, [](const QJsonValue &row) { return Row::fromJson(row); });
    // Adding the key to the error's path tells a bad row under "lernits" from one under "courses".
    if (!rows)
        return core::fail(rows.error().within(key.toString()));
    return rows;
}

template <class Row> QJsonArray writeRows(const QList<Row> &rows)
{
    QJsonArray array;
    for (const Row &row : rows)
        array.append(row.toJson());
    return array;
}

} // namespace

json::Read<FeaturedCachePayload> FeaturedCachePayload::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
    FeaturedCachePayload payload;

    CORE_TRY_ASSIGN(QString fetchedAt, json::requiredString(object, u"fetchedAt"));
    // A time ending in 12:30:05Z is read, one ending in 12:30:05.25Z is refused.
    const std::optional<QDateTime> date = core::parseRfc3339(fetchedAt, core::FractionalSeconds::Forbidden);
    if (!date)
        return core::fail(core::DecodeError::dataCorrupted(
            QStringLiteral("fetchedAt"), QStringLiteral("Expected an internet date-time without fractional seconds.")));
    payload.fetchedAt = *date;

    CORE_TRY_ASSIGN(QList<Lernit> lernits, readRows<Lernit>(object, u"lernits"));
    payload.lernits = std::move(lernits);

    CORE_TRY_ASSIGN(QList<VarnelCourse> courses, readRows<VarnelCourse>(object, u"courses"));
    payload.courses = std::move(courses);
    return payload;
}

json::Read<FeaturedCachePayload> FeaturedCachePayload::fromBytes(const QByteArray &bytes)
{
    CORE_TRY_ASSIGN(QJsonValue value, json::parseBounded(bytes));
    return fromJson(value);
}

QJsonObject FeaturedCachePayload::toJson() const
{
    QJsonObject o;
    // The written time has no fraction, so a payload whose time carries milliseconds does not
    // compare equal after it is read back.
    o.insert(u"fetchedAt", core::formatRfc3339(fetchedAt, core::FractionalSeconds::Forbidden));
    o.insert(u"lernits", writeRows(lernits));
    o.insert(u"courses", writeRows(courses));
    return o;
}

} // namespace catalogue
