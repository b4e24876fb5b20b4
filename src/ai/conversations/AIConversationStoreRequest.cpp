/*
 * Turns a task, its sources and the typed question into the pieces of a model request.
 * userTurnText words the closing part of the user turn, userTurn sets it behind the parts already
 * built, and assembleRequest sets that turn behind the history. responseFormat and
 * wantsNativeCitations split on the task kind: practice sets and flashcards ask for JSON and go
 * without native citations. No function here touches the store's members.
 */
#include "AIConversationStore.h"
#include "ai/foundation/AIContentPart.h"

#include <algorithm>

namespace ai::conversations {

QString AIConversationStore::userTurnText(const AITask &task, const grounding::SourcePack &pack,
    const QList<grounding::SourceAttachment> &attachments, const QString &question)
{
    // With no chunks there is no scope to name, so the prompt speaks of the question itself.
    const QString subject = pack.chunks.isEmpty() ? tr("the question") : pack.scopeDescription;
    QString text = task.userPrompt(subject);

    // The first selection is the one quoted; further selections in the list are passed over here.
    const auto selection = std::find_if(attachments.begin(), attachments.end(),
        [](const grounding::SourceAttachment &a) { return a.kind() == grounding::SourceAttachment::Kind::Selection; });
    if (selection != attachments.end()) {
        // Triple quotes fence the passage so quotation marks inside it do not end it.
        text += QStringLiteral("\n\nSelected text (page %1):\n\"\"\"\n").arg(selection->page());
        text += selection->text();
        text += QStringLiteral("\n\"\"\"");
    }

    const QString trimmed = question.trimmed();
    if (!trimmed.isEmpty()) {
        // A task prompt may be empty: then "  Why? " becomes just "Why?", with no blank lines in
        // front.
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += trimmed;
    }
    return text;
}

// The worded text goes last, after the parts handed in.
AITurn AIConversationStore::userTurn(QList<AIContentPart> builderParts, QString text)
{
    AITurn turn;
    turn.role = AIRole::user;
    turn.parts = std::move(builderParts);
    turn.parts.append(AIContentPart::text(std::move(text)));
    return turn;
}

// Options, answerIndex, referenceAnswer, hint and citations are not required, so whoever reads an
// item must cope with their absence. Retries ask with this same schema.
QString AIConversationStore::practiceSchema()
{
    return QStringLiteral(
        R"({"type":"object","properties":{"items":{"type":"array","items":{"type":"object","properties":{)"
        R"("id":{"type":"string"},"type":{"type":"string","enum":["mcq","short"]},"question":{"type":"string"},)"
        R"("options":{"type":"array","items":{"type":"string"}},"answerIndex":{"type":"integer"},)"
        R"("referenceAnswer":{"type":"string"},"hint":{"type":"string"},"explanation":{"type":"string"},)"
        R"("citations":{"type":"array","items":{"type":"string"}}},)"
        R"("required":["id","type","question","explanation"]}}},"required":["items"]})");
}

QString AIConversationStore::flashcardSchema()
{
    return QStringLiteral(
        R"({"type":"object","properties":{"cards":{"type":"array","items":{"type":"object","properties":{)"
        R"("front":{"type":"string"},"back":{"type":"string"},"citations":{"type":"array","items":{"type":"string"}}},)"
        R"("required":["front","back"]}}},"required":["cards"]})");
}

AIResponseFormat AIConversationStore::responseFormat(
    const AITask &task, const AIConnection &connection, const AIModelCapabilities &capabilities)
{
    const bool json = task.kind() == AITask::Case::practice || task.kind() == AITask::Case::flashcards;
    if (!json)
        return AIResponseFormat::text();
    // All three must hold to fall back to plain JSON: if either the model's capabilities or the
    // connection's dialect reports some structured output, the schema is sent.
    const bool schemaless = connection.wireProtocol == AIWireProtocol::openAIChat
        && capabilities.structuredOutput == StructuredOutputLevel::none
        && connection.dialect.responseFormat == StructuredOutputLevel::none;
    if (schemaless)
        return AIResponseFormat::jsonObject();
    if (task.kind() == AITask::Case::practice)
        return AIResponseFormat::jsonSchema(QStringLiteral("practice_set"), practiceSchema());
    return AIResponseFormat::jsonSchema(QStringLiteral("flashcards"), flashcardSchema());
}

bool AIConversationStore::wantsNativeCitations(
    const AITask &task, const AIConnection &connection, const AIModelCapabilities &capabilities)
{
    return connection.wireProtocol == AIWireProtocol::anthropicMessages && capabilities.nativeCitations == Tri::yes
        && task.kind() != AITask::Case::practice && task.kind() != AITask::Case::flashcards;
}

AIRequest AIConversationStore::assembleRequest(const QString &model, const QString &system, QList<AITurn> history,
    AITurn userTurn, const AIParameters &parameters, const AIResponseFormat &responseFormat, bool wantsNativeCitations)
{
    AIRequest request;
    request.model = model;
    request.system = system;
    request.turns = std::move(history);
    request.turns.append(std::move(userTurn));
    request.parameters = parameters;
    request.responseFormat = responseFormat;
    request.wantsNativeCitations = wantsNativeCitations;
    return request;
}

// Markers keep the order of the chunks, so the marker at position 2 belongs to the third chunk.
// The list is empty when native citations are off.
QStringList AIConversationStore::nativeMarkers(const grounding::SourcePack &pack, bool wantsNativeCitations)
{
    QStringList markers;
    if (!wantsNativeCitations)
        return markers;
    for (const grounding::SourceChunk &chunk : pack.chunks)
        markers.append(chunk.marker);
    return markers;
}

} // namespace ai::conversations
