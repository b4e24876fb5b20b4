/*
 * Converts a finish reason to and from a JSON object whose single known key names the case.
 * caseName supplies that key for both directions, so writing and reading use the same words. The
 * reason text travels in the nested payload and is handled just for contentFilter and other.
 */
#include "AIFinishReason.h"

#include "core/JsonRead.h"

namespace ai {

using core::DecodeError;

namespace {

// The cases fromJson looks for. A new enumerator must be listed here too, or its key is not
// counted and decoding fails.
constexpr AIFinishReason::Case kFinishCases[] = {AIFinishReason::Case::stop, AIFinishReason::Case::length,
    AIFinishReason::Case::contentFilter, AIFinishReason::Case::refusal, AIFinishReason::Case::other};

const QString kPayloadKey = QStringLiteral("_0");

} // namespace

QString AIFinishReason::caseName(Case kind)
{
    switch (kind) {
    case Case::stop:
        return QStringLiteral("stop");
    case Case::length:
        return QStringLiteral("length");
    case Case::contentFilter:
        return QStringLiteral("contentFilter");
    case Case::refusal:
        return QStringLiteral("refusal");
    case Case::other:
        return QStringLiteral("other");
    }
    return {};
}

QJsonObject AIFinishReason::toJson() const
{
    QJsonObject payload;
    if ((kind == Case::contentFilter || kind == Case::other) && reason)
        payload.insert(kPayloadKey, *reason);
    return QJsonObject {{caseName(kind), payload}};
}

core::Result<AIFinishReason, DecodeError> AIFinishReason::fromJson(const QJsonObject &object)
{
    std::optional<Case> found;
    int count = 0;
    for (Case c : kFinishCases) {
        if (object.contains(caseName(c))) {
            found = c;
            ++count;
        }
    }
    // Only known case names are counted: {} gives 0 and {"stop":{},"length":{}} gives 2, both
    // refused, while an unrelated extra key is ignored.
    if (count != 1)
        return core::fail(
            DecodeError::dataCorrupted(QString(), QStringLiteral("Invalid number of keys found, expected one.")));
    const QString key = caseName(*found);
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return core::fail(DecodeError::typeMismatch(key, QStringLiteral("an object")));
    const QJsonObject payload = value.toObject();
    AIFinishReason result {*found, std::nullopt};
    // {"contentFilter":{}} decodes with no reason, whereas {"other":{}} fails because its text is
    // required.
    if (*found == Case::contentFilter) {
        auto text = core::json::optionalString(payload, kPayloadKey);
        if (!text)
            return core::fail(text.error().within(key));
        result.reason = *text;
    } else if (*found == Case::other) {
        auto text = core::json::requiredString(payload, kPayloadKey);
        if (!text)
            return core::fail(text.error().within(key));
        result.reason = *text;
    }
    return result;
}

} // namespace ai
