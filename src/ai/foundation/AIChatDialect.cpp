/*
 * Writes the wire switches of a chat provider as JSON and reads them back. Reading starts from a
 * default-built dialect and overwrites only the fields whose keys carry a value, so the defaults
 * live in the struct alone. For example, an object holding only "includeUsageOption": false
 * changes that field and leaves the other ten at their defaults.
 */
#include "AIChatDialect.h"

#include "AIJson.h"

#include <QJsonArray>

namespace ai {

using namespace core::json;

QJsonObject AIChatDialect::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("maxTokensField"), maxTokensField);
    o.insert(QStringLiteral("reasoningDeltaFields"), QJsonArray::fromStringList(reasoningDeltaFields));
    o.insert(QStringLiteral("includeUsageOption"), includeUsageOption);
    o.insert(QStringLiteral("thinkingToggle"), thinkingToggle);
    o.insert(QStringLiteral("reasoningEffortField"), reasoningEffortField);
    o.insert(QStringLiteral("jsonModeNeedsWordJSON"), jsonModeNeedsWordJSON);
    o.insert(QStringLiteral("responseFormat"), rawValue(responseFormat));
    o.insert(QStringLiteral("echoReasoningContent"), echoReasoningContent);
    o.insert(QStringLiteral("stripInlineThinkTags"), stripInlineThinkTags);
    o.insert(QStringLiteral("requestEncryptedReasoning"), requestEncryptedReasoning);
    o.insert(QStringLiteral("geminiAPI"), geminiAPI);
    return o;
}

core::Result<AIChatDialect, core::DecodeError> AIChatDialect::fromJson(const QJsonObject &o)
{
    AIChatDialect d;
    // Each pair ties a key to the address of the field in d that it fills, so a new text switch
    // needs one more pair here and one more insert in toJson.
    for (auto [key, field] :
        {std::pair {u"maxTokensField", &d.maxTokensField}, std::pair {u"thinkingToggle", &d.thinkingToggle},
            std::pair {u"reasoningEffortField", &d.reasoningEffortField}, std::pair {u"geminiAPI", &d.geminiAPI}}) {
        // A failed read returns from fromJson at once, and the partly filled d is discarded.
        CORE_TRY_ASSIGN(auto value, optionalString(o, QStringView(key)));
        if (value)
            *field = *value;
    }
    // The flags need their own loop because a braced list holds one element type, and these pairs
    // point to bool instead of QString.
    for (auto [key, field] : {std::pair {u"includeUsageOption", &d.includeUsageOption},
             std::pair {u"jsonModeNeedsWordJSON", &d.jsonModeNeedsWordJSON},
             std::pair {u"echoReasoningContent", &d.echoReasoningContent},
             std::pair {u"stripInlineThinkTags", &d.stripInlineThinkTags},
             std::pair {u"requestEncryptedReasoning", &d.requestEncryptedReasoning}}) {
        CORE_TRY_ASSIGN(auto value, optionalBool(o, QStringView(key)));
        if (value)
            *field = *value;
    }
    // A stored list replaces the default pair of field names as a whole; the two are not merged.
    CORE_TRY_ASSIGN(auto fields, aijson::optionalStringArray(o, QStringLiteral("reasoningDeltaFields")));
    if (fields)
        d.reasoningDeltaFields = *fields;
    // The level is stored as its raw name, which structuredOutputLevelFromRaw maps back to the
    // enum.
    CORE_TRY_ASSIGN(auto level,
        aijson::optionalEnum<StructuredOutputLevel>(
            o, QStringLiteral("responseFormat"), &structuredOutputLevelFromRaw));
    if (level)
        d.responseFormat = *level;
    return d;
}

} // namespace ai
