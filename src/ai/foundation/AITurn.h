#pragma once

// AITurn: one turn of a request. Thread: value type, any thread. In memory only.

#include "AIContentPart.h"
#include "AIRole.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace ai {

struct AITurn
{
    AIRole role = AIRole::user;
    QList<AIContentPart> parts;
    // Opaque items of an earlier answer (JSON objects as UTF-8), sent back unchanged with the turn.
    QList<QByteArray> replayItems;
    // Reasoning of an earlier assistant answer, for providers that want it back.
    std::optional<QString> reasoningEcho;

    bool operator==(const AITurn &) const = default;
};

} // namespace ai
