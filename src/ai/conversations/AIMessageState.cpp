/*
 * Maps message states to their stored names and back. Only messageStateName spells the names; the
 * way back tries each state in kStates and compares, so the two directions cannot drift apart.
 */
#include "AIMessageState.h"

#include <array>

namespace ai::conversations {

namespace {

// A new state has to be added here as well as to the switch: without it, its name could be written
// but would read back as none.
constexpr std::array kStates {AIMessageState::Preparing, AIMessageState::Sending, AIMessageState::Streaming,
    AIMessageState::Complete, AIMessageState::StoppedByUser, AIMessageState::Interrupted, AIMessageState::Failed,
    AIMessageState::Truncated, AIMessageState::Blocked};

} // namespace

QString messageStateName(AIMessageState state)
{
    switch (state) {
    case AIMessageState::Preparing:
        return QStringLiteral("preparing");
    case AIMessageState::Sending:
        return QStringLiteral("sending");
    case AIMessageState::Streaming:
        return QStringLiteral("streaming");
    case AIMessageState::Complete:
        return QStringLiteral("complete");
    case AIMessageState::StoppedByUser:
        return QStringLiteral("stoppedByUser");
    case AIMessageState::Interrupted:
        return QStringLiteral("interrupted");
    case AIMessageState::Failed:
        return QStringLiteral("failed");
    case AIMessageState::Truncated:
        return QStringLiteral("truncated");
    case AIMessageState::Blocked:
        return QStringLiteral("blocked");
    }
    // Reached only by a value outside the enum. No listed state has an empty name, so an empty
    // text finds none.
    return {};
}

std::optional<AIMessageState> messageStateFromName(const QString &name)
{
    for (AIMessageState state : kStates) {
        if (messageStateName(state) == name)
            return state;
    }
    return std::nullopt;
}

bool isInFlight(AIMessageState state)
{
    return state == AIMessageState::Preparing || state == AIMessageState::Sending || state == AIMessageState::Streaming;
}

} // namespace ai::conversations
