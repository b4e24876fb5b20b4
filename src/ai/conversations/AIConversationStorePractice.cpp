// The learner's practice attempts and the marking of typed short answers.

#include "AIConversationStore.h"
#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/AIJson.h"
#include "core/AtomicFile.h"
#include "core/JsonBounded.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace ai::conversations {

namespace {

// Upper limit for a marking reply, whatever the connection allows for ordinary answers.
constexpr qint64 markingOutputTokens = 512;

bool holds(const AIConversation &conversation, const QUuid &messageID)
{
    return std::any_of(conversation.messages.cbegin(), conversation.messages.cend(),
        [&messageID](const AIMessage &message) { return message.id == messageID; });
}

// The pointer leads into the conversation's own message list, so it holds only while that
// conversation lives and is not changed.
const AIMessage *messageIn(const AIConversation &conversation, const QUuid &messageID)
{
    for (const AIMessage &message : conversation.messages) {
        if (message.id == messageID)
            return &message;
    }
    return nullptr;
}

// A conversation file read as it is, or none: a damaged or newer file is not this search's to
// set aside (opening it does that, with the learner told).
std::optional<AIConversation> readConversationFile(const QString &path, const QByteArray &needle)
{
    auto bytes = core::readWholeFile(path, AIFileStore::maximumFileSize);
    // Looking for the needle in the raw bytes spares parsing files that cannot match. Callers that
    // want the file whatever it holds pass an empty needle.
    if (!bytes || !bytes->contains(needle))
        return std::nullopt;
    auto value = core::json::parseBounded(*bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    const QJsonObject object = value->toObject();
    const std::optional<qint64> version = core::json::wholeNumber(object.value(u"schemaVersion"));
    // A file without a whole-number version is refused like a newer one.
    if (!version || *version > AIConversation::currentSchemaVersion)
        return std::nullopt;
    auto conversation = AIConversation::fromJson(object);
    if (!conversation)
        return std::nullopt;
    return std::move(conversation).value();
}

// Reads the events to the end, keeping only the text; the store is not touched after the start.
QCoro::Task<ShortAnswerMarking> gatherMarking(AIEventStream stream)
{
    QString reply;
    for (;;) {
        auto next = co_await stream.next();
        // An error discards the text received so far: half a marking is not shown as a result.
        if (!next)
            co_return ShortAnswerMarking::failed(std::move(next).error());
        const std::optional<AIStreamEvent> &event = *next;
        // An empty event is the regular end of the stream.
        if (!event)
            break;
        if (const auto *delta = std::get_if<AIStreamEvent::TextDelta>(&event->value))
            reply += delta->text;
    }
    co_return ShortAnswerMarking::reply(reply.trimmed());
}

// Wraps a result known at once as a task, so markShortAnswer can return the same type with or
// without a request.
QCoro::Task<ShortAnswerMarking> settledMarking(ShortAnswerMarking marking)
{
    co_return ShortAnswerMarking(marking);
}

} // namespace

// Searches the saved conversations in index order for the one with this message. The open
// conversation is skipped, because callers look there first and its copy in memory is the one that
// counts.
std::optional<AIConversation> AIConversationStore::savedConversationHolding(const QUuid &messageID)
{
    const QByteArray needle = aijson::uuidText(messageID).toUtf8();
    for (const AIConversationIndexEntry &entry : std::as_const(m_index)) {
        if (m_current && entry.id == m_current->id)
            continue;
        std::optional<AIConversation> conversation = readConversationFile(conversationPath(entry.id), needle);
        // The needle may occur elsewhere in a file, so the parsed messages are checked. The ID
        // must also match the index entry, or a later save would go to another conversation's
        // file.
        if (conversation && conversation->id == entry.id && holds(*conversation, messageID)) {
            // The file has been read successfully, so saveConversation may replace it from now on.
            m_ownFiles.insert(entry.id);
            return conversation;
        }
    }
    return std::nullopt;
}

// Stores the attempt with the conversation that holds the message, open or not. A new attempt at
// the same item replaces the earlier one, and a message found nowhere leaves everything unchanged.
void AIConversationStore::recordPracticeAttempt(
    const practice::PracticeAttempt &attempt, const QUuid &messageID, const QString &itemID)
{
    const QString key = AIConversation::practiceAttemptKey(messageID, itemID);
    if (m_current && holds(*m_current, messageID)) {
        AIConversation conversation = *m_current;
        conversation.practiceAttempts.insert(key, attempt);
        setCurrent(conversation);
        saveConversation(conversation);
        return;
    }
    std::optional<AIConversation> saved = savedConversationHolding(messageID);
    if (!saved)
        return;
    // Only the file and the index change here; the open conversation stays the current one.
    saved->practiceAttempts.insert(key, attempt);
    saveConversation(*saved);
}

// Looks only in the open conversation and gives a default attempt when nothing was recorded.
practice::PracticeAttempt AIConversationStore::practiceAttempt(const QUuid &messageID, const QString &itemID) const
{
    if (!m_current)
        return {};
    return m_current->practiceAttempts.value(AIConversation::practiceAttemptKey(messageID, itemID));
}

AIRequest AIConversationStore::markingRequest(const AIMessage &message, const AIConnection &connection,
    const practice::PracticeSet::Item &item, const QString &answer)
{
    AIRequest request;
    // Marking goes to the model that was asked for the set, with the connection's default as the
    // fallback.
    request.model = message.requestedModel.value_or(connection.defaultModel);
    request.system = AITask::systemPrompt(false, std::nullopt);
    const AITask task = AITask::markShortAnswer(item.question, item.referenceAnswer.value_or(QString()), answer);
    request.turns.append(AITurn {AIRole::user, {AIContentPart::text(task.userPrompt(QString()))}, {}, std::nullopt});
    request.parameters = connection.parameters;
    // Lowers the limit but does not raise it: 2000 becomes 512, while 300 stays 300.
    request.parameters.maxOutputTokens = std::min(request.parameters.maxOutputTokens, markingOutputTokens);
    request.responseFormat = AIResponseFormat::text();
    request.wantsNativeCitations = false;
    return request;
}

// Not a coroutine itself: the reference arguments are used up before it returns, and the task it
// hands back owns the stream it reads. Each check that fails ends in a settled notSent result,
// before a request is built.
QCoro::Task<ShortAnswerMarking> AIConversationStore::markShortAnswer(
    const QUuid &messageID, const practice::PracticeSet::Item &item, const QString &answer)
{
    using Reason = ShortAnswerMarking::NotSentReason;
    // Declared out here because message may point into it until the request is built.
    std::optional<AIConversation> saved;
    const AIMessage *message = nullptr;
    if (m_current)
        message = messageIn(*m_current, messageID);
    if (!message) {
        saved = savedConversationHolding(messageID);
        // Tells apart a message missing while a conversation is open from there being no open
        // conversation at all.
        if (!saved)
            return settledMarking(ShortAnswerMarking::notSent(m_current ? Reason::noMessage : Reason::noConversation));
        message = messageIn(*saved, messageID);
    }
    const std::optional<AIConnection> connection = m_connections->connection(message->connectionID);
    if (!connection)
        return settledMarking(ShortAnswerMarking::notSent(Reason::noConnection));
    // The learner agreed to send to a host, not to whatever the connection points at now.
    if (!connection->consent.covers(connection->host()))
        return settledMarking(ShortAnswerMarking::notSent(Reason::noConsent));
    AIRequest request = markingRequest(*message, *connection, item, answer);
    return gatherMarking(m_client.stream(std::move(request), *connection, m_connections->accountKey()));
}

// Kept beside the file search above: these read a conversation that is not open.
std::optional<AIConversation> AIConversationStore::conversation(const QUuid &id) const
{
    // The copy in memory is preferred, as it may be ahead of the file.
    if (m_current && m_current->id == id)
        return m_current;
    // Reading here does not add the file to m_ownFiles, so it gives no leave to replace it later.
    // A file whose content carries another ID is treated as not found.
    std::optional<AIConversation> saved = readConversationFile(conversationPath(id), QByteArray());
    if (!saved || saved->id != id)
        return std::nullopt;
    return saved;
}

bool AIConversationStore::hasConversationFile(const QUuid &id) const
{
    const QFileInfo info(conversationPath(id));
    // A link whose target is gone does not count as existing, so links are asked about separately,
    // as in mayReplaceConversationFile.
    return info.exists() || info.isSymLink();
}

// Adds messages to the open conversation, to a saved one or to a new one created under this ID.
// False means an existing file could not be used and nothing was changed. True means the messages
// were added and a save was tried; a save that fails is reported through setPersistenceError.
bool AIConversationStore::appendToConversation(const QUuid &id, const ConversationScope &scope,
    const QList<AIMessage> &messages, const std::optional<grounding::SourcePack> &pack)
{
    std::optional<AIConversation> conversation;
    const bool open = m_current && m_current->id == id;
    if (open) {
        conversation = *m_current;
    } else {
        const QString path = conversationPath(id);
        conversation = readConversationFile(path, QByteArray());
        // A file that is there but cannot be read must not be mistaken for a new conversation, or
        // its content would be replaced by just these messages.
        if (!conversation && QFileInfo(path).exists())
            return false;
        if (conversation) {
            if (conversation->id != id)
                return false;
            // Without this, saveConversation would refuse to replace a file that the store did not
            // write itself.
            m_ownFiles.insert(id);
        } else {
            conversation = AIConversation {};
            conversation->id = id;
            conversation->title = scope.lernitTitle.value_or(tr("Ask AI"));
            conversation->scope = scope;
            conversation->createdAt = m_now();
        }
    }
    // Goes in together with the messages that refer to it; a pack with the same ID is replaced.
    if (pack)
        conversation->sourcePacks.insert(pack->id, *pack);
    conversation->messages.append(messages);
    conversation->updatedAt = m_now();
    // The open conversation is updated in memory too, or its next save would write the file
    // without these messages.
    if (open)
        setCurrent(*conversation);
    saveConversation(*conversation);
    return true;
}

} // namespace ai::conversations
