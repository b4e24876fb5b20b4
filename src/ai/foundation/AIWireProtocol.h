#pragma once

// AIWireProtocol: stored in the AI files as its raw value, the case name. Thread: value type, any thread.

#include <QList>
#include <QString>

#include <optional>

namespace ai {

enum class AIWireProtocol { openAIChat, openAIResponses, anthropicMessages, gemini };

QString rawValue(AIWireProtocol value);
std::optional<AIWireProtocol> wireProtocolFromRaw(const QString &raw);
QList<AIWireProtocol> allWireProtocols();
// The label of the protocol picker (localised).
QString displayName(AIWireProtocol value);

} // namespace ai
