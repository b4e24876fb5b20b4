#pragma once

// AnthropicMessagesAdapter: the Anthropic Messages protocol. The request's shape depends on the
// API version the connection names (compared as text; dates compare in date order). Reasoning
// blocks come back whole with their signatures as replay items and go back before the assistant's
// text; documents can ask for native citations. The thinking budget of older versions always
// stays below max_tokens; where no budget the provider accepts fits, thinking is left off.
// Thread: immutable value; any thread.

#include "AIProviderAdapter.h"

#include <QJsonObject>

namespace ai {

class AnthropicMessagesAdapter : public AIProviderAdapter
{
public:
    static QString defaultVersion() { return QStringLiteral("2026-10-21"); }
    // The provider's smallest accepted thinking budget.
    static constexpr qint64 minimumThinkingBudget = 1024;

    AIWireProtocol wireProtocol() const override { return AIWireProtocol::anthropicMessages; }
    core::Result<core::HttpRequest, AIError> makeRequest(
        const AIRequest &request, const ResolvedConnection &resolved) const override;
    std::optional<core::HttpRequest> makeModelsRequest(const ResolvedConnection &resolved) const override;
    core::Result<QList<DiscoveredModel>, AIError> parseModels(QByteArrayView body) const override;
    std::unique_ptr<AIStreamDecoding> makeStreamDecoder(
        const AIRequest &request, const ResolvedConnection &resolved) const override;
    core::Result<QList<AIStreamEvent>, AIError> parseResponse(QByteArrayView body) const override;

    static QString versionInUse(const AIConnection &connection);
    static QJsonObject messagesBody(const AIRequest &request, const AIConnection &connection);
    static QJsonObject contentBlock(const AIContentPart &part, bool citations);
    static AIFinishReason mapStopReason(const std::optional<QString> &reason);
    static NativeCitation citation(const QJsonObject &object, qint64 answerOffset);
    static core::Result<QList<AIStreamEvent>, AIError> parseMessageResponse(QByteArrayView body);
    static std::optional<DiscoveredModel> parseModelEntry(const QJsonObject &entry);
    static core::Result<QList<DiscoveredModel>, AIError> parseModelList(QByteArrayView body);
};

} // namespace ai
