#pragma once

// AIConversationStore: the current account's saved AI conversations, as far as the AI services
// root and the conversation history list need them: the published index (newest first), the
// current conversation, the running answer stream, switching to another account's folder and
// removing everything. Files: "conversations/index.json" (schema 1) in the account's AI folder,
// one "<UUID>.json" per conversation beside it, and a "jobs/<UUID>" folder per conversation.
//
// Thread: GUI thread. Ownership: the connection store is borrowed and must outlive the store.
// Signals: indexChanged, currentConversationChanged, persistenceErrorChanged, each only on a real
// change. Cancels: setDirectory, removeAll, deleteConversation of the current conversation and
// newConversation cancel the running answer stream (the stream task stays recorded).

#include "AIClient.h"
#include "AIConversation.h"
#include "AIConversationIndexEntry.h"
#include "core/CancelToken.h"
#include "core/Result.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace ai {

class AIConnectionStore;

class AIConversationStore : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 indexSchemaVersion = 1;

    // Reads the folder's index at once: a missing file gives an empty index, a newer or damaged
    // one sets the persistence error. Never fails.
    AIConversationStore(AIClient client, AIConnectionStore *connections, QString directory,
        Clock now = &QDateTime::currentDateTimeUtc, QObject *parent = nullptr);

    const QList<AIConversationIndexEntry> &index() const { return m_index; }
    const std::optional<AIConversation> &currentConversation() const { return m_current; }
    const std::optional<QString> &persistenceError() const { return m_persistenceError; }
    const QString &directory() const { return m_directory; }
    const AIClient &client() const { return m_client; }

    // The cancel token of the answer stream that runs now, if one was started.
    const std::optional<core::CancelToken> &streamTask() const { return m_streamTask; }
    void setStreamTask(std::optional<core::CancelToken> task) { m_streamTask = std::move(task); }
    // Requests cancellation of the running answer stream; the task stays recorded.
    void cancelStreamTask() const;

    void setDirectory(const QString &directory);
    // Clears the store and deletes the folder's "conversations" and "jobs" folders; the error names
    // those that are still there.
    core::Result<void, QStringList> removeAll();
    // In index order; with a Lernit id only the entries whose scope names that Lernit.
    QList<AIConversationIndexEntry> conversations(const std::optional<qint64> &lernitID = std::nullopt) const;
    // Makes the saved conversation current. A missing, unreadable or newer file drops the id from
    // the index; a damaged one is also set aside, the index saved and the persistence error set.
    void openConversation(const QUuid &id);
    void deleteConversation(const QUuid &id);
    // A new, empty current conversation (not saved): its title is the scope's Lernit title, or
    // "Ask AI".
    void newConversation(const ConversationScope &scope);

    QString conversationsDirectory() const;
    QString indexPath() const;
    QString conversationPath(const QUuid &id) const;

Q_SIGNALS:
    void indexChanged();
    void currentConversationChanged();
    void persistenceErrorChanged();

private:
    void loadIndex();
    void saveIndex();
    void setIndex(QList<AIConversationIndexEntry> index);
    void dropFromIndex(const QUuid &id);
    void setCurrent(std::optional<AIConversation> conversation);
    void setPersistenceError(std::optional<QString> error);

    AIClient m_client;
    AIConnectionStore *m_connections;
    QString m_directory;
    Clock m_now;
    QList<AIConversationIndexEntry> m_index;
    std::optional<AIConversation> m_current;
    std::optional<QString> m_persistenceError;
    std::optional<core::CancelToken> m_streamTask;
};

} // namespace ai
