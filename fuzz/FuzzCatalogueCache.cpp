// The cache files and the paged replies of the catalogue service on any bytes: the readers must
// return (no crash, no hang), and a cache payload that reads must survive its own writer (written,
// serialized, parsed and read again it compares equal), since the next start reads what we wrote.
// The same bytes as text go through the Retry-After reader.

#include "FuzzInput.h"
#include "catalogue/CatalogCachePayload.h"
#include "catalogue/FeaturedCachePayload.h"
#include "catalogue/ListPage.h"
#include "catalogue/RetryAfter.h"
#include "core/JsonRead.h"
#include "core/JsonWrite.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace catalogue;

namespace {

[[noreturn]] void violated(const char *what, const QJsonObject &written)
{
    std::fprintf(stderr, "round trip failed: %s\nwritten: %s\n", what,
        QJsonDocument(written).toJson(QJsonDocument::Compact).constData());
    std::abort();
}

template <class Payload> void checkRoundTrip(const Payload &payload, const char *what)
{
    const QJsonObject written = payload.toJson();
    core::Result<QByteArray, core::json::EncodeError> bytes = core::json::serialize(written);
    if (!bytes)
        violated(what, written);
    core::json::Read<Payload> again = Payload::fromBytes(*bytes);
    if (!again || !(*again == payload))
        violated(what, written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (core::json::Read<CatalogCachePayload> payload = CatalogCachePayload::fromBytes(bytes))
        checkRoundTrip(*payload, "CatalogCachePayload");
    if (core::json::Read<FeaturedCachePayload> payload = FeaturedCachePayload::fromBytes(bytes))
        checkRoundTrip(*payload, "FeaturedCachePayload");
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
