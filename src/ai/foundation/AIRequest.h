#pragma once

// AIRequest: one provider-neutral generation request. Thread: value type, any thread. In memory only.

#include "AIParameters.h"
#include "AIResponseFormat.h"
#include "AITurn.h"

#include <QList>
#include <QString>

namespace ai {

struct AIRequest
{
    QString model;
    QString system; // empty when there is no system instruction
    QList<AITurn> turns; // oldest first
    AIParameters parameters;
    AIResponseFormat responseFormat;
    bool wantsNativeCitations = false;

    bool operator==(const AIRequest &) const = default;
};

} // namespace ai
