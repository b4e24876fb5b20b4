// Ending an answer once its stream is over: the final state, the reasoning kept for echoing
// dialects, the parsed practice set or flashcards, the checked and the provider's own citations,
// the grounding badge and the usage; then the answer is no longer in flight and is saved.

#include "AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/grounding/CitationValidator.h"
#include "ai/grounding/TokenEstimate.h"
#include "ai/practice/PracticeJson.h"
#include "ai/practice/PracticeParser.h"
#include "core/FormatPlaceholders.h"

namespace ai::conversations {

// Named inside the anonymous namespace: unity builds join this library's files into one unit.
namespace {
namespace finishing {

// Everything finishMessage needs besides the message itself. The references and the pack pointer
// borrow from endStream's parameters and locals, so an Ending must not outlive that call.
struct Ending
{
    const std::optional<AIError> &error;
    const QString &reasoning;
    const QList<NativeCitation> &native;
    const QStringList &markers;
    // Null when the message names no pack or its conversation does not hold that pack.
    const grounding::SourcePack *pack;
    const std::optional<AIConnection> &connection;
    const AIRequest &request;
    bool expectsFlashcards;
};

// Picks the final state from two facts: whether an error ended the stream and whether any text
// arrived. Without an error, text gives Complete and no text gives Failed. A cancel with text
// gives StoppedByUser, and any other error with text gives Interrupted, so partial text is kept.
void settleState(AIMessage &message, const std::optional<AIError> &error)
{
    const bool empty = message.text.isEmpty();
    if (!error) {
        if (!isInFlight(message.state))
            return; // a finish reason already gave the final state
        if (!empty) {
            message.state = AIMessageState::Complete;
            return;
        }
        message.state = AIMessageState::Failed;
        message.error = AIErrorSummary {
            QStringLiteral("empty"), AIConversationStore::tr("The model returned an empty answer."), std::nullopt};
        return;
    }
    if (error->errorCase() == AIError::Case::cancelled) {
        if (!empty) {
            // Stopping an answer that already has text is not a failure, so an error noted earlier
            // is cleared as well.
            message.state = AIMessageState::StoppedByUser;
            message.error.reset();
            return;
        }
        // A cancel before any text leaves nothing to keep. Failed also makes historyTurns leave
        // out this answer and its question.
        message.state = AIMessageState::Failed;
        message.error = AIErrorSummary {error->kind(), error->message(), std::nullopt};
        return;
    }
    message.state = empty ? AIMessageState::Failed : AIMessageState::Interrupted;
    const QString text = error->message();
    // An error without a message shows its kind instead, so the learner does not get a blank line.
    message.error = AIErrorSummary {error->kind(), text.isEmpty() ? error->kind() : text, error->providerDetail()};
}

// Turns the text of a practice or flashcard answer into its encoded structured form. It relies on
// settleState having run, because the fallback to plain chat depends on the final state.
void parseStructured(AIMessage &message, const Ending &ending)
{
    const MessageKind::Case kind = message.kind.kind();
    if (kind != MessageKind::Case::PracticeSet && kind != MessageKind::Case::Flashcards)
        return;
    // The markers of the attached pack are handed to the parser as the allowed ones; without a
    // pack the set stays empty.
    QSet<QString> allowed;
    if (ending.pack) {
        for (const grounding::SourceChunk &chunk : ending.pack->chunks)
            allowed.insert(chunk.marker);
    }
    const auto parsed = practice::PracticeParser::parse(message.text,
        ending.expectsFlashcards ? practice::ExpectedPractice::Flashcards : practice::ExpectedPractice::PracticeSet,
        allowed);
    if (!parsed) {
        // Only a complete answer is turned into a chat message with a note. One that was stopped,
        // interrupted or failed keeps its kind, since its state already tells why there is no set.
        if (message.state == AIMessageState::Complete) {
            message.kind = MessageKind::chat();
            message.adaptationNotes.append(
                AIConversationStore::tr("Could not build an interactive set from this answer; it is shown as text."));
        }
        return;
    }
    if (parsed->practice) {
        practice::PracticeSet set = *parsed->practice;
        // Both names are written whenever the record is, empty when unknown.
        set.generatedBy = practice::PracticeSet::GeneratedBy {message.connectionName.value_or(QString()),
            message.serverModel ? *message.serverModel : message.requestedModel.value_or(QString())};
        // Ties the set to the pack it was made from, or to none when the answer had no pack.
        set.sourcePackID = ending.pack ? std::optional<QUuid>(ending.pack->id) : std::nullopt;
        message.structured = practice::PracticeJson::encoded(set);
    } else if (parsed->flashcards) {
        message.structured = practice::PracticeJson::encoded(*parsed->flashcards);
    }
    // The set is kept even when some items were dropped, and the note tells the learner how many:
    // with 2 dropped items, the note is filled with 2.
    if (parsed->droppedItems >= 1)
        message.adaptationNotes.append(
            core::withIntegers(AIConversationStore::tr("%lld generated item(s) were incomplete and were left out."),
                {parsed->droppedItems}));
}

// Replaces the text with the validator's checked version and takes over its citations and removed
// count. The provider's own citations are merged in afterwards.
void checkCitations(AIMessage &message, const Ending &ending)
{
    using grounding::CitationValidator;
    CitationValidator::Checked checked
        = CitationValidator::validate(message.text, ending.pack, CitationValidator::Support::Rate);
    message.text = std::move(checked.text);
    message.removedCitationCount = checked.removedCount;
    message.citations = std::move(checked.citations);
    if (ending.native.isEmpty())
        return;
    for (const grounding::Citation &citation :
        CitationValidator::nativeCitations(ending.native, ending.pack, ending.markers)) {
        // A marker appears once after the merge, and the provider's citation wins. If the text
        // gave markers a and b and the provider gives b and c, the result is a, the provider's b,
        // then c.
        const auto same = std::find_if(message.citations.begin(), message.citations.end(),
            [&citation](const grounding::Citation &kept) { return kept.marker == citation.marker; });
        if (same != message.citations.end())
            *same = citation;
        else
            message.citations.append(citation);
    }
}

// Fills in a usage estimate only when the provider reported neither an input nor an output count.
// A report with just one of them is kept as it is.
void estimateUsage(AIMessage &message, const Ending &ending)
{
    if (message.usage && (message.usage->inputTokens || message.usage->outputTokens))
        return;
    AIUsage usage;
    usage.inputTokens = qint64(grounding::estimateTokens(ending.request.system))
        + AIConversationStore::historyTokens(ending.request.turns);
    // Reasoning counts as output. With 200 tokens for the system prompt, 300 for the turns, 100
    // for the answer and 50 for the reasoning, the estimate is 500 in and 150 out.
    usage.outputTokens
        = qint64(grounding::estimateTokens(message.text)) + qint64(grounding::estimateTokens(ending.reasoning));
    usage.source = AIUsage::Source::estimated;
    usage.requestCount = 1;
    message.usage = usage;
}

// The order of steps matters: parsing reads the settled state, checking the citations rewrites the
// text, and the badge needs the merged citations. The usage estimate comes last and so measures
// the text that is kept.
void finishMessage(AIMessage &message, const Ending &ending)
{
    settleState(message, ending.error);
    if (ending.connection && ending.connection->dialect.echoReasoningContent && !ending.reasoning.isEmpty())
        message.reasoningEcho
            = AIConversationStore::graphemeHead(ending.reasoning, AIConversationStore::reasoningEchoLength);
    // The parser reads the answer as the model wrote it, before markers are dropped.
    parseStructured(message, ending);
    checkCitations(message, ending);
    // A pack without chunks counts as no material at all. With chunks, the badge depends on
    // whether at least one citation survived the check.
    message.grounding = ending.pack && !ending.pack->chunks.isEmpty()
        ? (message.citations.isEmpty() ? grounding::GroundingBadge::AttachedNoCitations
                                       : grounding::GroundingBadge::CourseMaterial)
        : grounding::GroundingBadge::GeneralKnowledge;
    estimateUsage(message, ending);
}

} // namespace finishing
} // namespace

// Forgets what was gathered for one answer while it streamed. The signal is sent only if a preview
// was really removed, so listeners are not woken for nothing.
void AIConversationStore::dropStreamState(const QUuid &messageID)
{
    m_reasoningText.remove(messageID);
    m_nativeCitations.remove(messageID);
    m_nativeMarkers.remove(messageID);
    if (m_reasoningPreview.remove(messageID))
        Q_EMIT reasoningPreviewChanged();
}

// Closes the answer in flight: takes its gathered stream data, lets finishMessage settle the
// message, clears the in-flight mark and the stream members, then saves. A second call for the
// same message does nothing, because the in-flight ID no longer matches.
void AIConversationStore::endStream(
    const QUuid &messageID, const std::optional<AIError> &error, const AIRequest &request, bool expectsFlashcards)
{
    // An answer already ended (its conversation was left) has nothing more to end.
    if (m_inFlightMessageID != messageID)
        return;
    // Copied before dropStreamState removes the entries; the Ending built below refers to these
    // copies.
    const QString reasoning = m_reasoningText.value(messageID);
    const QList<NativeCitation> native = m_nativeCitations.value(messageID);
    const QStringList markers = m_nativeMarkers.value(messageID);
    dropStreamState(messageID);

    const AIMessage *message = openMessage(messageID);
    if (!message) {
        setInFlight(std::nullopt);
        return;
    }
    // A copy of the pack, so the pointer in Ending does not depend on the conversation while
    // updateMessage changes it.
    std::optional<grounding::SourcePack> pack;
    if (message->sourcePackID && m_current->sourcePacks.contains(*message->sourcePackID))
        pack = m_current->sourcePacks.value(*message->sourcePackID);
    const std::optional<AIConnection> connection
        = m_connections ? m_connections->connection(message->connectionID) : std::nullopt;
    // Taken out now because they are needed after updateMessage, when the message pointer should
    // no longer be relied on.
    const std::optional<QUuid> connectionID = message->connectionID;
    const std::optional<QString> requestedModel = message->requestedModel;

    const finishing::Ending ending {
        error, reasoning, native, markers, pack ? &*pack : nullptr, connection, request, expectsFlashcards};
    updateMessage(messageID, [&ending](AIMessage &changed) { finishing::finishMessage(changed, ending); });

    // The provider refused the page images: later questions to this model go without them.
    if (error && error->errorCase() == AIError::Case::unsupportedContent && connectionID && requestedModel && pack
        && pack->includesImages && m_connections)
        m_connections->recordObservedCapability(*connectionID, *requestedModel,
            [](AIModelCapabilityOverride &capability) { capability.imageInput = Tri::no; });

    // The mark is cleared before saving, so by the time the file is written this answer has ended
    // for the store too.
    setInFlight(std::nullopt);
    m_streamTask.reset();
    m_streamRequest.reset();
    if (m_current)
        saveConversation(*m_current);
}

// Ends a running answer as if the learner had cancelled it. It must run while the answer's
// conversation is still the open one, since endStream finds the message and saves through
// m_current.
void AIConversationStore::finishLeftAnswer()
{
    if (!m_inFlightMessageID || !m_streamRequest || !openMessage(*m_inFlightMessageID))
        return;
    // The answer is stopped here, with the text it has, and saved into its own conversation's
    // file before another conversation (or folder) takes its place.
    cancelStreamTask();
    // A copy, because endStream takes the request by reference and resets m_streamRequest before
    // it returns.
    const AIRequest request = *m_streamRequest;
    endStream(*m_inFlightMessageID, AIError::cancelled(), request, m_streamExpectsFlashcards);
}

} // namespace ai::conversations
