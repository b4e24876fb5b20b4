#pragma once

// CatalogFetchResult: what LernitAPIClient::fetchCatalog brings back: every Lernit received (in
// page order, each id once, first occurrence kept) and an exact account of what did not arrive.
// Thread: a plain value.

#include "Lernit.h"

#include <QList>

namespace catalogue {

struct CatalogFetchResult
{
    QList<Lernit> lernits;
    qint64 total = 0; // page 1's advertised total
    qint64 loadedPageCount = 0; // pages whose records arrived, page 1 included
    qint64 lastPage = 1; // page 1's last page, at least 1, not capped
    QList<qint64> failedPages; // ascending
    bool isTruncated = false; // the catalogue had more pages (or records) than the client takes
    qint64 droppedRecords = 0; // rows over the record caps, left out as malformed

    // Whether this is the whole catalogue the platform advertised: not truncated, no page failed,
    // every advertised page arrived, and as many Lernits as advertised.
    bool isComplete() const
    {
        return !isTruncated && failedPages.isEmpty() && loadedPageCount == lastPage && lernits.size() == total;
    }
};

} // namespace catalogue
