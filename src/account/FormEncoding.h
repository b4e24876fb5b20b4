#pragma once

// Encodings of the OAuth requests. QUrlQuery leaves "+" (and other sub-delimiters) as they are, and
// a form decoder reads a bare "+" as a blank, so every name and value is percent-encoded here:
// only the RFC 3986 unreserved characters (A-Z a-z 0-9 - . _ ~) stay literal.
// Thread: pure functions.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace account {

using QueryItems = QList<QPair<QString, QString>>;

// "name=value" pairs joined with "&", in the given order, names and values percent-encoded.
QString encodeQueryItems(const QueryItems &items);

// The request body of a form: names in ascending order (QMap keeps them sorted), UTF-8.
// An empty form gives an empty body.
QByteArray formURLEncoded(const QMap<QString, QString> &form);

} // namespace account
