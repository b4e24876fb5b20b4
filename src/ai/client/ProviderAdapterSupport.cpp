/*
 * Provides what the protocol adapters share: joining endpoint addresses, typed reads from JSON,
 * building HTTP requests and reading model lists. The JSON readers report a missing or wrongly
 * typed value as nullopt and not as an error, which lets callers chain fallbacks from key to key.
 * jsonPost and modelsGet both set their own headers first and call applyAuthHeader last, with
 * setHeader keeping one value per name. modelList finds and sorts the entries but leaves reading
 * each one to the parser it is given. Nothing is remembered between calls.
 */
#include "ProviderAdapterSupport.h"

#include "SecretRedaction.h"
#include "core/JsonWrite.h"

#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace ai {

// The path must begin with a slash, because the first attempt adds none. A base ending in "/v1//"
// joined with "/responses" ends in "/v1/responses".
QUrl ProviderAdapterSupport::endpointURL(const QUrl &baseURL, const QString &path)
{
    // The encoded form keeps percent escapes intact, so that the strict parse below reads the same
    // address again.
    QString base = baseURL.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl joined(base + path, QUrl::StrictMode);
    if (joined.isValid())
        return joined;
    // Used when the joined text is not a valid URL. Only the path of the base is changed; the
    // slash at the start of the given path is dropped because basePath already ends in one.
    QUrl fallback = baseURL;
    QString basePath = fallback.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    fallback.setPath(basePath + path.mid(path.startsWith(QLatin1Char('/')) ? 1 : 0));
    return fallback;
}

// Despite the name an array is accepted too, hence the QJsonValue result. Empty or invalid text
// gives an empty object, so the caller cannot tell it from "{}".
QJsonValue ProviderAdapterSupport::parseJSONObject(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonObject();
}

// An empty string is a value and is returned; null, numbers and missing keys give nullopt.
// Fallback chains therefore stop at an empty string.
std::optional<QString> ProviderAdapterSupport::jsonString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// Accepts JSON numbers and strings of plain digits with an optional sign. 12.9 gives 12 and "+12"
// gives 12, but "12.9", "" and 1e19 give nullopt.
std::optional<qint64> ProviderAdapterSupport::jsonInt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        // 2^63 itself is out of range; anything below it truncates into a qint64.
        if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    if (value.isString()) {
        const QString text = value.toString();
        const qsizetype start = (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) ? 1 : 0;
        // Rejects both the empty string and a sign with no digits after it.
        if (text.size() == start)
            return std::nullopt;
        // Stricter than toLongLong, which ignores surrounding spaces: " 12" is refused here.
        for (qsizetype i = start; i < text.size(); ++i) {
            if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
                return std::nullopt;
        }
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        // After the digit check only overflow can still fail, for example "9223372036854775808".
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QJsonObject> ProviderAdapterSupport::jsonDictionary(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isObject())
        return value.toObject();
    return std::nullopt;
}

// All or nothing: [{}, 1] gives nullopt, while [] gives an empty list. modelList relies on the
// difference when it picks a key.
std::optional<QList<QJsonObject>> ProviderAdapterSupport::jsonDictionaryArray(
    const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

// Marker "1" and title "Notes" give a heading line "SOURCE [1] — Notes", followed by the text
// between a line of <<< and a line of >>>. The text is inserted unchanged.
QString ProviderAdapterSupport::sourceDocumentBlock(const QString &marker, const QString &title, const QString &text)
{
    return QStringLiteral("SOURCE [") + marker + QStringLiteral("] \u2014 ") + title + QStringLiteral("\n<<<\n") + text
        + QStringLiteral("\n>>>");
}

// Entries must be lower case, because isAllowedExtraHeaderName lowers a name before looking it up.
const QStringList &ProviderAdapterSupport::reservedHeaderNames()
{
    static const QStringList names {QStringLiteral("host"), QStringLiteral("content-length"), QStringLiteral("cookie"),
        QStringLiteral("transfer-encoding"), QStringLiteral("connection"), QStringLiteral("content-type")};
    return names;
}

// Spaces and tabs around the name are ignored for the check, so " Host " is still recognised as
// reserved. "X-Title" passes; "X Title" fails because of the inner space.
bool ProviderAdapterSupport::isAllowedExtraHeaderName(const QString &name)
{
    QString lowered = name.toLower();
    while (!lowered.isEmpty() && (lowered.front() == QLatin1Char(' ') || lowered.front() == QLatin1Char('\t')))
        lowered.remove(0, 1);
    while (!lowered.isEmpty() && (lowered.back() == QLatin1Char(' ') || lowered.back() == QLatin1Char('\t')))
        lowered.chop(1);
    if (lowered.isEmpty() || reservedHeaderNames().contains(lowered))
        return false;
    for (QChar c : std::as_const(lowered)) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

// Replaces instead of adding: earlier headers of that name go, whatever their letter case, so the
// last call for a name decides its value.
void ProviderAdapterSupport::setHeader(core::HttpRequest &request, const QByteArray &name, const QByteArray &value)
{
    request.headers.removeIf(
        [&](const core::HttpHeader &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    request.headers.append(core::HttpHeader(name, value));
}

// Fails only if the body cannot be serialised, and passes on that error's description.
core::Result<core::HttpRequest, AIError> ProviderAdapterSupport::jsonPost(
    const QUrl &url, const QJsonObject &body, bool streaming, const ResolvedConnection &resolved)
{
    auto serialised = core::json::serialize(body);
    if (!serialised)
        return core::fail(AIError::malformedResponse(serialised.error().description));
    core::HttpRequest http;
    http.url = url;
    http.method = "POST";
    // Limits the configured timeout to between 30 and 600 seconds: 5 becomes 30 and 3600 becomes
    // 600.
    http.timeout
        = std::chrono::seconds(std::clamp<qint64>(resolved.connection.parameters.requestTimeoutSeconds, 30, 600));
    http.plainHttp = resolved.connection.allowsInsecureLocalHTTP ? core::PlainHttp::Allowed : core::PlainHttp::Refused;
    http.body = std::move(serialised).value();
    // A provider that read the question and lost the connection before answering may already be
    // working on it, and bills it: the question is never sent again behind the client's back. Only a
    // request that certainly never left is repeated, by the client's own retry rule.
    http.sending = core::Sending::AtMostOnce;
    setHeader(http, "Content-Type", "application/json");
    setHeader(http, "Accept", streaming ? "text/event-stream" : "application/json");
    // Comes last so that the connection's extra headers can replace Accept. Content-Type cannot be
    // replaced this way, as it is a reserved name.
    applyAuthHeader(http, resolved);
    return http;
}

// Uses a fixed timeout of 30 seconds instead of the connection's setting, and leaves the method
// and the sending rule at the HttpRequest defaults.
core::HttpRequest ProviderAdapterSupport::modelsGet(const QUrl &url, const ResolvedConnection &resolved)
{
    core::HttpRequest http;
    http.url = url;
    http.timeout = std::chrono::seconds(30);
    http.plainHttp = resolved.connection.allowsInsecureLocalHTTP ? core::PlainHttp::Allowed : core::PlainHttp::Refused;
    setHeader(http, "Accept", "application/json");
    applyAuthHeader(http, resolved);
    return http;
}

core::Result<QList<DiscoveredModel>, AIError> ProviderAdapterSupport::modelList(
    QByteArrayView body, const QStringList &keys, ModelEntryParser parseEntry, ModelOrder order)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray());
    if (!document.isObject())
        return core::fail(AIError::malformedResponse(QStringLiteral("model list")));
    const QJsonObject object = document.object();
    std::optional<QList<QJsonObject>> entries;
    // The first key that holds an array of objects wins, even if that array is empty. If no key
    // does, the result is an empty list and not a failure.
    for (const QString &key : keys) {
        entries = jsonDictionaryArray(object, key);
        if (entries)
            break;
    }
    QList<DiscoveredModel> models;
    for (const QJsonObject &entry : entries.value_or(QList<QJsonObject>())) {
        // Entries the parser cannot identify are dropped without failing the whole list.
        if (auto model = parseEntry(entry))
            models.append(std::move(*model));
    }
    // Code-point order (UTF-16 unit order differs for characters beyond the basic plane). Each
    // key is converted once: converting in the comparison cost most of a 20,000-model list's time.
    if (order == ModelOrder::ByCodePoint) {
        // Pairs each converted id with its position in models. U+FF5E sorts before U+1F600 here,
        // while UTF-16 order would reverse them because the latter starts with the unit D83D.
        std::vector<std::pair<std::u32string, qsizetype>> keys;
        keys.reserve(size_t(models.size()));
        for (qsizetype at = 0; at < models.size(); ++at)
            keys.emplace_back(models[at].id.toStdU32String(), at);
        // Only the ids are compared, so models with equal ids keep the order in which the service
        // listed them.
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<DiscoveredModel> sorted;
        sorted.reserve(models.size());
        for (const auto &key : keys)
            sorted.append(std::move(models[key.second]));
        return sorted;
    }
    return models;
}

// A missing or empty secret sends no authentication header of its own, whatever the style. The
// extra headers follow and go through setHeader, so one named like the authentication header
// replaces it.
void ProviderAdapterSupport::applyAuthHeader(core::HttpRequest &request, const ResolvedConnection &resolved)
{
    if (resolved.secret && !resolved.secret->isEmpty()) {
        const QByteArray secret = resolved.secret->toUtf8();
        switch (resolved.connection.authStyle) {
        case AIAuthStyle::bearer:
            setHeader(request, "Authorization", "Bearer " + secret);
            break;
        case AIAuthStyle::xAPIKey:
            setHeader(request, "x-api-key", secret);
            break;
        case AIAuthStyle::xGoogAPIKey:
            setHeader(request, "x-goog-api-key", secret);
            break;
        case AIAuthStyle::apiKeyHeader:
            setHeader(request, "api-key", secret);
            break;
        case AIAuthStyle::none:
            break;
        }
    }
    for (auto it = resolved.headerValues.constBegin(); it != resolved.headerValues.constEnd(); ++it) {
        if (isAllowedExtraHeaderName(it.key()))
            setHeader(request, it.key().toUtf8(), it.value().toUtf8());
    }
}

// Collects the secret and all extra header values, including those whose names applyAuthHeader
// would refuse, since any of them may be confidential.
QStringList ProviderAdapterSupport::connectionSecrets(const ResolvedConnection &resolved)
{
    std::vector<std::optional<QString>> values {resolved.secret};
    for (const QString &value : resolved.headerValues)
        values.emplace_back(value);
    return SecretRedaction::redactionSecrets(values);
}

} // namespace ai
