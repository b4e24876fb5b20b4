// The cache files and the paged replies of the catalogue service on any bytes: the readers must
// return (no crash, no hang), and a cache payload that reads must survive its own writer (written,
// serialized, parsed and read again it compares equal), since the next start reads what we wrote.
// The same bytes as text go through the Retry-After reader.

#include "FuzzInput.h"
#include "RoundTrip.h"
#include "catalogue/CatalogCachePayload.h"
#include "catalogue/FeaturedCachePayload.h"
#include "catalogue/ListPage.h"
#include "catalogue/RetryAfter.h"
#include "core/JsonRead.h"

#include <QTimeZone>

#include <cmath>
#include <cstdlib>

using namespace catalogue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (core::json::Read<CatalogCachePayload> payload = CatalogCachePayload::fromBytes(bytes))
        fuzz::checkRoundTrip(*payload, "CatalogCachePayload", &CatalogCachePayload::fromBytes);
    if (core::json::Read<FeaturedCachePayload> payload = FeaturedCachePayload::fromBytes(bytes))
        fuzz::checkRoundTrip(*payload, "FeaturedCachePayload", &FeaturedCachePayload::fromBytes);
    if (core::json::Read<QJsonValue> value = core::json::parse(bytes)) {
        (void)LernitPage::fromJson(*value);
        (void)CoursePage::fromJson(*value);
    }
    const QDateTime now(QDate(2025, 3, 1), QTime(8, 30), QTimeZone::utc());
    if (const std::optional<double> seconds = parseRetryAfterValue(fuzzText(data, size), now)) {
        if (!std::isfinite(*seconds) || *seconds < 0)
            std::abort();
    }
    return 0;
}
