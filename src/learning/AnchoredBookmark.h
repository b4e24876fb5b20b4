#pragma once

// One bookmark at an exact place of a Lernit. A value; equality compares every field. Removing a
// bookmark only marks it deleted, so the record stays in the file.

#include "LearningAnchor.h"
#include "core/JsonRead.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace learning {

struct AnchoredBookmark
{
    QUuid clientID;
    std::optional<qint64> courseID;
    qint64 lernitID = 0;
    LearningAnchor anchor;
    QString note;
    QString lernitTitle;
    std::optional<QString> componentTitle;
    std::optional<QString> contentVersion;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 revision = 0;
    std::optional<QDateTime> deletedAt;

    bool isLive() const { return !deletedAt.has_value(); }
    // Marks the bookmark deleted at `now`; a bookmark already deleted stays as it is.
    void markDeleted(const QDateTime &now);

    QJsonObject toJson() const;
    static core::json::Read<AnchoredBookmark> fromJson(const QJsonValue &value);

    bool operator==(const AnchoredBookmark &) const = default;
};

} // namespace learning
