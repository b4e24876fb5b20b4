/*
 * Reads an error body in two stages. The parser looks for a JSON object and takes the message,
 * type and code from whichever of three layouts it finds, or else keeps the start of the raw bytes
 * as the message. The joined lowercase text built from those fields is what the error mapping
 * searches for its words.
 */
#include "ProviderErrorBody.h"

#include "SecretRedaction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace ai {

namespace {

std::optional<QString> errorBodyText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// A text code, else a whole-number code written in decimal.
std::optional<QString> errorBodyCode(const QJsonValue &value)
{
    // Text passes unchanged, so "1008" and the number 1008 both end as "1008". A fraction such as
    // 1.5 gives no code, and the bound stays below 2^53, where a double still holds every whole
    // number exactly.
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::floor(number) == number && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
    }
    return std::nullopt;
}

} // namespace

ProviderErrorBody ProviderErrorBody::parse(QByteArrayView body)
{
    ProviderErrorBody result;
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    if (document.isObject()) {
        const QJsonObject top = document.object();
        const QJsonValue error = top.value(QLatin1String("error"));
        if (error.isObject()) {
            const QJsonObject object = error.toObject();
            result.message = errorBodyText(object.value(QLatin1String("message")));
            result.type = errorBodyText(object.value(QLatin1String("type")));
            // The text "status" stands in only when "type" is missing or not text.
            if (!result.type)
                result.type = errorBodyText(object.value(QLatin1String("status")));
            result.code = errorBodyCode(object.value(QLatin1String("code")));
        } else if (error.isString()) {
            result.message = error.toString();
            result.code = errorBodyText(top.value(QLatin1String("code")));
        } else {
            // Without an "error" object or text, the fields are read from the top level, and the
            // first of these keys that holds text wins.
            for (const char *key : {"message", "msg", "detail"}) {
                result.message = errorBodyText(top.value(QLatin1String(key)));
                if (result.message)
                    break;
            }
            result.type = errorBodyText(top.value(QLatin1String("type")));
            result.code = errorBodyCode(top.value(QLatin1String("code")));
            if (!result.code)
                result.code = errorBodyText(top.value(QLatin1String("error_code")));
        }
        // A JSON object ends here even if no field was found, so its raw text does not become the
        // message.
        return result;
    }
    // Reached for plain text, an empty body and a JSON array. The limit counts bytes, so the cut
    // can fall inside a multi-byte character.
    const QString text = SecretRedaction::repairingUTF8String(body.first(std::min<qsizetype>(body.size(), 2000)));
    if (!text.isEmpty())
        result.message = text;
    return result;
}

QString ProviderErrorBody::errorText() const
{
    QStringList parts;
    // An absent field adds no extra space: message "Bad Key" with code "401" and no type gives
    // "bad key 401".
    for (const auto *part : {&message, &type, &code}) {
        if (*part)
            parts.append(**part);
    }
    return parts.join(QLatin1Char(' ')).toLower();
}

} // namespace ai
