/*
 * Maps the wire protocols to their stored names and to translated labels. Reading a name searches
 * allWireProtocols with rawValue, so a new protocol needs an entry in that list and in both
 * switches.
 */
#include "AIWireProtocol.h"

#include <QCoreApplication>

namespace ai {

QString rawValue(AIWireProtocol value)
{
    switch (value) {
    case AIWireProtocol::openAIChat:
        return QStringLiteral("openAIChat");
    case AIWireProtocol::openAIResponses:
        return QStringLiteral("openAIResponses");
    case AIWireProtocol::anthropicMessages:
        return QStringLiteral("anthropicMessages");
    case AIWireProtocol::gemini:
        return QStringLiteral("gemini");
    }
    return {};
}

// Must hold each enumerator: one left out could still be written by rawValue, but
// wireProtocolFromRaw would not find it and a preset naming it would fail to decode.
QList<AIWireProtocol> allWireProtocols()
{
    return {AIWireProtocol::openAIChat, AIWireProtocol::openAIResponses, AIWireProtocol::anthropicMessages,
        AIWireProtocol::gemini};
}

// The match is exact and case-sensitive, so "Gemini" gives nothing.
std::optional<AIWireProtocol> wireProtocolFromRaw(const QString &raw)
{
    for (AIWireProtocol value : allWireProtocols())
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

// Context and source text together are the translation key; changing either loses the existing
// translations.
QString displayName(AIWireProtocol value)
{
    switch (value) {
    case AIWireProtocol::openAIChat:
        return QCoreApplication::translate("AIWireProtocol", "OpenAI-compatible Chat Completions");
    case AIWireProtocol::openAIResponses:
        return QCoreApplication::translate("AIWireProtocol", "OpenAI Responses");
    case AIWireProtocol::anthropicMessages:
        return QCoreApplication::translate("AIWireProtocol", "Anthropic Messages");
    case AIWireProtocol::gemini:
        return QCoreApplication::translate("AIWireProtocol", "Google Gemini (Interactions)");
    }
    return {};
}

} // namespace ai
