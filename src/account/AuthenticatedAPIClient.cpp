#include "AuthenticatedAPIClient.h"

#include "core/JsonRead.h"
#include "core/TrimmedText.h"

#include <initializer_list>

namespace account {

namespace {

// A string that is not empty after trimming, taken trimmed.
std::optional<QString> meaningfulString(const QJsonObject &object, QStringView key)
{
    return core::trimmedNonEmpty(core::json::tolerantString(object, key));
}

std::optional<QString> nonEmptyString(const QJsonObject &object, QStringView key)
{
    std::optional<QString> value = core::json::tolerantString(object, key);
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QString> firstOf(const QJsonObject &object, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        if (std::optional<QString> value = meaningfulString(object, key))
            return value;
    }
    return std::nullopt;
}


} // namespace

AuthenticatedAPIClient::AuthenticatedAPIClient(QUrl baseURL, core::HttpClient *session)
    : m_baseURL(std::move(baseURL)),
      m_session(session)
{
}

AuthenticatedAPIClient::ErrorBody AuthenticatedAPIClient::parseErrorBody(const QByteArray &body)
{
    const core::json::Read<QJsonObject> parsed = core::json::parseObject(body);
    if (!parsed)
        return {};
    const QJsonObject &object = *parsed;

    std::optional<QString> nestedMessage;
    std::optional<QString> nestedCode;
    const QJsonValue error = object.value(u"error");
    if (error.isObject()) {
        nestedMessage = nonEmptyString(error.toObject(), u"message");
        nestedCode = nonEmptyString(error.toObject(), u"code");
    }

    std::optional<QString> message = firstOf(object, {u"message", u"detail", u"error_description"});
    if (!message)
        message = nestedMessage;
    std::optional<QString> code = firstOf(object, {u"code", u"error_code", u"reason"});
    if (!code)
        code = nestedCode;

    if (const std::optional<QString> errorText = meaningfulString(object, u"error")) {
        // A sentence reads as a message, a single word as a code.
        if (!message && error.toString().contains(u' '))
            message = error.toString();
        else if (!code)
            code = error.toString();
    }
    return {core::trimmedNonEmpty(message), core::trimmedNonEmpty(code)};
}

} // namespace account
