// The store's file work: reading and writing the index and writing conversation files.

#include "AIConversationIndexFile.h"
#include "AIConversationStore.h"
#include "ai/foundation/AIFileStore.h"

#include <QFileInfo>

#include <algorithm>

namespace ai::conversations {

namespace {

// Latest first; equal times keep their order in the file. One entry per conversation.
QList<AIConversationIndexEntry> orderedByUpdate(QList<AIConversationIndexEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
        [](const AIConversationIndexEntry &a, const AIConversationIndexEntry &b) { return a.updatedAt > b.updatedAt; });
    QSet<QUuid> seen;
    entries.removeIf([&seen](const AIConversationIndexEntry &entry) {
        if (seen.contains(entry.id))
            return true;
        seen.insert(entry.id);
        return false;
    });
    return entries;
}

} // namespace

AIConversationStore::IndexRead AIConversationStore::readIndex(QList<AIConversationIndexEntry> &entries)
{
    using Loaded = AIFileLoadResult<AIConversationIndexFile>;
    const Loaded loaded = AIFileStore::load<AIConversationIndexFile>(
        indexPath(), AIConversationIndexFile::currentSchemaVersion, &AIConversationIndexFile::fromJson, m_now);
    switch (loaded.outcome) {
    case Loaded::Case::loaded:
        entries = orderedByUpdate(loaded.content->conversations);
        return IndexRead::Read;
    case Loaded::Case::missing:
        return IndexRead::Missing;
    case Loaded::Case::newerSchema:
        setPersistenceError(tr("Conversations were saved by a newer app version (schema %1).").arg(loaded.found));
        return IndexRead::NotRead;
    case Loaded::Case::quarantined:
        setPersistenceError(tr("The conversation list was damaged and set aside as %1.").arg(loaded.filename));
        return IndexRead::SetAside;
    case Loaded::Case::unreadable:
        setPersistenceError(loaded.message);
        return IndexRead::NotRead;
    }
    return IndexRead::NotRead;
}

void AIConversationStore::loadIndex()
{
    QList<AIConversationIndexEntry> entries;
    switch (readIndex(entries)) {
    case IndexRead::Read:
        setIndex(std::move(entries));
        m_indexUnread = false;
        return;
    case IndexRead::Missing:
        setIndex({});
        m_indexUnread = false;
        return;
    case IndexRead::SetAside:
        m_indexUnread = false;
        return;
    case IndexRead::NotRead:
        m_indexUnread = true;
        return;
    }
}

// An index file that was not read holds entries this store does not know: it is read again, and
// replaced only once that read succeeds (its entries joining those in memory) or it is gone.
bool AIConversationStore::mayReplaceIndex()
{
    if (!m_indexUnread)
        return true;
    QList<AIConversationIndexEntry> entries;
    switch (readIndex(entries)) {
    case IndexRead::NotRead:
        return false;
    case IndexRead::Read: {
        QList<AIConversationIndexEntry> merged = m_index;
        for (const AIConversationIndexEntry &entry : std::as_const(entries)) {
            const bool known = std::any_of(merged.cbegin(), merged.cend(),
                [&entry](const AIConversationIndexEntry &own) { return own.id == entry.id; });
            if (!known && !m_dropped.contains(entry.id))
                merged.append(entry);
        }
        setIndex(std::move(merged));
        break;
    }
    case IndexRead::Missing:
    case IndexRead::SetAside:
        break;
    }
    m_indexUnread = false;
    return true;
}

void AIConversationStore::saveIndex()
{
    if (!mayReplaceIndex())
        return;
    AIConversationIndexFile file;
    file.conversations = m_index;
    for (const AIConversationIndexEntry &entry : std::as_const(m_unlisted)) {
        const bool listed = std::any_of(file.conversations.cbegin(), file.conversations.cend(),
            [&entry](const AIConversationIndexEntry &own) { return own.id == entry.id; });
        if (!listed)
            file.conversations.append(entry);
    }
    // An index that cannot be written stays as it was; the next save tries again.
    (void)AIFileStore::writeFile(indexPath(), file.toJson());
}

// A conversation file that is there but was neither read nor written by this store may be one a
// newer version wrote or one this store could not read: it is not replaced.
bool AIConversationStore::mayReplaceConversationFile(const QUuid &id) const
{
    if (m_ownFiles.contains(id))
        return true;
    const QFileInfo info(conversationPath(id));
    return !info.exists() && !info.isSymLink();
}

void AIConversationStore::saveConversation(const AIConversation &conversation)
{
    if (conversation.messages.isEmpty())
        return;
    if (!mayReplaceConversationFile(conversation.id)) {
        setPersistenceError(tr("This conversation was not saved: its file on this device could not be read."));
        return;
    }
    auto json = conversation.toJson();
    if (!json) {
        setPersistenceError(json.error().description);
        return;
    }
    auto written = AIFileStore::writeFile(conversationPath(conversation.id), *json);
    if (!written) {
        setPersistenceError(written.error().reason);
        return;
    }
    m_ownFiles.insert(conversation.id);
    m_dropped.remove(conversation.id);
    m_unlisted.removeIf([&conversation](const AIConversationIndexEntry &entry) { return entry.id == conversation.id; });
    QList<AIConversationIndexEntry> index = m_index;
    index.removeIf([&conversation](const AIConversationIndexEntry &entry) { return entry.id == conversation.id; });
    index.prepend(AIConversationIndexEntry::of(conversation));
    setIndex(std::move(index));
    saveIndex();
}

} // namespace ai::conversations
