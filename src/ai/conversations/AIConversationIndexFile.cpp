/*
 * Turns the list of index rows into the index file's JSON object and back, leaving each row's own
 * format to the entry type.
 */
#include "AIConversationIndexFile.h"

#include "ConversationJson.h"

#include <QJsonArray>

namespace ai::conversations {

QJsonObject AIConversationIndexFile::toJson() const
{
    QJsonArray entries;
    for (const AIConversationIndexEntry &entry : conversations)
        entries.append(entry.toJson());
    return QJsonObject {{QStringLiteral("schemaVersion"), schemaVersion}, {QStringLiteral("conversations"), entries}};
}

core::Result<AIConversationIndexFile, core::DecodeError> AIConversationIndexFile::fromJson(const QJsonObject &object)
{
    AIConversationIndexFile file;
    // The number is only read here and not compared with the current version.
    file.schemaVersion = CORE_TRY_VALUE(core::json::requiredInteger(object, u"schemaVersion"));
    // The older name counts only when the current one is absent. With both present `conversations`
    // wins, and with neither the read asks for `conversations`.
    const bool older = !object.contains(QStringLiteral("conversations")) && object.contains(QStringLiteral("entries"));
    const QString key = older ? QStringLiteral("entries") : QStringLiteral("conversations");
    file.conversations = CORE_TRY_VALUE(
        json::requiredRecords<AIConversationIndexEntry>(object, key, &AIConversationIndexEntry::fromJson));
    return file;
}

} // namespace ai::conversations
