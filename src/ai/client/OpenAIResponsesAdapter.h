#pragma once

// OpenAIResponsesAdapter: the OpenAI Responses protocol. Requests carry instructions, typed input
// items, reasoning settings and a text format; reasoning items an earlier answer returned in
// encrypted form go back ahead of their assistant message. Streamed answers are read by
// ResponsesStreamDecoder, whole answers by parseResponse; both read a refusal as the answer's text
// and finish it as a refusal. Model lists share the Chat Completions reader.
// Thread: immutable value; any thread.

#include "AIProviderAdapter.h"
#include "ai/foundation/AIUsage.h"

#include <QJsonObject>

namespace ai {

class OpenAIResponsesAdapter : public AIProviderAdapter
{
public:
    AIWireProtocol wireProtocol() const override { return AIWireProtocol::openAIResponses; }
    core::Result<core::HttpRequest, AIError> makeRequest(
        const AIRequest &request, const ResolvedConnection &resolved) const override;
    std::optional<core::HttpRequest> makeModelsRequest(const ResolvedConnection &resolved) const override;
    core::Result<QList<DiscoveredModel>, AIError> parseModels(QByteArrayView body) const override;
    std::unique_ptr<AIStreamDecoding> makeStreamDecoder(
        const AIRequest &request, const ResolvedConnection &resolved) const override;
    core::Result<QList<AIStreamEvent>, AIError> parseResponse(QByteArrayView body) const override;

    static QJsonObject responsesBody(const AIRequest &request, const AIConnection &connection);
    static QJsonObject inputContent(const AIContentPart &part);
    static AIUsage parseUsage(const QJsonObject &usage);
    static AIFinishReason incompleteReason(
        const std::optional<QString> &status, const std::optional<QJsonObject> &details);
    static core::Result<QList<AIStreamEvent>, AIError> parseWholeResponse(QByteArrayView body);
};

} // namespace ai
