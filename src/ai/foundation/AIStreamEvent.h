#pragma once

// AIStreamEvent: one event of an answer as the AI client yields it. In memory only.
// Thread: value type, any thread.

#include "AIFinishReason.h"
#include "AIObservedAdaptations.h"
#include "AIUsage.h"
#include "NativeCitation.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace ai {

struct AIStreamEvent
{
    struct Started
    {
        std::optional<QString> serverModel;
        std::optional<QString> requestID;
        bool operator==(const Started &) const = default;
    };
    struct TextDelta
    {
        QString text;
        bool operator==(const TextDelta &) const = default;
    };
    struct ReasoningDelta
    {
        QString text;
        bool operator==(const ReasoningDelta &) const = default;
    };
    struct Citation
    {
        NativeCitation citation;
        bool operator==(const Citation &) const = default;
    };
    struct ReplayItem
    {
        QByteArray item; // a JSON object as UTF-8, sent back unchanged in later requests
        bool operator==(const ReplayItem &) const = default;
    };
    struct Usage
    {
        AIUsage usage;
        bool operator==(const Usage &) const = default;
    };
    struct Finished
    {
        AIFinishReason reason;
        bool operator==(const Finished &) const = default;
    };
    // The request was changed after the endpoint rejected a parameter: `note` is the sentence to
    // show, `adaptations` the connection's complete new observed adaptations.
    struct Adaptation
    {
        QString note;
        AIObservedAdaptations adaptations;
        bool operator==(const Adaptation &) const = default;
    };

    std::variant<Started, TextDelta, ReasoningDelta, Citation, ReplayItem, Usage, Finished, Adaptation> value;

    bool operator==(const AIStreamEvent &) const = default;
};

} // namespace ai
