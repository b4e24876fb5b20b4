// The road of one question: the checks in their order, the consents, the sources, the two new
// messages, the one save and the start of the answer.

#include "AIConversationStore.h"
#include "SendingTurn.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIContentPart.h"
#include "ai/grounding/ContextBuilder.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/grounding/TokenEstimate.h"
#include "core/Graphemes.h"

#include <algorithm>

namespace ai::conversations {

namespace {

// Room for the rest of the prompt text, which is built only after the source budget is set. A
// typed question estimated at 40 tokens is counted as 240.
constexpr qint64 questionReserveTokens = 200;
constexpr qsizetype titleGraphemes = 60;

QString busyText()
{
    return AIConversationStore::tr("Wait for the current answer, or stop it first.");
}

QString noConnectionText()
{
    return AIConversationStore::tr("Choose an AI connection first.");
}

// The learner left the conversation (or the account) while the sources were gathered: what was
// gathered belongs to a conversation that is no longer there to take it.
QString overtakenText()
{
    return AIConversationStore::tr("The conversation was closed before the question could be sent. Nothing was sent.");
}

// The pack of the latest question that has one, when the conversation still holds it.
std::optional<grounding::SourcePack> previousPackOf(const AIConversation &conversation)
{
    // Newest message first; a question without a pack ID is passed over and the search goes on to
    // older ones.
    for (auto it = conversation.messages.crbegin(); it != conversation.messages.crend(); ++it) {
        if (it->role != AIRole::user || !it->sourcePackID)
            continue;
        const auto pack = conversation.sourcePacks.constFind(*it->sourcePackID);
        // A missing pack ends the search: if an older question has pack A and a newer one pack B,
        // and B is gone, the result is none, not A.
        if (pack == conversation.sourcePacks.constEnd())
            return std::nullopt;
        return *pack;
    }
    return std::nullopt;
}

// The kind is fixed from the task before any of the answer has arrived; tasks not listed, such as
// translate, count as chat.
MessageKind answerKindOf(const AITask &task)
{
    switch (task.kind()) {
    case AITask::Case::practice:
        return MessageKind::practiceSet();
    case AITask::Case::flashcards:
        return MessageKind::flashcards();
    case AITask::Case::summariseSlide:
    case AITask::Case::summariseRange:
        return MessageKind::summary();
    default:
        return MessageKind::chat();
    }
}

// What the question bubble shows: the panel's wording, else the typed question, else the task's
// instruction about the subject (a quick action without a typed question).
QString shownQuestion(const AISubmission &submission, const grounding::SourcePack &pack)
{
    if (submission.displayText)
        return *submission.displayText;
    const QString trimmed = submission.question.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    const QString subject = pack.chunks.isEmpty() ? AIConversationStore::tr("the question") : pack.scopeDescription;
    return submission.task.userPrompt(subject);
}

// The first question names the conversation, unless the learner (or an earlier question) already
// gave it another title than the one it started with.
void renameOnFirstQuestion(AIConversation &conversation, const QString &questionText)
{
    const bool startingTitle = conversation.title.isEmpty()
        || (conversation.scope.lernitTitle && conversation.title == *conversation.scope.lernitTitle);
    // Counts the question just added as well, so the caller appends it first. Called before the
    // append, the count would be 0 and the title would stay as it was.
    const auto questions = std::count_if(conversation.messages.cbegin(), conversation.messages.cend(),
        [](const AIMessage &message) { return message.role == AIRole::user; });
    if (startingTitle && questions == 1)
        conversation.title = core::graphemePrefix(questionText, titleGraphemes);
}

} // namespace

// Splits at its single co_await. The part before it works on a snapshot of the conversation; the
// part after it checks again what may have changed, then adds both messages, saves once and starts
// the stream. The arguments are taken by value because they must outlive the suspension, when the
// caller's own objects may be gone.
QCoro::Task<AISubmitOutcome> AIConversationStore::submit(
    AISubmission submission, QPointer<study::AIStudyContext> studyContext, std::optional<QString> noteText)
{
    if (isBusy())
        co_return AISubmitOutcome::rejected(busyText());
    // A local of the coroutine, so it lasts until whichever return below is taken. After the build
    // it tells whether the store still exists.
    const SendingTurn turn(this);

    std::optional<AIConnection> connection
        = m_connections ? m_connections->connection(submission.connectionID) : std::nullopt;
    if (!connection)
        co_return AISubmitOutcome::rejected(noConnectionText());
    if (const std::optional<AIConsentNeed> need = consentNeed(*connection))
        co_return AISubmitOutcome::needsConsent(*need);

    // Comes after the connection and consent checks, so a refusal by those opens no conversation.
    // A conversation that is already open is kept, whatever the study context is.
    if (!m_current && studyContext)
        newConversation(grounding::scope(*studyContext));
    if (!m_current)
        co_return AISubmitOutcome::rejected(tr("No conversation is open."));
    const AIConversation asked = *m_current;
    const quint64 generation = m_folderGeneration;

    const QString model = connection->model(submission.tier);
    if (model.isEmpty())
        co_return AISubmitOutcome::rejected(tr("This connection has no model ID. Add one in AI Connections."));
    const AIModelCapabilities capabilities
        = AIModelCapabilities::resolve(*connection, model, m_connections->catalogue().preset(connection->presetID));
    const AIParameters parameters
        = requestParameters(connection->parameters, submission.task, capabilities, submission.tier);

    std::optional<grounding::SourcePack> previousPack = previousPackOf(asked);
    // Follow-ups count too: after a question with a page attached, a second one without
    // attachments still gets the SOURCE rules, because the earlier pack has chunks. Worked out
    // here since the pack is moved into the build request below.
    const bool sourcesAttached = !submission.attachments.isEmpty() || (previousPack && !previousPack->chunks.isEmpty());
    const QString system = AITask::systemPrompt(sourcesAttached, submission.replyLanguage);
    const qint64 window = contextWindow(capabilities);
    // Trimmed before the build, so that historyTokens below counts only the turns that will be
    // sent.
    QList<AITurn> history
        = trimHistory(historyTurns(asked, *connection, model), historyBudget(window, parameters.maxOutputTokens));
    // One decision used three times, for the form of the source parts, the request and the
    // markers, so that the three agree.
    const bool sourceDocuments = wantsNativeCitations(submission.task, *connection, capabilities);

    grounding::ContextBuilder::Request sources;
    sources.attachments = submission.attachments;
    sources.question = submission.question;
    sources.studyContext = studyContext;
    sources.capabilities = capabilities;
    sources.contextWindow = window;
    sources.maxOutputTokens = parameters.maxOutputTokens;
    sources.systemTokens = grounding::estimateTokens(system);
    sources.questionTokens = grounding::estimateTokens(submission.question) + questionReserveTokens;
    sources.historyTokens = historyTokens(history);
    sources.noteText = std::move(noteText);
    sources.previousPack = std::move(previousPack);
    sources.sourceParts = sourceDocuments ? grounding::ContextBuilder::SourceParts::SourceDocuments
                                          : grounding::ContextBuilder::SourceParts::TextBlocks;
    sources.pageForm = submission.sendPagesAsPDF ? grounding::ContextBuilder::PageForm::PdfWhereAccepted
                                                 : grounding::ContextBuilder::PageForm::Text;
    // The only suspension. While it waits, the learner can switch conversations or edit
    // connections, so the earlier checks no longer hold afterwards.
    grounding::ContextBuilder::Built built = co_await grounding::ContextBuilder::build(std::move(sources));

    // storeLives comes first: stillOpen belongs to the store and must not be called once the store
    // is gone.
    if (!turn.storeLives() || !stillOpen(asked.id, generation))
        co_return AISubmitOutcome::rejected(overtakenText());
    // The learner may have edited or removed the connection meanwhile: its consent as it is now.
    connection = m_connections->connection(submission.connectionID);
    if (!connection)
        co_return AISubmitOutcome::rejected(noConnectionText());
    if (const std::optional<AIConsentNeed> need = consentNeed(*connection))
        co_return AISubmitOutcome::needsConsent(*need);
    // Known only now, since it depends on what the build gathered. Neither message has been added
    // yet, so submitting again after consenting does not leave the question there twice.
    if (built.needsImageConsent && !connection->consent.imagesAcceptedAt)
        co_return AISubmitOutcome::needsConsent(AIConsentNeed::images(connection->id));
    if (built.needsNoteConsent && !connection->consent.noteAttachmentAcceptedAt)
        co_return AISubmitOutcome::needsConsent(AIConsentNeed::note(connection->id));

    // One text for two uses: it goes to the model and is kept in the question's promptText, while
    // the bubble shows the result of shownQuestion.
    const QString promptText = userTurnText(submission.task, built.pack, submission.attachments, submission.question);
    const bool hasChunks = !built.pack.chunks.isEmpty();

    AIMessage question;
    question.id = QUuid::createUuid();
    question.role = AIRole::user;
    question.text = shownQuestion(submission, built.pack);
    question.state = AIMessageState::Complete;
    question.kind = MessageKind::chat();
    question.sourcePackID = built.pack.id;
    question.grounding = grounding::GroundingBadge::GeneralKnowledge;
    if (hasChunks)
        question.attachmentLabels = {built.pack.scopeDescription};
    question.task = submission.task.identifier();
    question.promptText = promptText;
    question.createdAt = m_now();

    AIMessage answer;
    answer.id = QUuid::createUuid();
    answer.role = AIRole::assistant;
    answer.state = AIMessageState::Sending;
    answer.kind = answerKindOf(submission.task);
    answer.sourcePackID = built.pack.id;
    answer.connectionID = connection->id;
    answer.connectionName = connection->name;
    answer.endpointHost = connection->host();
    answer.requestedModel = model;
    answer.grounding
        = hasChunks ? grounding::GroundingBadge::AttachedNoCitations : grounding::GroundingBadge::GeneralKnowledge;
    answer.adaptationNotes = built.pack.notices;
    answer.promptVersion = 1;
    answer.task = submission.task.identifier();
    answer.createdAt = m_now();

    // The conversation as it is now, so whatever changed in it during the build stays.
    AIConversation conversation = *m_current;
    // Stored under the ID that both new messages carry, so the conversation is saved together with
    // the pack they refer to.
    conversation.sourcePacks.insert(built.pack.id, built.pack);
    conversation.messages.append(question);
    conversation.messages.append(answer);
    renameOnFirstQuestion(conversation, question.text);
    conversation.updatedAt = m_now();
    // Both messages are in place and saved before the stream starts, because the stream is told of
    // the answer by its ID alone.
    setCurrent(conversation);
    saveConversation(conversation);

    // The history was taken before the question was appended, so the question is in the request
    // once, as its own user turn.
    const AIRequest request
        = assembleRequest(model, system, std::move(history), userTurn(std::move(built.parts), promptText), parameters,
            responseFormat(submission.task, *connection, capabilities), sourceDocuments);
    setNativeMarkers(answer.id, nativeMarkers(built.pack, sourceDocuments));
    startStream(request, *connection, answer.id, submission.task.kind() == AITask::Case::flashcards);
    co_return AISubmitOutcome::sent(answer.id);
}

} // namespace ai::conversations
