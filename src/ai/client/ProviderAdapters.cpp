#include "ProviderAdapters.h"

#include "AnthropicMessagesAdapter.h"
#include "OpenAIChatAdapter.h"
#include "OpenAIResponsesAdapter.h"

namespace ai {

namespace providerAdaptersDetail {

// Speaks a protocol this build cannot send yet: every request fails with a clear error instead of
// reaching the provider in another protocol's shape.
class UnavailableAdapter : public AIProviderAdapter
{
public:
    explicit UnavailableAdapter(AIWireProtocol protocol) : m_protocol(protocol) { }

    AIWireProtocol wireProtocol() const override { return m_protocol; }
    core::Result<core::HttpRequest, AIError> makeRequest(const AIRequest &, const ResolvedConnection &) const override
    {
        return core::fail(AIError::invalidEndpoint(
            QStringLiteral("The %1 protocol is not available in this version.").arg(displayName(m_protocol))));
    }
    std::optional<core::HttpRequest> makeModelsRequest(const ResolvedConnection &) const override { return {}; }
    core::Result<QList<DiscoveredModel>, AIError> parseModels(QByteArrayView) const override
    {
        return core::fail(AIError::malformedResponse());
    }
    std::unique_ptr<AIStreamDecoding> makeStreamDecoder(const AIRequest &, const ResolvedConnection &) const override
    {
        return std::make_unique<Decoder>();
    }
    core::Result<QList<AIStreamEvent>, AIError> parseResponse(QByteArrayView) const override
    {
        return core::fail(AIError::malformedResponse());
    }

private:
    class Decoder : public AIStreamDecoding
    {
    public:
        core::Result<QList<AIStreamEvent>, AIError> decode(const std::optional<QString> &, const QString &) override
        {
            return core::fail(AIError::malformedResponse());
        }
        bool isDone() const override { return true; }
    };

    AIWireProtocol m_protocol;
};

} // namespace providerAdaptersDetail

const AIProviderAdapter &providerAdapter(AIWireProtocol protocol)
{
    static const OpenAIChatAdapter chat;
    static const OpenAIResponsesAdapter responses;
    static const AnthropicMessagesAdapter anthropic;
    static const providerAdaptersDetail::UnavailableAdapter gemini(AIWireProtocol::gemini);
    switch (protocol) {
    case AIWireProtocol::openAIChat:
        return chat;
    case AIWireProtocol::openAIResponses:
        return responses;
    case AIWireProtocol::anthropicMessages:
        return anthropic;
    case AIWireProtocol::gemini:
        return gemini;
    }
    return chat;
}

} // namespace ai
