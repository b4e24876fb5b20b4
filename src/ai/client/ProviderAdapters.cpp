/*
 * Maps a wire protocol to one of four adapter objects that are built on the first call and shared
 * by later callers.
 */
#include "ProviderAdapters.h"

#include "AnthropicMessagesAdapter.h"
#include "GeminiAdapter.h"
#include "OpenAIChatAdapter.h"
#include "OpenAIResponsesAdapter.h"

namespace ai {

const AIProviderAdapter &providerAdapter(AIWireProtocol protocol)
{
    static const OpenAIChatAdapter chat;
    static const OpenAIResponsesAdapter responses;
    static const AnthropicMessagesAdapter anthropic;
    static const GeminiAdapter gemini;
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
    // Reached when the value matches none of the four cases, for example a cast integer; the
    // reference must still bind to an adapter.
    return chat;
}

} // namespace ai
