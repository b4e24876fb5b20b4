#pragma once

// GeminiAdapter: Google Gemini, in either of its two APIs: Interactions (the default) or
// generateContent, chosen per connection by the dialect's geminiAPI ("generateContent" selects
// the latter). The model id goes into a generateContent URL as one percent-encoded path segment,
// so no character of it can change the endpoint. Streamed answers are read by
// GeminiInteractionsDecoder or GeminiGenerateDecoder; whole answers of either shape by
// parseResponse.
// Thread: immutable value; any thread.

#include "AIProviderAdapter.h"
#include "ai/foundation/AIUsage.h"

#include <QJsonObject>

namespace ai {

class GeminiAdapter : public AIProviderAdapter
{
public:
    AIWireProtocol wireProtocol() const override { return AIWireProtocol::gemini; }
    core::Result<core::HttpRequest, AIError> makeRequest(
        const AIRequest &request, const ResolvedConnection &resolved) const override;
    std::optional<core::HttpRequest> makeModelsRequest(const ResolvedConnection &resolved) const override;
    core::Result<QList<DiscoveredModel>, AIError> parseModels(QByteArrayView body) const override;
    std::unique_ptr<AIStreamDecoding> makeStreamDecoder(
        const AIRequest &request, const ResolvedConnection &resolved) const override;
    core::Result<QList<AIStreamEvent>, AIError> parseResponse(QByteArrayView body) const override;

    static bool usesGenerateContent(const AIConnection &connection);
    static QJsonObject interactionsBody(const AIRequest &request, const AIConnection &connection);
    static QJsonObject generateContentBody(const AIRequest &request);
    // The generateContent address of the model, or invalidEndpoint when the id cannot be one.
    static core::Result<QUrl, AIError> generateContentURL(const QUrl &baseURL, const QString &model, bool streaming);
    static AIUsage interactionsUsage(const QJsonObject &usage);
    static AIFinishReason interactionsFinishReason(const std::optional<QString> &status);
    static std::optional<DiscoveredModel> parseModelEntry(const QJsonObject &entry);
    static core::Result<QList<DiscoveredModel>, AIError> parseModelList(QByteArrayView body);
    static core::Result<QList<AIStreamEvent>, AIError> parseWholeResponse(QByteArrayView body);
};

} // namespace ai
