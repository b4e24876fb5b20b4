#pragma once

// AIConversation: one saved AI conversation: its messages (oldest first, never reordered), the
// source packs its questions went with (under each pack's own id), the changes of destination and
// the learner's practice attempts (keyed by the practice message's upper-case UUID, "/", the item
// id). Identity is `id`; equality is field by field.
// JSON: the conversation file's one object. `sourcePacks` is an array alternating a pack's UUID
// and the pack; `practiceAttempts` an object. Reading refuses the whole file on any bad member,
// also a message whose `sourcePackID` names no pack, a pack stored under another id, or an attempt
// key that is not an upper-case UUID, "/" and an item id. Writing fails on a number that cannot
// be written (a non-finite cost, a pack that refuses), never writing a null instead.
// Thread: any. Plain value.

#include "AIMessage.h"
#include "DestinationChange.h"
#include "ai/client/ConversationScope.h"
#include "ai/grounding/SourcePack.h"
#include "ai/practice/PracticeAttempt.h"
#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::conversations {

struct AIConversation
{
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QUuid id;
    QString title;
    ConversationScope scope;
    QList<AIMessage> messages;
    QMap<QUuid, grounding::SourcePack> sourcePacks;
    QList<DestinationChange> destinations;
    QMap<QString, practice::PracticeAttempt> practiceAttempts;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The connection of the last message that has one; none when no message went to a connection.
    std::optional<QUuid> lastConnectionID() const;
    // The key of an attempt at `itemID` of the practice set in message `messageID`.
    static QString practiceAttemptKey(const QUuid &messageID, const QString &itemID);

    core::Result<QJsonObject, core::json::EncodeError> toJson() const;
    static core::Result<AIConversation, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIConversation &) const = default;
};

} // namespace ai::conversations
