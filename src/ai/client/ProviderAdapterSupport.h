#pragma once

// ProviderAdapterSupport: the routines every provider adapter and decoder shares: joining a base
// URL and a path, loosely typed JSON reads, the text block of an attached source document, and
// the rules for the credential header and the learner's extra headers.
// Thread: pure functions, any thread.

#include "ResolvedConnection.h"
#include "ai/foundation/AIError.h"
#include "ai/foundation/DiscoveredModel.h"
#include "core/HttpTypes.h"
#include "core/Result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace ai {

class ProviderAdapterSupport
{
public:
    enum class ModelOrder { AsSent, ByCodePoint };
    using ModelEntryParser = std::optional<DiscoveredModel> (*)(const QJsonObject &entry);

    // The base URL without trailing "/" followed by `path` (which starts with "/").
    static QUrl endpointURL(const QUrl &baseURL, const QString &path);
    // An object or array parsed from `text`; an empty object when it does not parse.
    static QJsonValue parseJSONObject(const QString &text);

    static std::optional<QString> jsonString(const QJsonObject &object, const QString &key);
    // A whole number, a finite in-range float truncated toward zero, or a strict decimal text.
    static std::optional<qint64> jsonInt(const QJsonObject &object, const QString &key);
    static std::optional<QJsonObject> jsonDictionary(const QJsonObject &object, const QString &key);
    static std::optional<QList<QJsonObject>> jsonDictionaryArray(const QJsonObject &object, const QString &key);

    // "SOURCE [marker] — title", then the text between "<<<" and ">>>" lines.
    static QString sourceDocumentBlock(const QString &marker, const QString &title, const QString &text);

    static const QStringList &reservedHeaderNames();
    static bool isAllowedExtraHeaderName(const QString &name);
    // Sets (replacing, names compared without regard to case) a header on the request.
    static void setHeader(core::HttpRequest &request, const QByteArray &name, const QByteArray &value);
    // The credential header by the connection's auth style, then the allowed extra headers.
    static void applyAuthHeader(core::HttpRequest &request, const ResolvedConnection &resolved);
    // An answer request: the JSON body POSTed to url with the connection's time-out (30 to 600 s)
    // and plain-HTTP rule, the content headers (an event stream accepted when streaming) and the
    // credentials. It leaves at most once (Sending::AtMostOnce). A body that cannot be written is a
    // malformed-response error.
    static core::Result<core::HttpRequest, AIError> jsonPost(
        const QUrl &url, const QJsonObject &body, bool streaming, const ResolvedConnection &resolved);
    // A model-list request: GET url within 30 s under the connection's plain-HTTP rule, JSON
    // accepted, with the credentials.
    static core::HttpRequest modelsGet(const QUrl &url, const ResolvedConnection &resolved);
    // A model list: the entries are the objects under the first of `keys` that holds an array of
    // objects (none: an empty list); entries `parseEntry` refuses are left out. A body that is not
    // a JSON object is a malformed-response error.
    static core::Result<QList<DiscoveredModel>, AIError> modelList(
        QByteArrayView body, const QStringList &keys, ModelEntryParser parseEntry, ModelOrder order);
    // The key and every extra header value, as the known secrets a decoder masks in what it keeps.
    static QStringList connectionSecrets(const ResolvedConnection &resolved);
};

} // namespace ai
