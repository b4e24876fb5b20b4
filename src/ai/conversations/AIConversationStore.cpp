/*
 * Keeps the list of saved conversations and the open one in step with the account's folder:
 * opening, creating, deleting, adding messages and switching folders. Changes to the list go
 * through setIndex and changes of the open conversation through setCurrent, which publish them.
 * Leaving a conversation first ends its running answer, and that can write its file, so code that
 * deletes files or changes the folder closes the conversation beforehand.
 */
#include "AIConversationStore.h"

#include "ai/client/AIFolderRemoval.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/AIJson.h"
#include "core/Publish.h"

#include <QDir>
#include <QFile>

namespace ai::conversations {

namespace {

// Only the two ids count, so a conversation still matches after its Lernit was given another
// title.
bool sameStudy(const ConversationScope &a, const ConversationScope &b)
{
    return a.lernitID == b.lernitID && a.courseID == b.courseID;
}

// Answers left in flight by an earlier run end here; the file keeps its state until the next save.
void endAnswersLeftInFlight(AIConversation &conversation)
{
    for (AIMessage &message : conversation.messages) {
        if (!isInFlight(message.state))
            continue;
        // An answer that had got as far as "Hel" becomes Interrupted and keeps its text, while an
        // empty one becomes Failed. An error already on the message is kept.
        message.state = message.text.isEmpty() ? AIMessageState::Failed : AIMessageState::Interrupted;
        if (!message.error)
            message.error = AIErrorSummary {QStringLiteral("network"),
                AIConversationStore::tr("The connection was interrupted. The provider may already have processed "
                                        "(and charged for) this request."),
                std::nullopt};
    }
}

} // namespace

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

QString AIConversationStore::conversationPath(const QUuid &id) const
{
    return QDir(conversationsDirectory()).filePath(aijson::uuidText(id) + QStringLiteral(".json"));
}

void AIConversationStore::cancelStreamTask() const
{
    if (m_streamTask)
        m_streamTask->cancel();
}

QList<AIConversationIndexEntry> AIConversationStore::conversations(const std::optional<qint64> &lernitID) const
{
    if (!lernitID)
        return m_index;
    QList<AIConversationIndexEntry> matching;
    for (const AIConversationIndexEntry &entry : m_index) {
        if (entry.scope.lernitID == lernitID)
            matching.append(entry);
    }
    return matching;
}

void AIConversationStore::openConversation(const QUuid &id)
{
    using Loaded = AIFileLoadResult<AIConversation>;
    Loaded loaded = AIFileStore::load<AIConversation>(
        conversationPath(id), AIConversation::currentSchemaVersion, &AIConversation::fromJson, m_now);
    switch (loaded.outcome) {
    case Loaded::Case::loaded:
        // Having read the file is what allows a later save to replace it.
        m_ownFiles.insert(id);
        // Done before publishing, so views don't show a waiting answer that has no stream behind
        // it.
        endAnswersLeftInFlight(*loaded.content);
        setCurrent(std::move(loaded.content));
        return;
    case Loaded::Case::quarantined:
        // The damaged file no longer stands under its own name, so the row is also taken out of
        // the index file, unlike in the cases below.
        setPersistenceError(tr("This conversation was damaged and set aside as %1.").arg(loaded.filename));
        dropFromIndex(id);
        saveIndex();
        return;
    case Loaded::Case::newerSchema:
    case Loaded::Case::unreadable:
        // The file is still there: it stays listed in the index file for a later version or read.
        for (const AIConversationIndexEntry &entry : m_index) {
            // The row has to be copied before dropFromIndex takes it out of the list being
            // searched. The check keeps a second attempt from adding it twice.
            if (entry.id == id && !m_unlisted.contains(entry))
                m_unlisted.append(entry);
        }
        dropFromIndex(id);
        return;
    case Loaded::Case::missing:
        dropFromIndex(id);
        return;
    }
}

void AIConversationStore::deleteConversation(const QUuid &id)
{
    Q_EMIT conversationDeleting(id);
    if (m_current && m_current->id == id) {
        cancelStreamTask();
        setCurrent(std::nullopt);
    }
    // The file goes only after the conversation is closed, because closing it in the middle of an
    // answer saves it and would bring the file back.
    QFile::remove(conversationPath(id));
    (void)removeAIFolder(QDir(m_directory).filePath(QStringLiteral("jobs/") + aijson::uuidText(id)));
    m_ownFiles.remove(id);
    // A row left here would be written into the index again by the save below.
    m_unlisted.removeIf([&id](const AIConversationIndexEntry &entry) { return entry.id == id; });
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
    conversation.createdAt = m_now();
    // Copied instead of asking the clock again, so both dates of a new conversation are equal.
    conversation.updatedAt = conversation.createdAt;
    setCurrent(std::move(conversation));
}

void AIConversationStore::openMostRecent(const ConversationScope &scope)
{
    if (m_current && sameStudy(m_current->scope, scope))
        return;
    // The index runs from newest to oldest, so the first match is the most recent one.
    for (const AIConversationIndexEntry &entry : m_index) {
        if (!sameStudy(entry.scope, scope))
            continue;
        // Opening can drop the row and replace the list, so the loop must not go on after this
        // call.
        openConversation(entry.id);
        if (!m_current)
            newConversation(scope);
        return;
    }
    newConversation(scope);
}

void AIConversationStore::setDirectory(const QString &directory)
{
    cancelStreamTask();
    // Work that suspended under the old number finds out through stillOpen that its folder is
    // gone.
    ++m_folderGeneration;
    // Closed before the folder changes, so an answer stopped by the switch is saved where it belongs.
    setCurrent(std::nullopt);
    m_directory = directory;
    setIndex({});
    forgetFiles();
    loadIndex();
}

core::Result<void, QStringList> AIConversationStore::removeAll()
{
    cancelStreamTask();
    ++m_folderGeneration;
    // Closing may still save a stopped answer, so it comes before the folders are deleted.
    setCurrent(std::nullopt);
    setIndex({});
    forgetFiles();
    QStringList left;
    if (!removeAIFolder(conversationsDirectory()))
        left.append(QStringLiteral("conversations"));
    // Tried even when the first folder could not be removed, so the error can name both.
    if (!removeAIFolder(QDir(m_directory).filePath(QStringLiteral("jobs"))))
        left.append(QStringLiteral("jobs"));
    if (!left.isEmpty())
        return core::fail(left);
    return {};
}

void AIConversationStore::appendMessage(const AIMessage &message, const std::optional<grounding::SourcePack> &pack)
{
    if (!m_current)
        return;
    AIConversation conversation = *m_current;
    // A pack with the same id replaces the one stored before.
    if (pack)
        conversation.sourcePacks.insert(pack->id, *pack);
    conversation.messages.append(message);
    conversation.updatedAt = m_now();
    // Published before it is written, so the message stays visible when the save fails.
    setCurrent(conversation);
    saveConversation(conversation);
}

void AIConversationStore::ensureConversation(const ConversationScope &scope)
{
    if (!m_current)
        newConversation(scope);
}

// These notes hold for one folder only. Unlisted rows carried over a switch would end up in the
// next account's index file.
void AIConversationStore::forgetFiles()
{
    m_indexUnread = false;
    m_ownFiles.clear();
    m_unlisted.clear();
    m_dropped.clear();
}

bool AIConversationStore::stillOpen(const QUuid &id, quint64 generation) const
{
    // The id alone is not enough: work begun at generation 3 is refused after a switch away and
    // back, which makes it 5, even if the same conversation is open again.
    return generation == m_folderGeneration && m_current && m_current->id == id;
}

void AIConversationStore::dropFromIndex(const QUuid &id)
{
    m_dropped.insert(id);
    // The row is removed from a copy, so that setIndex can compare the old list with the new one.
    QList<AIConversationIndexEntry> kept = m_index;
    kept.removeIf([&id](const AIConversationIndexEntry &entry) { return entry.id == id; });
    setIndex(std::move(kept));
}

void AIConversationStore::setIndex(QList<AIConversationIndexEntry> index)
{
    core::publish(this, &AIConversationStore::indexChanged, m_index, std::move(index));
}

void AIConversationStore::setCurrent(std::optional<AIConversation> conversation)
{
    // The answer is ended while m_current still holds its conversation. Publishing a changed copy
    // with the same id, as appendMessage does, leaves a running answer alone.
    if (m_current && (!conversation || conversation->id != m_current->id))
        finishLeftAnswer();
    core::publish(this, &AIConversationStore::currentConversationChanged, m_current, std::move(conversation));
}

void AIConversationStore::setPersistenceError(const QString &error)
{
    core::publish(this, &AIConversationStore::persistenceErrorChanged, m_persistenceError, std::optional(error));
}

} // namespace ai::conversations
