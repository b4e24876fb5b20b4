/*
 * Keeps the saved-conversation index, the current conversation and the last persistence error in
 * memory and in step with the account's folder. Loading goes through AIFileStore, whose outcome
 * decides whether content is adopted, a row is dropped or an error is shown. State changes pass
 * through three small setters that publish the matching signal. Operations that replace or remove
 * the current conversation for another account, a new one or a deletion first cancel the answer
 * stream, so it is told to stop before its conversation goes away.
 */
#include "AIConversationStore.h"

#include "AIFolderRemoval.h"
#include "ai/foundation/AIFileStore.h"
#include "core/Publish.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace ai {

namespace conversationStoreDetail {

// An array element that is not an object yields a read failure instead of being skipped.
core::Result<QList<AIConversationIndexEntry>, core::DecodeError> decodeIndex(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(auto entries, core::json::requiredArray(object, u"entries"));
    return core::json::readArray<AIConversationIndexEntry>(entries, [](const QJsonValue &value) {
        auto entry = core::json::asObject(value);
        if (!entry)
            return core::json::Read<AIConversationIndexEntry>(entry.failure());
        return AIConversationIndexEntry::fromJson(*entry);
    });
}

} // namespace conversationStoreDetail

// loadIndex needs the directory and the clock, so it runs after the members are set. No receiver
// can be connected yet; callers read the initial state through the getters.
AIConversationStore::AIConversationStore(
    AIClient client, AIConnectionStore *connections, QString directory, Clock now, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_connections(connections), m_directory(std::move(directory)),
      m_now(std::move(now))
{
    loadIndex();
}

QString AIConversationStore::conversationsDirectory() const
{
    return QDir(m_directory).filePath(QStringLiteral("conversations"));
}

QString AIConversationStore::indexPath() const
{
    return QDir(conversationsDirectory()).filePath(QStringLiteral("index.json"));
}

void AIConversationStore::cancelStreamTask() const
{
    if (m_streamTask)
        m_streamTask->cancel();
}

// The old account's state is cleared before loading because loadIndex leaves the index untouched
// when no file exists. The error is cleared first as well, since loading may set a new one.
void AIConversationStore::setDirectory(const QString &directory)
{
    cancelStreamTask();
    m_directory = directory;
    setCurrent(std::nullopt);
    setIndex({});
    setPersistenceError(std::nullopt);
    loadIndex();
}

// Both folders are tried even if the first cannot be removed, so the error lists all that remain.
// The index file lies inside "conversations"; saving an empty index here would create it again.
core::Result<void, QStringList> AIConversationStore::removeAll()
{
    cancelStreamTask();
    setCurrent(std::nullopt);
    setIndex({});
    QStringList left;
    if (!removeAIFolder(conversationsDirectory()))
        left.append(QStringLiteral("conversations"));
    if (!removeAIFolder(QDir(m_directory).filePath(QStringLiteral("jobs"))))
        left.append(QStringLiteral("jobs"));
    if (!left.isEmpty())
        return core::fail(left);
    return {};
}

// Entries without a Lernit id appear in the unfiltered list but match no filter.
QList<AIConversationIndexEntry> AIConversationStore::conversations(const std::optional<qint64> &lernitID) const
{
    if (!lernitID)
        return m_index;
    QList<AIConversationIndexEntry> matching;
    for (const AIConversationIndexEntry &entry : m_index) {
        if (entry.scope.lernitID && *entry.scope.lernitID == *lernitID)
            matching.append(entry);
    }
    return matching;
}

// The id is written without braces and in upper case. deleteConversation builds the jobs folder
// name in the same way; on a case-sensitive file system a different case would miss existing
// files.
QString AIConversationStore::conversationPath(const QUuid &id) const
{
    return QDir(conversationsDirectory())
        .filePath(id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"));
}

// The current conversation changes only when the load succeeds; the other outcomes leave it as it
// was.
void AIConversationStore::openConversation(const QUuid &id)
{
    using Loaded = AIFileLoadResult<AIConversation>;
    const Loaded loaded = AIFileStore::load<AIConversation>(
        conversationPath(id), AIConversation::currentSchemaVersion, &AIConversation::fromJson, m_now);
    switch (loaded.outcome) {
    case Loaded::Case::loaded:
        setCurrent(*loaded.content);
        return;
    // The damaged file has been set aside under another name, so its row is removed on disk too;
    // otherwise it would return with the next index load.
    case Loaded::Case::quarantined:
        dropFromIndex(id);
        saveIndex();
        setPersistenceError(tr("This conversation was damaged and set aside as %1.").arg(loaded.filename));
        return;
    // These rows are dropped in memory without saving. The index file keeps them for now, so a
    // later load can list them again.
    case Loaded::Case::missing:
    case Loaded::Case::unreadable:
    case Loaded::Case::newerSchema:
        dropFromIndex(id);
        return;
    }
}

// The edit is made on a copy and handed to setIndex, so that the change is published; altering
// m_index in place would leave nothing to compare.
void AIConversationStore::dropFromIndex(const QUuid &id)
{
    QList<AIConversationIndexEntry> kept = m_index;
    kept.removeIf([&id](const AIConversationIndexEntry &entry) { return entry.id == id; });
    setIndex(std::move(kept));
}

// Deleting a conversation that is not current leaves the running stream alone.
void AIConversationStore::deleteConversation(const QUuid &id)
{
    if (m_current && m_current->id == id) {
        cancelStreamTask();
        setCurrent(std::nullopt);
    }
    // A conversation that was never saved has no file, and the removal then simply returns false.
    // The row is dropped whatever the removals report.
    QFile::remove(conversationPath(id));
    (void)removeAIFolder(
        QDir(m_directory).filePath(QStringLiteral("jobs/") + id.toString(QUuid::WithoutBraces).toUpper()));
    dropFromIndex(id);
    saveIndex();
}

void AIConversationStore::newConversation(const ConversationScope &scope)
{
    cancelStreamTask();
    AIConversation conversation;
    conversation.id = QUuid::createUuid();
    conversation.title = scope.lernitTitle.value_or(tr("Ask AI"));
    conversation.scope = scope;
    // The clock is read once, so both times of a new conversation are equal.
    conversation.createdAt = m_now();
    conversation.updatedAt = conversation.createdAt;
    setCurrent(std::move(conversation));
}

// A missing file is normal for a new account and sets no error. The index is then empty, because
// both callers start from an empty one.
void AIConversationStore::loadIndex()
{
    const AIFileLoadResult<QList<AIConversationIndexEntry>> loaded = AIFileStore::load<QList<AIConversationIndexEntry>>(
        indexPath(), indexSchemaVersion, &conversationStoreDetail::decodeIndex, m_now);
    using Case = AIFileLoadResult<QList<AIConversationIndexEntry>>::Case;
    switch (loaded.outcome) {
    case Case::loaded:
        setIndex(*loaded.content);
        break;
    case Case::missing:
        break;
    case Case::newerSchema:
        setPersistenceError(tr("Your AI conversations were saved by a newer version of Varnel."));
        break;
    case Case::quarantined:
        setPersistenceError(tr("The list of AI conversations was damaged and set aside as %1.").arg(loaded.filename));
        break;
    case Case::unreadable:
        setPersistenceError(tr("Your AI conversations could not be read: %1").arg(loaded.message));
        break;
    }
}

// Rewrites the whole index. A failed write sets the error but keeps the rows in memory; a
// successful one does not clear an earlier error.
void AIConversationStore::saveIndex()
{
    QJsonArray entries;
    for (const AIConversationIndexEntry &entry : m_index)
        entries.append(entry.toJson());
    const QJsonObject object {
        {QStringLiteral("schemaVersion"), indexSchemaVersion}, {QStringLiteral("entries"), entries}};
    const auto written = AIFileStore::writeFile(indexPath(), object);
    if (!written)
        setPersistenceError(tr("Your AI conversations could not be saved."));
}

void AIConversationStore::setIndex(QList<AIConversationIndexEntry> index)
{
    core::publish(this, &AIConversationStore::indexChanged, m_index, std::move(index));
}

void AIConversationStore::setCurrent(std::optional<AIConversation> conversation)
{
    core::publish(this, &AIConversationStore::currentConversationChanged, m_current, std::move(conversation));
}

void AIConversationStore::setPersistenceError(std::optional<QString> error)
{
    core::publish(this, &AIConversationStore::persistenceErrorChanged, m_persistenceError, std::move(error));
}

} // namespace ai
