#pragma once

// CatalogCachePayload: the content of the catalogue cache file "varnel-lernits.json", one JSON
// object: "catalogFetchedAt" (internet date-time without fractions; an older file's "savedAt" is
// read in its place, never written), "isComplete" (absent or null: false), "total" (absent or
// null: the number of records) and "lernits" (required; each in the record's own form).
// Thread: a plain value.

#include "Lernit.h"
#include "core/JsonRead.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>

namespace catalogue {

struct CatalogCachePayload
{
    QDateTime catalogFetchedAt; // UTC, whole seconds once written
    bool isComplete = false; // the list was the whole catalogue the platform advertised
    qint64 total = 0; // the entries the platform advertised at that fetch
    QList<Lernit> lernits;

    static core::json::Read<CatalogCachePayload> fromJson(const QJsonValue &value);
    static core::json::Read<CatalogCachePayload> fromBytes(const QByteArray &bytes);
    QJsonObject toJson() const;

    bool operator==(const CatalogCachePayload &) const = default;
};

} // namespace catalogue
