/*
 * Splits the callback's query into name and value pairs, then looks up each name it needs together
 * with how often it occurs, so a repeated item can be told from a single one. The checks run in a
 * fixed order and the first that fails decides the result; nothing is kept between calls.
 */
#include "AuthorizationCallback.h"

#include <QList>

#include <optional>

namespace account {

namespace {

struct QueryItem
{
    QString name;
    std::optional<QString> value; // absent for an item without "="
};

QList<QueryItem> queryItems(const QUrl &url)
{
    QList<QueryItem> items;
    if (!url.hasQuery())
        return items;
    const QString query = url.query(QUrl::FullyEncoded);
    // Splitting comes before percent-decoding, so "code=a%26b" stays one item with the value
    // "a&b". Only the first "=" separates, so "code=ab==" keeps "ab==".
    for (const QStringView part : QStringView(query).split(u'&')) {
        const qsizetype equals = part.indexOf(u'=');
        QueryItem item;
        if (equals < 0) {
            item.name = QUrl::fromPercentEncoding(part.toUtf8());
        } else {
            item.name = QUrl::fromPercentEncoding(part.left(equals).toUtf8());
            item.value = QUrl::fromPercentEncoding(part.mid(equals + 1).toUtf8());
        }
        items.append(std::move(item));
    }
    return items;
}

struct Lookup
{
    int count = 0;
    std::optional<QString> firstValue;
};

Lookup lookup(const QList<QueryItem> &items, QStringView name)
{
    Lookup found;
    for (const QueryItem &item : items) {
        if (item.name != name)
            continue;
        // For "a=1&a=2" this gives count 2 and value "1". An item without "=" is counted but
        // leaves the value absent, so callers test both.
        if (found.count++ == 0)
            found.firstValue = item.value;
    }
    return found;
}

} // namespace

core::Result<QString, VarnelAuthenticationError> authorizationCodeFromCallback(
    const QUrl &callback, const QString &expectedState)
{
    // Tested before any parsing, so an overlong URL gets this error even when its state is wrong
    // too.
    if (callback.toString(QUrl::FullyEncoded).size() > maximumCallbackLength)
        return core::fail(VarnelAuthenticationError::invalidAuthorizationResponse());
    const QList<QueryItem> items = queryItems(callback);

    const Lookup state = lookup(items, u"state");
    if (state.count != 1 || !state.firstValue || *state.firstValue != expectedState)
        return core::fail(VarnelAuthenticationError::stateMismatch());

    const Lookup error = lookup(items, u"error");
    const Lookup description = lookup(items, u"error_description");
    const Lookup code = lookup(items, u"code");
    if (error.count > 1 || description.count > 1 || code.count > 1)
        return core::fail(VarnelAuthenticationError::invalidAuthorizationResponse());

    // Either text alone makes this an error reply, which wins over a code in the same callback.
    std::optional<QString> message = description.firstValue;
    if (!message)
        message = error.firstValue;
    if (message)
        return core::fail(VarnelAuthenticationError::tokenExchangeFailed(*message));

    if (!code.firstValue || code.firstValue->isEmpty())
        return core::fail(VarnelAuthenticationError::invalidAuthorizationResponse());
    return *code.firstValue;
}

} // namespace account
