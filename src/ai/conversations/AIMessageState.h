#pragma once

// AIMessageState: the life state of a message. The first three are in flight; the other six are
// final. The names are a file format (conversation files), compared exactly.
// Thread: any. Plain value.

#include <QString>

#include <optional>

namespace ai::conversations {

enum class AIMessageState {
    Preparing,
    Sending,
    Streaming,
    Complete,
    StoppedByUser,
    Interrupted,
    Failed,
    Truncated,
    Blocked,
};

QString messageStateName(AIMessageState state);
// None for a text that is not one of the nine names.
std::optional<AIMessageState> messageStateFromName(const QString &name);
bool isInFlight(AIMessageState state);

} // namespace ai::conversations
