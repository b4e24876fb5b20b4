#pragma once

// AIConversationIndexEntry: one row of the conversation index, made from a conversation each time
// it is saved, so the history list shows conversations without loading them. Identity is `id`.
// JSON: every member required; the scope in the conversation file's form.
// Thread: any. Plain value.

#include "ai/client/ConversationScope.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace ai::conversations {

struct AIConversation;

struct AIConversationIndexEntry
{
    QUuid id;
    QString title;
    ConversationScope scope;
    QDateTime updatedAt;
    qint64 messageCount = 0;

    static AIConversationIndexEntry of(const AIConversation &conversation);

    QJsonObject toJson() const;
    static core::Result<AIConversationIndexEntry, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIConversationIndexEntry &) const = default;
};

} // namespace ai::conversations
