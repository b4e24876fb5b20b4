#pragma once

// OpenAIChatAdapter: the Chat Completions protocol as OpenAI defines it and as compatible services,
// local servers and Azure OpenAI deployments accept it. Differences between services come from
// the connection's dialect and what the system has observed about the endpoint, not from code per
// provider. Request bodies are written with sorted keys. Answers are read by ChatStreamDecoder
// (streamed) and parseChatResponse (whole); both read a refusal as the answer's text.
// Thread: immutable value; any thread.

#include "AIProviderAdapter.h"
#include "ai/foundation/AIChatDialect.h"
#include "ai/foundation/AIUsage.h"

#include <QJsonObject>

namespace ai {

class OpenAIChatAdapter : public AIProviderAdapter
{
public:
    struct JSONMode
    {
        enum class Case { schema, prompt, none, object };
        Case kind = Case::none;
        QString name; // schema only
        QString schema; // schema and prompt
        bool operator==(const JSONMode &) const = default;
    };

    AIWireProtocol wireProtocol() const override { return AIWireProtocol::openAIChat; }
    core::Result<core::HttpRequest, AIError> makeRequest(
        const AIRequest &request, const ResolvedConnection &resolved) const override;
    std::optional<core::HttpRequest> makeModelsRequest(const ResolvedConnection &resolved) const override;
    core::Result<QList<DiscoveredModel>, AIError> parseModels(QByteArrayView body) const override;
    std::unique_ptr<AIStreamDecoding> makeStreamDecoder(
        const AIRequest &request, const ResolvedConnection &resolved) const override;
    core::Result<QList<AIStreamEvent>, AIError> parseResponse(QByteArrayView body) const override;

    // Request side (OpenAIChatAdapter.cpp).
    static QUrl endpointURL(const AIConnection &connection);
    static JSONMode jsonMode(
        const AIResponseFormat &requested, const AIChatDialect &dialect, const std::optional<QString> &jsonFallback);
    static QJsonObject encodeMessage(const AITurn &turn, const AIChatDialect &dialect);
    static QJsonObject contentPart(const AIContentPart &part);
    static QJsonObject chatBody(const AIRequest &request, const AIConnection &connection);

    // Answer side (OpenAIChatResponse.cpp).
    static AIUsage parseUsage(const QJsonObject &usage);
    static AIFinishReason mapFinishReason(const std::optional<QString> &reason);
    static core::Result<QList<AIStreamEvent>, AIError> parseChatResponse(QByteArrayView body);
    static std::optional<DiscoveredModel> parseModelEntry(const QJsonObject &entry);
    static core::Result<QList<DiscoveredModel>, AIError> parseModelList(QByteArrayView body);
};

} // namespace ai
