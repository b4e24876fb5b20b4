/*
 * Holds the field rules that catalogue records share: strict readers that return an error,
 * tolerant address readers that skip what does not parse, and helpers for names, search text and
 * memory estimates. The address readers first check the shape of the JSON value and then pass each
 * text through parseWebURL, so an unusable address costs only itself and not the record.
 */
#include "RecordFields.h"

#include "CatalogueTexts.h"
#include "WebUrl.h"
#include "core/PlatformHost.h"
#include "core/SearchFold.h"
#include "core/UrlReference.h"

namespace catalogue::fields {

// A missing text becomes an empty string. The targets are written one by one, so on an error the
// earlier ones may already be changed and the caller should discard them.
core::json::Read<void> readTexts(const QJsonObject &object, QString &title, QString &summary, QString &description)
{
    for (auto [key, target] :
        {std::pair {u"title", &title}, std::pair {u"summary", &summary}, std::pair {u"description", &description}}) {
        CORE_TRY_ASSIGN(std::optional<QString> text, core::json::optionalString(object, key));
        *target = text.value_or(QString());
    }
    return {};
}

core::json::Read<std::optional<QUrl>> optionalUrl(const QJsonObject &object, QStringView key)
{
    CORE_TRY_ASSIGN(std::optional<QString> text, core::json::optionalString(object, key));
    // Absent is a valid result, while a text that does not parse fails the read; firstWebAddress
    // treats both as nothing found.
    if (!text)
        return std::optional<QUrl> {};
    std::optional<QUrl> url = core::parseUrlReference(*text);
    if (!url)
        return core::fail(core::DecodeError::dataCorrupted(key.toString(), QStringLiteral("Invalid URL string.")));
    return url;
}

std::optional<QUrl> firstWebAddress(const QJsonObject &object, std::initializer_list<QStringView> keys)
{
    // The order of the keys is their priority, and a value that is not a string or does not parse
    // passes the turn to the next key.
    for (const QStringView key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            continue;
        if (std::optional<QUrl> url = parseWebURL(value.toString()))
            return url;
    }
    return std::nullopt;
}

namespace {

bool allStrings(const QJsonArray &array)
{
    for (const QJsonValue &element : array) {
        if (!element.isString())
            return false;
    }
    return true;
}

// One member that is not a string, even one unrelated to the address, disqualifies the whole
// array.
bool allObjectsOfStrings(const QJsonArray &array)
{
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return false;
        const QJsonObject object = element.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!it.value().isString())
                return false;
        }
    }
    return true;
}

QList<QUrl> webAddressesOfStrings(const QJsonArray &array)
{
    QList<QUrl> urls;
    for (const QJsonValue &element : array) {
        if (std::optional<QUrl> url = parseWebURL(element.toString()))
            urls.push_back(*url);
    }
    return urls;
}

QList<QUrl> webAddressesOfObjects(const QJsonArray &array)
{
    QList<QUrl> urls;
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        // Only the first member present counts: a bad "url" is not rescued by a good "link".
        for (const QStringView key : {QStringView(u"url"), QStringView(u"link"), QStringView(u"href")}) {
            if (!object.contains(key))
                continue;
            if (std::optional<QUrl> url = parseWebURL(object.value(key).toString()))
                urls.push_back(*url);
            break;
        }
    }
    return urls;
}

QList<QUrl> singleAddress(const QJsonValue &value)
{
    if (value.isString()) {
        if (std::optional<QUrl> url = parseWebURL(value.toString()))
            return {*url};
    }
    return {};
}

} // namespace

// Tries the list as strings, then as objects, then as one plain string, and only then the single
// key. An array of one accepted shape is final even when no address in it parses.
QList<QUrl> lernitAddressList(const QJsonObject &object, QStringView listKey, QStringView singleKey)
{
    const QJsonValue list = object.value(listKey);
    if (list.isArray()) {
        const QJsonArray array = list.toArray();
        // An empty array passes this test too, so it yields an empty list and singleKey is not
        // consulted.
        if (allStrings(array))
            return webAddressesOfStrings(array);
        if (allObjectsOfStrings(array))
            return webAddressesOfObjects(array);
    }
    if (QList<QUrl> one = singleAddress(list); !one.isEmpty())
        return one;
    if (!singleKey.isEmpty())
        return singleAddress(object.value(singleKey));
    return {};
}

// Unlike lernitAddressList, an array of objects is not read here; it falls through to "quiz_url",
// because firstWebAddress skips a "quiz_urls" that is not a string.
QList<QUrl> courseQuizAddresses(const QJsonObject &object)
{
    const QJsonValue list = object.value(u"quiz_urls");
    if (list.isArray() && allStrings(list.toArray()))
        return webAddressesOfStrings(list.toArray());
    if (std::optional<QUrl> url = firstWebAddress(object, {u"quiz_urls", u"quiz_url"}))
        return {*url};
    return {};
}

QJsonArray addressArray(const QList<QUrl> &urls)
{
    QJsonArray array;
    for (const QUrl &url : urls)
        array.append(core::urlText(url));
    return array;
}

bool hasName(const std::optional<QString> &name)
{
    return name && !name->trimmed().isEmpty();
}

// Uses the same trimming as hasName, so the fallback appears exactly when hasName is false.
QString nameOrFallback(const std::optional<QString> &name)
{
    const QString trimmed = name ? name->trimmed() : QString();
    return trimmed.isEmpty() ? texts::varnelInstructor() : trimmed;
}

QString searchText(
    const QString &displayTitle, const std::optional<QString> &instructorName, const QString &displaySummary)
{
    // A missing name leaves an empty middle line. The line breaks keep the end of one text from
    // running into the start of the next before folding.
    const QString instructor = instructorName ? instructorName->trimmed() : QString();
    return core::foldForSearch(
        QString(displayTitle + QLatin1Char('\n') + instructor + QLatin1Char('\n') + displaySummary));
}

std::optional<QUrl> platformCourseAddress(qint64 id, QStringView suffix)
{
    const QString text = QStringLiteral("https://") + core::platformWebHost() + QStringLiteral("/course/")
        + QString::number(id) + suffix;
    return core::parseUrlReference(text);
}

qint64 textBytes(const QString &text)
{
    // Counts two bytes per UTF-16 unit, so 10 units give 20 bytes; spare capacity is not included.
    // Widening before the multiplication keeps it in 64 bits.
    return qint64(text.size()) * qint64(sizeof(QChar));
}

qint64 textBytes(const std::optional<QString> &text)
{
    return text ? textBytes(*text) : 0;
}

// Twice the encoded length at two bytes per unit gives the factor 4, plus a flat 64 per address:
// 50 encoded bytes count as 264.
qint64 addressBytes(const std::optional<QUrl> &url)
{
    // QUrl keeps its parts as separate strings in UTF-16, about twice its encoded length.
    return url ? 4 * qint64(url->toEncoded().size()) + 64 : 0;
}

qint64 addressBytes(const QList<QUrl> &urls)
{
    qint64 bytes = 0;
    for (const QUrl &url : urls)
        bytes += addressBytes(std::optional<QUrl>(url));
    return bytes;
}

} // namespace catalogue::fields
