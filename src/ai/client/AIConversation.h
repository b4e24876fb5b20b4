#pragma once

// AIConversation: the parts of a saved AI conversation that the services root and the history
// list use (identity, title, scope, times). The messages are the conversation subsystem's.
// Thread: value type, any thread.

#include "ConversationScope.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace ai {

struct AIConversation
{
    static constexpr qint64 currentSchemaVersion = 1;

    QUuid id;
    qint64 schemaVersion = currentSchemaVersion;
    QString title;
    ConversationScope scope;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Reads the keys above (dates as seconds since 1970); the messages are left to their owner.
    static core::Result<AIConversation, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIConversation &) const = default;
};

} // namespace ai
