#pragma once

// AIChatDialect: the eleven per-provider wire switches (output-limit field, reasoning fields,
// thinking toggle, JSON modes, Gemini API ...). Decoding is tolerant of missing keys: each falls
// back to its default, and an empty object is the default dialect; a present key of the wrong
// JSON type, or an unknown responseFormat, fails. The encoder writes all eleven keys.
// Thread: value type, any thread.

#include "CapabilityValues.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ai {

struct AIChatDialect
{
    QString maxTokensField = QStringLiteral("max_tokens");
    QStringList reasoningDeltaFields {QStringLiteral("reasoning_content"), QStringLiteral("reasoning")};
    bool includeUsageOption = true;
    QString thinkingToggle = QStringLiteral("none"); // "thinkingTypeObject", "enableThinkingFlag", else nothing
    QString reasoningEffortField = QStringLiteral("reasoning_effort"); // "none": not sent
    bool jsonModeNeedsWordJSON = false;
    StructuredOutputLevel responseFormat = StructuredOutputLevel::jsonObject;
    bool echoReasoningContent = false;
    bool stripInlineThinkTags = true;
    bool requestEncryptedReasoning = false;
    QString geminiAPI = QStringLiteral("interactions"); // "generateContent" selects the legacy API

    QJsonObject toJson() const;
    static core::Result<AIChatDialect, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIChatDialect &) const = default;
};

} // namespace ai
