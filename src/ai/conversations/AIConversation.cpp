/*
 * Converts a conversation to its JSON object and back, and derives the keys and connection lookups
 * other code needs from it. Reading stops at the first bad member and returns an error whose path
 * leads to it, so a caller gets a whole conversation or none. The local read helpers decode one
 * member each and then check rules that span values, such as a message's pack being present.
 * Source packs are therefore read before messages. Writing can fail too, on a message or a pack,
 * and then yields no object.
 */
#include "AIConversation.h"

#include "ConversationJson.h"
#include "ai/foundation/AIJson.h"

#include <QJsonArray>

namespace ai::conversations {

namespace {

using core::DecodeError;
template <class T> using Read = core::Result<T, DecodeError>;

// These names serve the reader, the writer and the error paths alike, so changing one changes the
// file format in both directions.
const QString kSourcePacks = QStringLiteral("sourcePacks");
const QString kPracticeAttempts = QStringLiteral("practiceAttempts");

// Decodes the flat array of alternating ids and packs. Should an id occur twice, the later pack
// replaces the earlier one.
Read<QMap<QUuid, grounding::SourcePack>> readSourcePacks(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(auto array, core::json::requiredArray(object, kSourcePacks));
    // An even count makes the access to i + 1 below valid: with 4 elements, i is 0 and then 2, and
    // the packs are read at 1 and 3.
    if (array.size() % 2 != 0)
        return core::fail(DecodeError::dataCorrupted(kSourcePacks, QStringLiteral("an odd number of elements")));
    QMap<QUuid, grounding::SourcePack> packs;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        // The UUID reader takes an object and a member name, so the bare element is wrapped in
        // one. Only the description of its error is kept, because the "key" member does not exist
        // in the file; the path is rebuilt from the element's index.
        const QJsonObject pair {{QStringLiteral("key"), array.at(i)}};
        auto key = aijson::requiredUuid(pair, QStringLiteral("key"));
        if (!key)
            return core::fail(
                DecodeError::dataCorrupted(QString(), key.error().description).within(i).within(kSourcePacks));
        auto packJson = core::json::asObject(array.at(i + 1));
        if (!packJson)
            return core::fail(packJson.error().within(i + 1).within(kSourcePacks));
        auto pack = grounding::SourcePack::fromJson(*packJson);
        if (!pack)
            return core::fail(pack.error().within(i + 1).within(kSourcePacks));
        // Messages find a pack by its own id, so a pack under another key could never be found.
        if (pack->id != *key)
            return core::fail(DecodeError::dataCorrupted(QString(), QStringLiteral("a pack stored under another id"))
                                  .within(i + 1)
                                  .within(kSourcePacks));
        packs.insert(*key, std::move(pack).value());
    }
    return packs;
}

// Returns an empty array both for no packs and on failure, so the caller must test `failed` before
// using the result. Stops at the first pack that cannot be written.
QJsonArray sourcePacksJson(
    const QMap<QUuid, grounding::SourcePack> &packs, std::optional<core::json::EncodeError> &failed)
{
    QJsonArray array;
    for (auto it = packs.begin(); it != packs.end(); ++it) {
        auto pack = it.value().toJson();
        if (!pack) {
            failed = pack.error();
            return {};
        }
        array.append(aijson::uuidText(it.key()));
        array.append(*pack);
    }
    return array;
}

// The message id as upper-case UUID text, "/", and a non-empty item id.
bool isAttemptKey(const QString &key)
{
    // UUID text without braces is 32 hex digits and 4 hyphens, so the first slash must be at index
    // 36; a missing slash gives -1 and is refused too. Later slashes belong to the item id. A key
    // of exactly 37 characters has no item id.
    const qsizetype slash = key.indexOf(u'/');
    if (slash != 36 || key.size() == slash + 1)
        return false;
    const QString uuid = key.left(slash);
    const QUuid id = QUuid::fromString(uuid);
    // Parsing also accepts lower-case digits, so the UUID is written out again and compared: only
    // the exact spelling that practiceAttemptKey produces passes, and lookups by that key can
    // succeed.
    return !id.isNull() && aijson::uuidText(id) == uuid;
}

Read<QMap<QString, practice::PracticeAttempt>> readAttempts(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(auto attempts,
        aijson::requiredRecordMap<practice::PracticeAttempt>(
            object, kPracticeAttempts, &practice::PracticeAttempt::fromJson));
    // Only the form of the key is checked here, not whether the conversation has a message with
    // that id.
    for (auto it = attempts.cbegin(); it != attempts.cend(); ++it) {
        if (!isAttemptKey(it.key()))
            return core::fail(DecodeError::dataCorrupted(
                it.key(), QStringLiteral("not an upper-case message UUID, \"/\" and an item id"))
                                  .within(kPracticeAttempts));
    }
    return attempts;
}

// `packs` must already hold the conversation's decoded packs. A message without a pack id passes,
// and a pack that no message names is accepted.
Read<QList<AIMessage>> readMessages(const QJsonObject &object, const QMap<QUuid, grounding::SourcePack> &packs)
{
    CORE_TRY_ASSIGN(
        auto messages, json::requiredRecords<AIMessage>(object, QStringLiteral("messages"), &AIMessage::fromJson));
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const std::optional<QUuid> &packID = messages.at(i).sourcePackID;
        if (packID && !packs.contains(*packID))
            return core::fail(DecodeError::dataCorrupted(QStringLiteral("sourcePackID"),
                QStringLiteral("names the source pack ") + aijson::uuidText(*packID)
                    + QStringLiteral(", which the conversation does not hold"))
                                  .within(i)
                                  .within(QStringLiteral("messages")));
    }
    return messages;
}

} // namespace

std::optional<QUuid> AIConversation::lastConnectionID() const
{
    // Messages are stored oldest first, so the walk runs backwards and skips those without a
    // connection.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->connectionID)
            return it->connectionID;
    }
    return std::nullopt;
}

// Must stay in step with isAttemptKey, which checks these keys on reading. Item "q1" gives 36 + 1
// + 2 = 39 characters. The message id must not be null nor the item id empty, or the saved file is
// refused when read back.
QString AIConversation::practiceAttemptKey(const QUuid &messageID, const QString &itemID)
{
    return aijson::uuidText(messageID) + u'/' + itemID;
}

core::Result<QJsonObject, core::json::EncodeError> AIConversation::toJson() const
{
    QJsonArray messageArray;
    for (const AIMessage &message : messages) {
        CORE_TRY_ASSIGN(auto messageJson, message.toJson());
        messageArray.append(messageJson);
    }
    std::optional<core::json::EncodeError> failed;
    const QJsonArray packs = sourcePacksJson(sourcePacks, failed);
    if (failed)
        return core::fail(*failed);
    QJsonArray destinationArray;
    for (const DestinationChange &change : destinations)
        destinationArray.append(change.toJson());
    // The schema version is written as the conversation holds it, so one that was read keeps its
    // number.
    return QJsonObject {
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("id"), aijson::uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("scope"), scope.toJson()},
        {QStringLiteral("messages"), messageArray},
        {kSourcePacks, packs},
        {QStringLiteral("destinations"), destinationArray},
        {kPracticeAttempts, aijson::recordMapJson(practiceAttempts)},
        {QStringLiteral("createdAt"), aijson::dateValue(createdAt)},
        {QStringLiteral("updatedAt"), aijson::dateValue(updatedAt)},
    };
}

core::Result<AIConversation, core::DecodeError> AIConversation::fromJson(const QJsonObject &object)
{
    AIConversation conversation;
    // The number is taken as it stands; it is not compared with currentSchemaVersion here.
    conversation.schemaVersion = CORE_TRY_VALUE(core::json::requiredInteger(object, u"schemaVersion"));
    conversation.id = CORE_TRY_VALUE(aijson::requiredUuid(object, QStringLiteral("id")));
    conversation.title = CORE_TRY_VALUE(core::json::requiredString(object, u"title"));
    conversation.scope = CORE_TRY_VALUE(ConversationScope::fromJsonIn(object));
    conversation.sourcePacks = CORE_TRY_VALUE(readSourcePacks(object));
    // Needs the packs assigned just above: read the other way round, each message that names a
    // pack would be refused.
    conversation.messages = CORE_TRY_VALUE(readMessages(object, conversation.sourcePacks));
    conversation.destinations = CORE_TRY_VALUE(
        json::requiredRecords<DestinationChange>(object, QStringLiteral("destinations"), &DestinationChange::fromJson));
    conversation.practiceAttempts = CORE_TRY_VALUE(readAttempts(object));
    conversation.createdAt = CORE_TRY_VALUE(aijson::requiredDate(object, QStringLiteral("createdAt")));
    conversation.updatedAt = CORE_TRY_VALUE(aijson::requiredDate(object, QStringLiteral("updatedAt")));
    return conversation;
}

} // namespace ai::conversations
