/*
 * Percent-encodes each name and value before the separators are added, so a literal & or = in the
 * result only ever divides items.
 */
#include "FormEncoding.h"

#include <QUrl>

namespace account {

namespace {

QString encodeComponent(const QString &text)
{
    // toPercentEncoding keeps only the unreserved characters literal.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString encodeQueryItems(const QueryItems &items)
{
    QString query;
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query += u'&';
        // The pair scope, "openid email" becomes scope=openid%20email; a plus sign in a value
        // becomes %2B.
        query += encodeComponent(name) + u'=' + encodeComponent(value);
    }
    return query;
}

QByteArray formURLEncoded(const QMap<QString, QString> &form)
{
    QueryItems items;
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        items.append({it.key(), it.value()});
    return encodeQueryItems(items).toUtf8();
}

} // namespace account
