#pragma once

// AIHttpHead: the status and header fields of a provider's answer, the names lowercased (when two
// names differ only in case, the later field wins). Body bytes travel beside it.
// Thread: value type, any thread.

#include "core/HttpTypes.h"

#include <QByteArray>
#include <QMap>

namespace ai {

struct AIHttpHead
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers;

    static AIHttpHead from(const core::HttpResponse &response);
    // The value under the lowercased `name`; empty when absent.
    QByteArray header(const QByteArray &lowercasedName) const { return headers.value(lowercasedName); }
};

// A whole body fetched by AITransport::data.
struct AIHttpResponse
{
    AIHttpHead head;
    QByteArray body;
};

} // namespace ai
