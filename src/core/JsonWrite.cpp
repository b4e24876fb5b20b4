/*
 * Turns JSON objects and arrays into bytes once a recursive walk has found each number in them
 * finite, and converts between QDateTime and a JSON number of seconds. Both serialize overloads
 * walk the whole tree before writing, so a caller gets either a complete document or an error. The
 * time conversions handle single values and use neither the walk nor the writer.
 */
#include "JsonWrite.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>

namespace core::json {

bool isFinite(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            if (!isFinite(element))
                return false;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!isFinite(it.value()))
                return false;
        return true;
    }
    // Null, booleans and strings hold no number, so they pass, as do empty containers.
    default:
        return true;
    }
}

namespace {

QJsonDocument::JsonFormat format(Layout layout)
{
    return layout == Layout::Compact ? QJsonDocument::Compact : QJsonDocument::Indented;
}

EncodeError nonFinite()
{
    return {QStringLiteral("A number to be written is not finite.")};
}

} // namespace

Result<QByteArray, EncodeError> serialize(const QJsonObject &object, Layout layout)
{
    if (!isFinite(object))
        return fail(nonFinite());
    return QJsonDocument(object).toJson(format(layout));
}

Result<QByteArray, EncodeError> serialize(const QJsonArray &array, Layout layout)
{
    if (!isFinite(array))
        return fail(nonFinite());
    return QJsonDocument(array).toJson(format(layout));
}

QJsonValue secondsSince1970(const QDateTime &time)
{
    return QJsonValue(double(time.toMSecsSinceEpoch()) / 1000.0);
}

std::optional<QDateTime> dateFromSecondsSince1970(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    // QDateTime covers far more than this, but milliseconds must stay within 64 bits.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e14)
        return std::nullopt;
    // Rounding, not truncating, restores the millisecond when the product lands just below a whole
    // number. At the limit, 1.0e14 seconds give 1.0e17 milliseconds, under the 64-bit maximum of
    // about 9.2e18.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

} // namespace core::json
