#pragma once

// AIConsentRecord: what the learner accepted for a connection. All four fields optional; an
// empty object accepts nothing. Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct AIConsentRecord
{
    std::optional<QString> host;
    std::optional<QDateTime> acceptedAt;
    std::optional<QDateTime> imagesAcceptedAt;
    std::optional<QDateTime> noteAttachmentAcceptedAt;

    // Whether destination consent was given for exactly this host (no case folding, no trimming).
    bool covers(const QString &host) const;

    QJsonObject toJson() const;
    static core::Result<AIConsentRecord, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIConsentRecord &) const = default;
};

} // namespace ai
