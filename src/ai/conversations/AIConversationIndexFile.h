#pragma once

// AIConversationIndexFile: the content of the conversation index file, its entries in the order
// the store keeps. JSON: `schemaVersion` and `conversations`, both required. Files written before
// the list was named `conversations` hold it as `entries`; those are read too, so no list is lost,
// and the next write uses the new name.
// Thread: any. Plain value.

#include "AIConversationIndexEntry.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QList>

namespace ai::conversations {

struct AIConversationIndexFile
{
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QList<AIConversationIndexEntry> conversations;

    QJsonObject toJson() const;
    static core::Result<AIConversationIndexFile, core::DecodeError> fromJson(const QJsonObject &object);
};

} // namespace ai::conversations
