#pragma once

// AIConversationIndexEntry: one row of the saved-conversation index ("conversations/index.json"
// in the account's AI folder). Strict JSON; dates as seconds since 1970.
// Thread: value type, any thread.

#include "ConversationScope.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace ai {

struct AIConversationIndexEntry
{
    QUuid id;
    QString title;
    QDateTime updatedAt;
    qint64 messageCount = 0;
    ConversationScope scope;

    QJsonObject toJson() const;
    static core::Result<AIConversationIndexEntry, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIConversationIndexEntry &) const = default;
};

} // namespace ai
