#pragma once

// The identity of a resume position: the course it was opened in (or none), the Lernit and the
// component. A value with equality and hashing over all three fields.

#include "core/JsonRead.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace learning {

struct LearningPositionKey
{
    std::optional<qint64> courseID;
    qint64 lernitID = 0;
    qint64 componentID = 0;

    // "7/120/3051", or "-/120/3051" without a course; orders positions in the file.
    QString storageKey() const;

    // {"componentID":…, "courseID":… (left out when none), "lernitID":…}
    QJsonObject toJson() const;
    static core::json::Read<LearningPositionKey> fromJson(const QJsonValue &value);

    bool operator==(const LearningPositionKey &) const = default;
};

size_t qHash(const LearningPositionKey &key, size_t seed = 0) noexcept;

} // namespace learning
