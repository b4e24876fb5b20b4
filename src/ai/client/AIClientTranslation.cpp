/*
 * Turns a provider's complaint about one parameter into a changed request, a changed adaptation
 * record and a note for the user. The parameter name picks the remedy: lower or rename the output
 * limit, drop an optional field, or step down to a simpler JSON mode. Remedies that alter the
 * record first check whether it already holds them and then return nothing, which makes the caller
 * report the original error instead of resending the same request. The connection passed in is not
 * modified; the caller adopts the returned record.
 */
#include "AIClient.h"
#include "ai/foundation/AIModelCapabilities.h"

#include <QCoreApplication>

namespace ai {

namespace aiClientTranslationDetail {

// Free functions have no class context for translation, so the context is named here; catalogue
// entries for these notes must sit under it.
QString tr(const char *text)
{
    return QCoreApplication::translate("ai::AIClient", text);
}

// Entries must be lower case, because translate lower-cases the detail before it is searched for
// them.
const QStringList &limitWords()
{
    static const QStringList words {QStringLiteral("less than"), QStringLiteral("at most"), QStringLiteral("maximum"),
        QStringLiteral("exceed"), QStringLiteral("too large"), QStringLiteral("<=")};
    return words;
}

const QStringList &droppableParameters()
{
    static const QStringList names {QStringLiteral("temperature"), QStringLiteral("top_p"),
        QStringLiteral("reasoning_effort"), QStringLiteral("reasoning"), QStringLiteral("reasoning.effort"),
        QStringLiteral("thinking"), QStringLiteral("enable_thinking"), QStringLiteral("thinking_level"),
        QStringLiteral("output_config")};
    return names;
}

// Compared with the recorded name, so "reasoning.effort" is absent: droppedParameter has turned it
// into "reasoning" by then.
const QStringList &reasoningParameters()
{
    static const QStringList names {QStringLiteral("reasoning_effort"), QStringLiteral("reasoning"),
        QStringLiteral("thinking_level"), QStringLiteral("output_config")};
    return names;
}

const QStringList &thinkingParameters()
{
    static const QStringList names {QStringLiteral("thinking"), QStringLiteral("enable_thinking")};
    return names;
}

bool containsAnyWord(const QString &text, const QStringList &words)
{
    for (const QString &word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

// Lowering the value is tried before renaming the field. Asked for 8000 with a known maximum of
// 4096 and a detail saying "at most 4096", the request is resent with 4096 and the record
// unchanged.
std::optional<AIClient::Translation> outputLimit(const QString &detail, const AIRequest &request,
    const AIConnection &connection, const AIProviderCatalogue &catalogue)
{
    const AIObservedAdaptations &adaptations = connection.observedAdaptations;
    const AIModelCapabilities capabilities
        = AIModelCapabilities::resolve(connection, request.model, catalogue.preset(connection.presetID));
    const qint64 asked = request.parameters.maxOutputTokens;
    // The strict comparison stops a repeat: once the limit equals the model's maximum, lowering no
    // longer applies and the rename below is considered.
    if (containsAnyWord(detail, limitWords()) && capabilities.maxOutputTokens
        && *capabilities.maxOutputTokens < asked) {
        AIRequest lowered = request;
        lowered.parameters.maxOutputTokens = *capabilities.maxOutputTokens;
        return AIClient::Translation {std::move(lowered), adaptations,
            tr("Output limit lowered to %1 tokens, this model's maximum.").arg(*capabilities.maxOutputTokens)};
    }
    if (connection.wireProtocol != AIWireProtocol::openAIChat)
        return std::nullopt;
    const QString field = connection.dialect.maxTokensField;
    // One rename per field; without this check the same swap would be offered again after it had
    // failed.
    if (adaptations.renamedFields.contains(field))
        return std::nullopt;
    // The swap goes both ways: "max_tokens" becomes "max_completion_tokens", and a dialect that
    // uses another field gets "max_tokens".
    const QString target = field == QStringLiteral("max_tokens") ? QStringLiteral("max_completion_tokens")
                                                                 : QStringLiteral("max_tokens");
    AIObservedAdaptations renamed = adaptations;
    // The request itself stays as it was; the new field name travels in the adaptation record
    // alone.
    renamed.renamedFields.insert(field, target);
    return AIClient::Translation {request, std::move(renamed),
        tr("Used \u201C%1\u201D = %2 instead of \u201C%3\u201D.").arg(target).arg(asked).arg(field)};
}

std::optional<AIClient::Translation> droppedParameter(
    const QString &name, const AIRequest &request, const AIConnection &connection)
{
    // The nested name is recorded under its parent field, so a complaint about either one counts
    // as the same drop. The note still shows the name the provider used.
    const QString recorded = name == QStringLiteral("reasoning.effort") ? QStringLiteral("reasoning") : name;
    AIObservedAdaptations adaptations = connection.observedAdaptations;
    if (adaptations.droppedOptionalFields.contains(recorded))
        return std::nullopt;
    adaptations.droppedOptionalFields.insert(recorded);
    // Besides the record, the matching request value is cleared where there is one:
    // "output_config" clears the reasoning effort, "enable_thinking" the thinking switch.
    AIRequest changed = request;
    if (name == QStringLiteral("temperature"))
        changed.parameters.temperature.reset();
    if (name == QStringLiteral("top_p"))
        changed.parameters.topP.reset();
    if (reasoningParameters().contains(recorded))
        changed.parameters.reasoningEffort.reset();
    if (thinkingParameters().contains(recorded))
        changed.parameters.thinkingEnabled.reset();
    return AIClient::Translation {std::move(changed), std::move(adaptations),
        tr("Sent without \u201C%1\u201D \u2014 this model does not accept it.").arg(name)};
}

} // namespace aiClientTranslationDetail

// The lookup is case-sensitive and translate does not lower-case the name, so entries must match
// the spelling that the error carries.
const QSet<QString> &AIClient::outputLimitFieldNames()
{
    static const QSet<QString> names {QStringLiteral("max_tokens"), QStringLiteral("max_completion_tokens"),
        QStringLiteral("max_output_tokens"), QStringLiteral("maxoutputtokens")};
    return names;
}

// Returns nothing for an unnamed or unknown parameter. A missing detail becomes empty text, which
// rules out lowering the limit but not renaming its field.
std::optional<AIClient::Translation> AIClient::translate(const std::optional<QString> &name,
    const std::optional<QString> &detail, const AIRequest &request, const AIConnection &connection) const
{
    namespace d = aiClientTranslationDetail;
    if (!name)
        return std::nullopt;
    const QString &parameter = *name;
    const QString detailText = detail ? detail->toLower() : QString();
    AIObservedAdaptations adaptations = connection.observedAdaptations;

    if (outputLimitFieldNames().contains(parameter))
        return d::outputLimit(detailText, request, connection, m_catalogue);
    if (d::droppableParameters().contains(parameter))
        return d::droppedParameter(parameter, request, connection);
    if (parameter == QStringLiteral("stream_options")) {
        if (adaptations.noStreamOptions)
            return std::nullopt;
        adaptations.noStreamOptions = true;
        return Translation {
            request, adaptations, d::tr("Sent without \u201Cstream_options\u201D; token usage may be estimated.")};
    }
    // The fallback moves one step per call: unset to "json_object", then "prompt", then no remedy.
    // A run adapts once, so reaching "prompt" takes a connection that already records
    // "json_object".
    if (parameter == QStringLiteral("response_format") || parameter == QStringLiteral("text.format")) {
        if (!adaptations.jsonFallback)
            adaptations.jsonFallback = QStringLiteral("json_object");
        else if (*adaptations.jsonFallback == QStringLiteral("json_object"))
            adaptations.jsonFallback = QStringLiteral("prompt");
        else
            return std::nullopt;
        return Translation {
            request, adaptations, d::tr("Used a simpler JSON mode; the result is still checked by the app.")};
    }
    // Limited to stateless endpoints, since the note tells the user that responses are not kept.
    if (parameter == QStringLiteral("store")) {
        if (!connection.endpointIsStateless || adaptations.droppedOptionalFields.contains(QStringLiteral("store")))
            return std::nullopt;
        adaptations.droppedOptionalFields.insert(QStringLiteral("store"));
        return Translation {
            request, adaptations, d::tr("Sent without \u201Cstore\u201D; this endpoint does not keep responses.")};
    }
    return std::nullopt;
}

} // namespace ai
