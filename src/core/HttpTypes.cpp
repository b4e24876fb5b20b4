/*
 * Looks up response headers by scanning the list in order, ignoring ASCII case in names.
 */
#include "HttpTypes.h"

#include <QByteArrayAlgorithms>

namespace core {

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

} // namespace

QByteArray HttpResponse::header(QByteArrayView name) const
{
    // When a name repeats, the first value wins.
    for (const HttpHeader &h : headers) {
        if (sameName(h.first, name))
            return h.second;
    }
    return {};
}

// Tells a header with an empty value from an absent one; header() returns empty for both.
bool HttpResponse::hasHeader(QByteArrayView name) const
{
    for (const HttpHeader &h : headers) {
        if (sameName(h.first, name))
            return true;
    }
    return false;
}

} // namespace core
