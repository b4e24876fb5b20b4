#pragma once

// LinkedLernit: one chapter of a course, naming the Lernit that forms it.
// Thread: a plain value.

#include "core/JsonRead.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

namespace catalogue {

struct LinkedLernit
{
    qint64 id = 0; // the chapter's Lernit
    std::optional<qint64> chapterID;
    QString title; // as sent, may hold HTML
    std::optional<qint64> position;
    std::optional<qint64> durationMinutes;
    std::optional<qint64> componentCount;
    std::optional<QUrl> webURL; // always http(s) with a host

    // "id" is required; the other numbers and the title are strict; "web_url" is tolerant.
    static core::json::Read<LinkedLernit> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool operator==(const LinkedLernit &) const = default;
};

size_t qHash(const LinkedLernit &chapter, size_t seed = 0);

} // namespace catalogue
