#pragma once

// AIConversationStore: the saved AI conversations of one account and the conversation open in the
// Ask-AI panel. Files under the account's folder: "conversations/index.json" (the index, newest
// first), "conversations/<UPPER-UUID>.json" per conversation, and the summary jobs of a
// conversation in "jobs/<UPPER-UUID>/", deleted with it. Every file goes through the AI encoder and
// an atomic write; a damaged file is set aside beside itself and named in `persistenceError`.
//
// An index file the store could not read (a newer schema, or a read that failed) is never
// replaced: the store reads it again before each index write and writes only once that read
// succeeds or the file is gone, keeping the entries it read. Conversation files are still saved,
// but only files this store read or made are replaced. Entries whose conversation file is newer
// or unreadable leave the published index but stay listed in the file, so nothing drops out of
// sight for good. `persistenceError` is only ever set, never cleared.
//
// Thread: GUI thread. Ownership: the connection store is borrowed and must outlive the store.
// Signals: indexChanged, currentConversationChanged, inFlightMessageIDChanged,
// persistenceErrorChanged, reasoningPreviewChanged, each only on a real change. While an answer
// streams, each event changes its message in place and emits messageChanged(id) then
// currentConversationChanged without comparing the conversation, so an event costs the same
// however long the answer already is; a view that redraws one message listens to messageChanged.
//
// Answer streams: startStream runs one task per answer on the GUI thread that holds the store
// weakly and applies each event as it arrives. The open conversation is saved on the first event
// and then when more than 2 s (store clock) passed since the last streaming save, and once more
// when the answer ends. Stopping (cancelStreamTask, and anything else that cancels the answer's
// token) ends the answer stoppedByUser, or failed with "Stopped." when no text had arrived. When
// another conversation is opened (or a new one started, or the folder changed) while an answer
// streams, that answer is stopped at once and saved into its own conversation's file.
// Cancels: setDirectory, removeAll, deleteConversation of the open conversation and
// newConversation request cancellation of the running answer stream and do not wait for it.
//
// Sending: submit, retryMessage and continueAnswer keep the store busy from their first check
// until the answer's stream starts or they end, so no second one starts meanwhile. A submission
// suspends while its sources are gathered (a retry while it renders pages); when the folder was
// switched, or the conversation closed, deleted or replaced meanwhile, nothing is saved or sent.
// Otherwise the new messages join the open conversation as it is then, with changes made meanwhile.
// No signal marks that stretch of busyness: the caller is the one awaiting it.

#include "AIConsentNeed.h"
#include "AIConversation.h"
#include "AIConversationIndexEntry.h"
#include "AISubmission.h"
#include "AISubmitOutcome.h"
#include "AITask.h"
#include "ShortAnswerMarking.h"
#include "ai/client/AIClient.h"
#include "ai/client/AIEventStream.h"
#include "ai/client/ConversationScope.h"
#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIError.h"
#include "ai/foundation/AIModelCapabilities.h"
#include "ai/foundation/AIParameters.h"
#include "ai/foundation/AIRequest.h"
#include "ai/foundation/AIResponseFormat.h"
#include "ai/foundation/AIStreamEvent.h"
#include "ai/foundation/AITurn.h"
#include "ai/foundation/NativeCitation.h"
#include "ai/grounding/SourceAttachment.h"
#include "ai/grounding/SourcePack.h"
#include "ai/practice/PracticeAttempt.h"
#include "ai/practice/PracticeSet.h"
#include "core/CancelToken.h"
#include "core/Result.h"
#include "study/viewer/AIStudyContext.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace ai {
class AIConnectionStore;
struct AIConnection;
} // namespace ai

namespace ai::conversations {

class AIConversationStore : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Reads the folder's index at once. Never fails.
    AIConversationStore(AIClient client, AIConnectionStore *connections, QString directory,
        Clock now = &QDateTime::currentDateTimeUtc, QObject *parent = nullptr);

    const QList<AIConversationIndexEntry> &index() const { return m_index; }
    const std::optional<AIConversation> &currentConversation() const { return m_current; }
    const std::optional<QUuid> &inFlightMessageID() const { return m_inFlightMessageID; }
    const std::optional<QString> &persistenceError() const { return m_persistenceError; }
    const QHash<QUuid, QString> &reasoningPreview() const { return m_reasoningPreview; }
    const QString &directory() const { return m_directory; }
    const AIClient &client() const { return m_client; }
    AIConnectionStore *connections() const { return m_connections; }
    // An answer is in flight, or a submission, retry or continuation is on its way to sending one.
    bool isBusy() const { return m_inFlightMessageID.has_value() || m_preparing; }

    // The cancel token of the answer stream that runs now, if one was started.
    const std::optional<core::CancelToken> &streamTask() const { return m_streamTask; }
    void setStreamTask(std::optional<core::CancelToken> task) { m_streamTask = std::move(task); }
    // Requests cancellation of the running answer stream; the task stays recorded.
    void cancelStreamTask() const;

    // In index order; with a Lernit id only the entries whose scope names that Lernit.
    QList<AIConversationIndexEntry> conversations(const std::optional<qint64> &lernitID = std::nullopt) const;
    // Opens a saved conversation, ending answers left in flight (interrupted with text, failed
    // without) in memory only. A damaged file is set aside, its entry dropped and the index
    // written; a missing, newer or unreadable one only leaves the published index.
    void openConversation(const QUuid &id);
    void deleteConversation(const QUuid &id);
    // A new, empty, unsaved conversation: titled with the scope's Lernit title (also an empty
    // one), else "Ask AI".
    void newConversation(const ConversationScope &scope);
    // Keeps the open conversation when it has the scope's Lernit and course; else opens the newest
    // saved one that has them, or a new one.
    void openMostRecent(const ConversationScope &scope);
    // Points the store at another account's folder: nothing open, that folder's index read.
    void setDirectory(const QString &directory);
    // Closes everything and deletes the folder's "conversations" and "jobs" folders; the error
    // names those that are still there. No index is written.
    core::Result<void, QStringList> removeAll();

    // What the learner has to agree to before a question goes to `connection`, from stored facts
    // alone: consent for its endpoint host first (so a connection whose host changed is always
    // asked again), then, for an open conversation last answered through another connection and
    // not moved to this one already, the change of destination. Absent when nothing is missing.
    // Images and the note are decided later, once it is known whether they go along.
    std::optional<AIConsentNeed> consentNeed(const AIConnection &connection) const;
    // The learner agreed to carry the open conversation over to `connection`: records the change
    // from the next message on, appends a notice that says so and saves. The conversation's
    // `updatedAt` stays, as nothing was asked. Nothing without an open conversation.
    void recordDestinationChange(const AIConnection &connection);

    // Summary jobs add finished messages: to the open conversation, saved at once.
    void appendMessage(const AIMessage &message, const std::optional<grounding::SourcePack> &pack = std::nullopt);
    void ensureConversation(const ConversationScope &scope);
    // Adds finished messages (the first with `pack`) to the conversation `id` and saves it: the
    // open one when it is that conversation; else its saved file, or a new conversation with that id
    // and `scope` when it has none. The open conversation stays open. False, and nothing written,
    // when a file of that id exists but cannot be read.
    // The conversation `id`: the open one when it is that, else as its saved file reads; none
    // without a readable file. Opens nothing.
    std::optional<AIConversation> conversation(const QUuid &id) const;
    // Whether the conversation `id` has a file on this device, readable or not (a link counts).
    bool hasConversationFile(const QUuid &id) const;
    bool appendToConversation(const QUuid &id, const ConversationScope &scope, const QList<AIMessage> &messages,
        const std::optional<grounding::SourcePack> &pack);
    // Writes the conversation (not when it has no messages) and moves its entry to the front of
    // the index. A failed write sets the persistence error and changes nothing else.
    void saveConversation(const AIConversation &conversation);

    // Sends one question: checks that it can go, asks for missing consent, opens a conversation
    // for the study's scope when none is open, gathers the sources (the only suspension), adds the
    // question and an empty answer to the open conversation, saves it once and starts the answer.
    // `noteText` is the learner's note when the note is attached. Never throws: refusals are
    // outcomes, failures of the provider end up on the answer.
    QCoro::Task<AISubmitOutcome> submit(AISubmission submission, QPointer<study::AIStudyContext> studyContext,
        std::optional<QString> noteText = std::nullopt);
    // Asks again for the answer `answerID` with its question, connection, model and stored sources
    // (page images rendered again only from the very deck they came from); the new answer takes
    // the old one's place and the conversation's `updatedAt` stays.
    QCoro::Task<AISubmitOutcome> retryMessage(QUuid answerID, QPointer<study::AIStudyContext> studyContext);
    // Asks the connection and tier of the answer `answerID` to carry on where it stopped, as a new
    // short question shown as "Continue".
    QCoro::Task<AISubmitOutcome> continueAnswer(QUuid answerID);

    // Request assembly: pure steps of turning a question into one provider-neutral request.
    //
    // The connection's parameters for one request: tasks that answer with long structured content
    // get at least 4096 output tokens, every task at most the model's own output limit, and the
    // complex tier leaves thinking to the provider's default.
    static AIParameters requestParameters(
        AIParameters parameters, const AITask &task, const AIModelCapabilities &capabilities, AIModelTier tier);
    // The model's context window, 32000 when the capabilities do not know it.
    static qint64 contextWindow(const AIModelCapabilities &capabilities);
    // A quarter of what the window leaves after the output and 2000 tokens of headroom, the window
    // taken as at least 4000 so a small model still keeps some history.
    static qint64 historyBudget(qint64 contextWindow, qint64 outputTokens);
    // The earlier turns worth sending: answered questions and their answers as text. Provider items
    // and reasoning of an answer go back only to the connection and model that produced them.
    static QList<AITurn> historyTurns(
        const AIConversation &conversation, const AIConnection &connection, const QString &model);
    // Drops the oldest question-answer pairs until the rest fits the budget; no history when even
    // the last pair (or a lone turn) does not fit.
    static QList<AITurn> trimHistory(QList<AITurn> turns, qint64 budget);
    // The token estimate of each turn's parts as plain text, summed; replay items and reasoning
    // are not counted.
    static qint64 historyTokens(const QList<AITurn> &turns);
    static qint64 turnTokens(const AITurn &turn);
    // The text of the new user turn: the task's instruction about the pack's scope, the first
    // selected passage quoted with its page, then the trimmed question. Also kept as the question
    // message's prompt text.
    static QString userTurnText(const AITask &task, const grounding::SourcePack &pack,
        const QList<grounding::SourceAttachment> &attachments, const QString &question);
    // The new user turn: the context builder's parts in their order, then the text.
    static AITurn userTurn(QList<AIContentPart> builderParts, QString text);
    // The JSON Schemas practice sets and flashcards are asked for with, as sent (one line).
    static QString practiceSchema();
    static QString flashcardSchema();
    // Practice sets and flashcards by schema, or as plain JSON from a Chat Completions endpoint
    // that declares no structured output of any kind; every other task as text.
    static AIResponseFormat responseFormat(
        const AITask &task, const AIConnection &connection, const AIModelCapabilities &capabilities);
    // Whether sources go as documents the provider cites itself: Anthropic Messages with native
    // citations, except for the JSON tasks whose citations sit inside their items.
    static bool wantsNativeCitations(
        const AITask &task, const AIConnection &connection, const AIModelCapabilities &capabilities);
    // The request: trimmed history, then the user turn.
    static AIRequest assembleRequest(const QString &model, const QString &system, QList<AITurn> history,
        AITurn userTurn, const AIParameters &parameters, const AIResponseFormat &responseFormat,
        bool wantsNativeCitations);
    // The markers an answer's provider document indexes map back to: the pack's chunk markers in
    // chunk order when sources went as documents, else none.
    static QStringList nativeMarkers(const grounding::SourcePack &pack, bool wantsNativeCitations);

    // Practice attempts and the marking of typed answers.
    //
    // Keeps `attempt` under the message's upper-case UUID, "/" and the item id in the conversation
    // that holds the message: the open one, else the saved one whose file has it (a marking may
    // end after the learner opened another conversation); nothing when no conversation holds it.
    // Saves that conversation; its `updatedAt` stays, so its entry moves to the front with its date.
    void recordPracticeAttempt(const practice::PracticeAttempt &attempt, const QUuid &messageID, const QString &itemID);
    // The attempt stored in the open conversation; the empty attempt when none is.
    practice::PracticeAttempt practiceAttempt(const QUuid &messageID, const QString &itemID) const;
    // Asks the connection and model that wrote the practice message to mark `answer` against the
    // item's reference answer, and gathers the reply's text. Sends nothing unless the connection's
    // consent covers its present host. Adds no message, saves nothing and leaves the in-flight
    // answer and its stream task alone, so it may run while an answer streams; several may run at
    // once. The task holds no reference to the store once it has started the request.
    QCoro::Task<ShortAnswerMarking> markShortAnswer(
        const QUuid &messageID, const practice::PracticeSet::Item &item, const QString &answer);
    // The marking request: the message's model (else the connection's default), the system text
    // without sources, the marking instruction as the only turn, at most 512 output tokens, text.
    static AIRequest markingRequest(const AIMessage &message, const AIConnection &connection,
        const practice::PracticeSet::Item &item, const QString &answer);

    // Answer streaming. Starts reading the answer to `request` into message `messageID` of the
    // open conversation (already there, in flight) and marks the store busy until it ends.
    // `expectsFlashcards`: the answer is parsed as a flashcard deck instead of a practice set when
    // its kind asks for one. Never while another answer is in flight.
    void startStream(AIRequest request, AIConnection connection, QUuid messageID, bool expectsFlashcards);
    // The markers of the source documents that went with the request of `messageID`, in
    // document order: what the provider's own document indexes map back to when it ends.
    void setNativeMarkers(const QUuid &messageID, QStringList markers);
    // One event of the answer `messageID`; nothing when that answer is not the one in flight.
    void applyStreamEvent(const AIStreamEvent &event, const QUuid &messageID, const AIConnection &connection);
    // Changes message `messageID` of the open conversation in place, stamps `updatedAt` and
    // publishes it; nothing when no open conversation holds the message.
    void updateMessage(const QUuid &messageID, const std::function<void(AIMessage &)> &change);
    // Ends the answer `messageID` once its stream is over: final state, reasoning echo, parsed
    // practice or flashcards, checked and native citations, grounding, usage; then saves.
    void endStream(
        const QUuid &messageID, const std::optional<AIError> &error, const AIRequest &request, bool expectsFlashcards);
    // The whole reasoning gathered so far for a streaming answer (memory only).
    QString reasoningText(const QUuid &messageID) const { return m_reasoningText.value(messageID); }
    // How many reasoning characters the preview keeps, and the longest kept reasoning echo.
    static constexpr qsizetype reasoningPreviewLength = 600;
    static constexpr qsizetype reasoningEchoLength = 40000;
    // The last `count` user-perceived characters of `text`, found from its end: the cost depends
    // on `count`, not on the length of the text.
    static QString graphemeSuffix(const QString &text, qsizetype count);
    // The first `count` user-perceived characters, walking no further than needed.
    static QString graphemeHead(const QString &text, qsizetype count);
    // The state, error and kind of a finished answer; pure, in the order the answer ends.
    static void applyFinishReason(AIMessage &message, const AIFinishReason &reason);

    QString conversationsDirectory() const;
    QString indexPath() const;
    QString conversationPath(const QUuid &id) const;

Q_SIGNALS:
    void indexChanged();
    // Sent by deleteConversation before any file goes, so work writing into the conversation's
    // folders (a summary job) can stop first.
    void conversationDeleting(const QUuid &id);
    void currentConversationChanged();
    void inFlightMessageIDChanged();
    void persistenceErrorChanged();
    void reasoningPreviewChanged();
    // One message of the open conversation changed in place (an answer streaming or ending).
    void messageChanged(const QUuid &messageID);

private:
    enum class IndexRead { Read, Missing, SetAside, NotRead };

    void loadIndex();
    IndexRead readIndex(QList<AIConversationIndexEntry> &entries);
    void saveIndex();
    bool mayReplaceIndex();
    bool mayReplaceConversationFile(const QUuid &id) const;
    void setIndex(QList<AIConversationIndexEntry> index);
    void dropFromIndex(const QUuid &id);
    void setCurrent(std::optional<AIConversation> conversation);
    void setPersistenceError(const QString &error);
    void forgetFiles();
    // A saved conversation other than the open one whose file holds the message; read without
    // setting anything aside.
    std::optional<AIConversation> savedConversationHolding(const QUuid &messageID);
    void setInFlight(std::optional<QUuid> messageID);
    void flushWhileStreaming();
    void finishLeftAnswer();
    AIMessage *openMessage(const QUuid &messageID);
    void dropStreamState(const QUuid &messageID);
    static QCoro::Task<void> readStream(QPointer<AIConversationStore> store, AIEventStream stream,
        core::CancelToken stop, QUuid messageID, AIConnection connection, AIRequest request, bool expectsFlashcards);
    // Whether the conversation `id` of folder generation `generation` is still the open one.
    bool stillOpen(const QUuid &id, quint64 generation) const;
    friend class SendingTurn;

    AIClient m_client;
    AIConnectionStore *m_connections;
    QString m_directory;
    Clock m_now;
    QList<AIConversationIndexEntry> m_index;
    std::optional<AIConversation> m_current;
    std::optional<QUuid> m_inFlightMessageID;
    std::optional<QString> m_persistenceError;
    QHash<QUuid, QString> m_reasoningPreview;
    std::optional<core::CancelToken> m_streamTask;
    // Stream state of the answers in flight, by message: never saved.
    QHash<QUuid, QString> m_reasoningText;
    QHash<QUuid, QList<NativeCitation>> m_nativeCitations;
    QHash<QUuid, QStringList> m_nativeMarkers;
    std::optional<QDateTime> m_lastFlush; // none: the distant past
    // What the answer in flight was asked with, to end it at once when its conversation is left.
    std::optional<AIRequest> m_streamRequest;
    bool m_streamExpectsFlashcards = false;
    // Whether the index file on disk was left unread (newer or unreadable): then it is not replaced.
    bool m_indexUnread = false;
    // Conversation files this store read or wrote in the current folder.
    QSet<QUuid> m_ownFiles;
    // Entries whose file is there but newer or unreadable: unpublished, still written to the index.
    QList<AIConversationIndexEntry> m_unlisted;
    // Conversations taken off the index in this folder: an index file read late does not bring
    // them back.
    QSet<QUuid> m_dropped;
    // A submission, retry or continuation is between its first check and its stream's start.
    bool m_preparing = false;
    // Counts folder switches and removals, so work that suspended can tell it outlived its folder.
    quint64 m_folderGeneration = 0;
};

} // namespace ai::conversations
