// Asking again for an answer: the same question, connection, model and stored sources; the new
// answer takes the old one's place.

#include "AIConversationStore.h"
#include "SendingTurn.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIContentPart.h"
#include "ai/grounding/ContextBuilder.h"
#include "ai/grounding/StudyGrounding.h"

#include <algorithm>
#include <memory>

namespace ai::conversations {

namespace {

// History budget in tokens when the model's context window is unknown.
constexpr qint64 retryHistoryWindowless = 8000;
constexpr qint64 retryLongOutputFloor = 4096;

QString cannotRetryText()
{
    return AIConversationStore::tr("This answer can't be retried.");
}

// The answer to retry and what it needs, when it can be retried at all.
struct RetryTarget
{
    // Position of the answer in the conversation. retryTarget makes sure that index - 1 exists and
    // is a user message.
    qsizetype index = 0;
    AIConnection connection;
    std::optional<grounding::SourcePack> pack;
};

// Looks the answer up by id and yields nothing unless it is an assistant message, its connection
// still exists and a user message stands right before it. Connection and pack are copied into the
// result, so it does not point into the conversation.
std::optional<RetryTarget> retryTarget(
    const std::optional<AIConversation> &open, const QUuid &answerID, const AIConnectionStore *connections)
{
    if (!open)
        return std::nullopt;
    const QList<AIMessage> &messages = open->messages;
    const auto found = std::find_if(
        messages.cbegin(), messages.cend(), [&answerID](const AIMessage &message) { return message.id == answerID; });
    if (found == messages.cend() || found->role != AIRole::assistant)
        return std::nullopt;
    std::optional<AIConnection> connection = connections ? connections->connection(found->connectionID) : std::nullopt;
    if (!connection)
        return std::nullopt;
    const qsizetype index = found - messages.cbegin();
    // Index 0 is ruled out first, since the second test reads the message before it.
    if (index == 0 || messages[index - 1].role != AIRole::user)
        return std::nullopt;
    RetryTarget target {index, std::move(*connection), std::nullopt};
    // A pack id that finds no pack does not prevent the retry; the target then simply carries no
    // pack.
    if (found->sourcePackID) {
        const auto pack = open->sourcePacks.constFind(*found->sourcePackID);
        if (pack != open->sourcePacks.constEnd())
            target.pack = *pack;
    }
    return target;
}

// The same split as the task-kind test in responseFormat, made on the kind stored with the
// message.
bool isStructuredKind(const MessageKind &kind)
{
    return kind.kind() == MessageKind::Case::PracticeSet || kind.kind() == MessageKind::Case::Flashcards;
}

// Page images go again only from the very deck they were made of: the context shows the
// chunks' component, and both fingerprints are known and equal. Otherwise a page number could
// name another document's page.
bool rendersPageImages(const std::optional<grounding::SourcePack> &pack, const study::AIStudyContext *context)
{
    // The emptiness test must come before first() below, which needs at least one chunk.
    if (!pack || !pack->includesImages || !context || pack->chunks.isEmpty())
        return false;
    const grounding::SourceRef &ref = pack->chunks.first().ref;
    return ref.componentID && *ref.componentID == context->component().id && ref.contentFingerprint
        && context->fingerprint() && *ref.contentFingerprint == *context->fingerprint();
}

// Tells retryMessage whether the consent for attaching notes is needed: one note chunk in the pack
// is enough.
bool holdsNote(const std::optional<grounding::SourcePack> &pack)
{
    if (!pack)
        return false;
    return std::any_of(pack->chunks.cbegin(), pack->chunks.cend(), [](const grounding::SourceChunk &chunk) {
        return chunk.ref.locator.kind() == grounding::SourceLocator::Kind::Note;
    });
}

// The page to render for a chunk, or nothing if no image went with it or its locator is not a
// page, page range or selection. A page range yields the single page its locator reports.
std::optional<qint64> imagePage(const grounding::SourceChunk &chunk)
{
    using Kind = grounding::SourceLocator::Kind;
    const Kind kind = chunk.ref.locator.kind();
    if (!chunk.imageSent || (kind != Kind::Page && kind != Kind::PageRange && kind != Kind::Selection))
        return std::nullopt;
    return chunk.ref.locator.page();
}

// The pages of the pack's chunks that went with an image, rendered again from `document`.
QCoro::Task<QList<AIContentPart>> renderPageImages(grounding::SourcePack pack, std::shared_ptr<QPdfDocument> document,
    std::shared_ptr<grounding::PdfStructure> structure)
{
    // Pack, document and structure are taken by value because the coroutine suspends in the loop,
    // and references could outlive what they name.
    QList<AIContentPart> images;
    for (const grounding::SourceChunk &chunk : pack.chunks) {
        const std::optional<qint64> page = imagePage(chunk);
        if (!page || !document)
            continue;
        // Pages are rendered one after another, which keeps the images in chunk order. A page that
        // gives no image is left out and the rest go on.
        const std::optional<grounding::SourceExtractor::PageImage> jpeg
            = co_await grounding::SourceExtractor::pageJPEG(document, structure, int(*page),
                grounding::ContextBuilder::imageMaxBytes, grounding::ContextBuilder::imageLongSide);
        if (jpeg)
            images.append(AIContentPart::image(jpeg->jpeg, QStringLiteral("image/jpeg")));
    }
    co_return images;
}

// Works from the kind stored on the old answer; schema names and contents are those responseFormat
// uses.
AIResponseFormat retryResponseFormat(const MessageKind &kind)
{
    if (kind.kind() == MessageKind::Case::PracticeSet)
        return AIResponseFormat::jsonSchema(QStringLiteral("practice_set"), AIConversationStore::practiceSchema());
    if (kind.kind() == MessageKind::Case::Flashcards)
        return AIResponseFormat::jsonSchema(QStringLiteral("flashcards"), AIConversationStore::flashcardSchema());
    return AIResponseFormat::text();
}

AIParameters retryParameters(AIParameters parameters, const MessageKind &kind, const AIModelCapabilities &capabilities)
{
    // Long JSON gets room: a setting of 1000 is raised to 4096, while 6000 stays.
    if (isStructuredKind(kind) && parameters.maxOutputTokens < retryLongOutputFloor + 1)
        parameters.maxOutputTokens = retryLongOutputFloor;
    // The model's own limit is applied last so that it wins over the floor: 1000 raised to 4096
    // ends at 2048 if the model allows no more.
    if (capabilities.maxOutputTokens && *capabilities.maxOutputTokens < parameters.maxOutputTokens)
        parameters.maxOutputTokens = *capabilities.maxOutputTokens;
    return parameters;
}

// The turns before the question, as a conversation of their own.
QList<AITurn> retryHistory(const AIConversation &open, qsizetype questionIndex, const AIConnection &connection,
    const QString &model, const AIModelCapabilities &capabilities, const QDateTime &now)
{
    AIConversation earlier;
    earlier.schemaVersion = 1;
    earlier.id = open.id;
    earlier.title = open.title;
    earlier.scope = open.scope;
    earlier.createdAt = now;
    earlier.updatedAt = now;
    // Takes the messages before the question and leaves out the question with all that follows.
    // For an answer at index 5 the question is at 4, and messages 0 to 3 remain.
    earlier.messages = open.messages.first(questionIndex);
    // A quarter of the context window goes to history: 128000 tokens give 32000.
    const qint64 budget
        = capabilities.contextWindowTokens ? *capabilities.contextWindowTokens / 4 : retryHistoryWindowless;
    return AIConversationStore::trimHistory(AIConversationStore::historyTurns(earlier, connection, model), budget);
}

} // namespace

// Runs in stages: refusals and consent checks that change nothing, page rendering if images are
// due, building the request, then swapping the message and starting the stream. The old answer
// stays in place until the swap, so a rejection on the way leaves it untouched.
QCoro::Task<AISubmitOutcome> AIConversationStore::retryMessage(
    QUuid answerID, QPointer<study::AIStudyContext> studyContext)
{
    // Another question on its way out holds the store as an answer in flight does; the learner
    // is told to wait for it, as a second question would be.
    if (m_preparing)
        co_return AISubmitOutcome::rejected(tr("Wait for the current answer, or stop it first."));
    if (isBusy())
        co_return AISubmitOutcome::rejected(cannotRetryText());
    std::optional<RetryTarget> target = retryTarget(m_current, answerID, m_connections);
    if (!target)
        co_return AISubmitOutcome::rejected(cannotRetryText());
    // Refers into target, which is assigned anew after rendering; the code past that point uses
    // `to` instead.
    const AIConnection &connection = target->connection;
    // Consent is settled before anything is rendered or replaced, so the caller can obtain it and
    // call again.
    if (const std::optional<AIConsentNeed> need = consentNeed(connection))
        co_return AISubmitOutcome::needsConsent(*need);
    const bool rendersImages = rendersPageImages(target->pack, studyContext.data());
    if (rendersImages && !connection.consent.imagesAcceptedAt)
        co_return AISubmitOutcome::needsConsent(AIConsentNeed::images(connection.id));
    if (holdsNote(target->pack) && !connection.consent.noteAttachmentAcceptedAt)
        co_return AISubmitOutcome::needsConsent(AIConsentNeed::note(connection.id));

    // Created once the consent checks have passed. After the suspension it is asked first whether
    // the store still lives, because stillOpen and the members may be used only then.
    const SendingTurn turn(this);
    QList<AIContentPart> images;
    if (rendersImages) {
        // Conversation id and folder generation are noted before the suspension, so that stillOpen
        // can compare them afterwards.
        const QUuid conversationID = m_current->id;
        const quint64 generation = m_folderGeneration;
        std::shared_ptr<grounding::PdfStructure> structure;
        if (const std::shared_ptr<grounding::SourceExtractor> extractor = grounding::extractorOf(*studyContext))
            structure = extractor->structure();
        // The study context is dereferenced here, before suspending, and not again later, so it
        // may go away while pages render.
        images = co_await renderPageImages(*target->pack, studyContext->document(), std::move(structure));
        // Rendering is the one suspension: everything is looked at again as it is now.
        if (!turn.storeLives() || !stillOpen(conversationID, generation))
            co_return AISubmitOutcome::rejected(cannotRetryText());
        // The conversation may have changed during rendering, so index, connection and pack are
        // fetched afresh.
        target = retryTarget(m_current, answerID, m_connections);
        if (!target)
            co_return AISubmitOutcome::rejected(cannotRetryText());
    }

    const AIConnection &to = target->connection;
    // A copy, because the message at this index is replaced below while the old kind is still
    // needed for startStream.
    const AIMessage old = m_current->messages[target->index];
    const AIMessage &question = m_current->messages[target->index - 1];
    const QString model = old.requestedModel.value_or(to.defaultModel);
    const AIModelCapabilities capabilities
        = AIModelCapabilities::resolve(to, model, m_connections->catalogue().preset(to.presetID));
    QList<AITurn> history = retryHistory(*m_current, target->index - 1, to, model, capabilities, m_now());
    const AIParameters parameters = retryParameters(to.parameters, old.kind, capabilities);
    // The same rule as wantsNativeCitations, with the stored message kind in place of the task.
    const bool sourceDocuments = to.wireProtocol == AIWireProtocol::anthropicMessages
        && capabilities.nativeCitations == Tri::yes && !isStructuredKind(old.kind);

    AITurn ask;
    ask.role = AIRole::user;
    const std::optional<grounding::SourcePack> &pack = target->pack;
    if (pack) {
        // With native citations a chunk travels as a source document, otherwise as a text block
        // bearing its marker. Chunk order is kept, matching the list from nativeMarkers.
        for (const grounding::SourceChunk &chunk : pack->chunks) {
            ask.parts.append(sourceDocuments ? AIContentPart::sourceDocument(chunk.marker, chunk.title, chunk.text)
                                             : AIContentPart::text(grounding::ContextBuilder::sourceBlock(
                                                 chunk.marker, chunk.title, chunk.text)));
        }
    }
    ask.parts.append(images);
    // The question closes the turn, after sources and images, as in userTurn. The stored prompt
    // text is preferred; the message's plain text stands in when there is none.
    ask.parts.append(AIContentPart::text(question.promptText.value_or(question.text)));
    // A pack without chunks counts as no sources, both for the system prompt and for the markers.
    const bool sourcesAttached = pack && !pack->chunks.isEmpty();
    const AIRequest request = assembleRequest(model, AITask::systemPrompt(sourcesAttached, std::nullopt),
        std::move(history), std::move(ask), parameters, retryResponseFormat(old.kind), sourceDocuments);

    AIMessage answer;
    // A new id keeps what the store holds per message, such as markers and reasoning text, apart
    // from the old answer's.
    answer.id = QUuid::createUuid();
    answer.role = AIRole::assistant;
    answer.state = AIMessageState::Sending;
    answer.kind = old.kind;
    // Keeping the pack id lets this answer be retried in turn with the same sources.
    answer.sourcePackID = old.sourcePackID;
    answer.connectionID = to.id;
    answer.connectionName = to.name;
    answer.endpointHost = to.host();
    answer.requestedModel = model;
    answer.grounding = old.grounding;
    // One pass over both values, so a name holding "%2" stays as it is.
    answer.adaptationNotes = {tr("Retried with the same sources on \u201C%1\u201D (%2).").arg(to.name, model)};
    answer.promptVersion = 1;
    answer.task = old.task;
    answer.createdAt = m_now();

    // The new message must be in the current conversation before the stream starts: events find it
    // there by id, and updateMessage does nothing for an id it cannot find.
    AIConversation conversation = *m_current;
    conversation.messages[target->index] = answer;
    setCurrent(conversation);
    saveConversation(conversation);

    // Set before startStream, since a stream that fails at once ends inside that call.
    setNativeMarkers(
        answer.id, nativeMarkers(pack.value_or(grounding::SourcePack {}), sourceDocuments && sourcesAttached));
    startStream(request, to, answer.id, old.kind.kind() == MessageKind::Case::Flashcards);
    co_return AISubmitOutcome::sent(answer.id);
}

} // namespace ai::conversations
