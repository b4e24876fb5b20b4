#pragma once

// FeaturedCachePayload: the content of "varnel-featured.json", one JSON object with exactly the
// members "fetchedAt" (internet date-time without fractions), "lernits" and "courses" (each record
// in its own form). All three are required; other members are ignored.
// Thread: a plain value.

#include "Lernit.h"
#include "VarnelCourse.h"
#include "core/JsonRead.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>

namespace catalogue {

struct FeaturedCachePayload
{
    QDateTime fetchedAt; // when both lists were last fetched
    QList<Lernit> lernits;
    QList<VarnelCourse> courses;

    static core::json::Read<FeaturedCachePayload> fromJson(const QJsonValue &value);
    static core::json::Read<FeaturedCachePayload> fromBytes(const QByteArray &bytes);
    QJsonObject toJson() const;

    bool operator==(const FeaturedCachePayload &) const = default;
};

} // namespace catalogue
