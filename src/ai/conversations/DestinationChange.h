#pragma once

// DestinationChange: from the message at `fromMessageIndex` on, the conversation went to another
// AI connection. JSON: every member required.
// Thread: any. Plain value.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace ai::conversations {

struct DestinationChange
{
    qint64 fromMessageIndex = 0;
    QUuid connectionID;
    QString connectionName;
    QString host;
    bool carriesHistory = true;

    QJsonObject toJson() const;
    static core::Result<DestinationChange, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const DestinationChange &) const = default;
};

} // namespace ai::conversations
