#pragma once

// PaginationMetadata: the "meta" block of every paged reply. All four keys are required whole
// numbers; a missing, null or non-integer value fails the page.
// Thread: a plain value.

#include "core/JsonRead.h"

#include <QJsonValue>

namespace catalogue {

struct PaginationMetadata
{
    qint64 currentPage = 0; // "current_page"
    qint64 lastPage = 0; // "last_page"
    qint64 perPage = 0; // "per_page"
    qint64 total = 0; // "total": entries advertised over all pages

    static core::json::Read<PaginationMetadata> fromJson(const QJsonValue &value);

    bool operator==(const PaginationMetadata &) const = default;
};

} // namespace catalogue
