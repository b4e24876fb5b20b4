/*
 * Maps Interactions stream events to the program's own stream events by their type name. Step
 * starts only record a type under the step's index and produce no output; later deltas look that
 * type up to decide between answer text, reasoning and nothing. A step's start therefore has to be
 * decoded before its deltas. Completion, an error event or an end marker sets the done flag.
 */
#include "GeminiInteractionsDecoder.h"

#include "GeminiAdapter.h"
#include "ProviderAdapterSupport.h"
#include "ProviderErrorMapping.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ai {

using Support = ProviderAdapterSupport;

namespace {

// The text of a step delta: "text" for answer text, or the text block in "content" where a
// thought-summary delta carries it.
std::optional<QString> geminiDeltaText(const QJsonObject &delta)
{
    // An empty "text" counts as absent, so the nested "content" block still gets its turn.
    auto text = Support::jsonString(delta, QStringLiteral("text"));
    if (text && !text->isEmpty())
        return text;
    if (const auto content = Support::jsonDictionary(delta, QStringLiteral("content"))) {
        text = Support::jsonString(*content, QStringLiteral("text"));
        if (text && !text->isEmpty())
            return text;
    }
    return std::nullopt;
}

// Strips spaces and tabs from both ends but stops at a line break: " [DONE] " becomes "[DONE]",
// while "[DONE]\n" stays as it is. The result is a view into the caller's string, which must
// outlive it.
QStringView geminiTrimmedKeepingLineBreaks(QStringView text)
{
    const auto trimmable = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    while (!text.isEmpty() && trimmable(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && trimmable(text.back()))
        text.chop(1);
    return text;
}

} // namespace

GeminiInteractionsDecoder::GeminiInteractionsDecoder(QString provider, QString model, QStringList secrets)
    : m_provider(std::move(provider)), m_model(std::move(model)), m_secrets(std::move(secrets))
{ }

QList<AIStreamEvent> GeminiInteractionsDecoder::stepDelta(const QJsonObject &event) const
{
    // A missing index counts as 0 here and in "step.start", so a stream that leaves it out still
    // pairs deltas with their step.
    const qint64 index = Support::jsonInt(event, QStringLiteral("index")).value_or(0);
    const auto delta = Support::jsonDictionary(event, QStringLiteral("delta"));
    if (!delta)
        return {};
    const auto text = geminiDeltaText(*delta);
    if (!text)
        return {};
    // A step with no recorded type is treated as answer text, so its delta is not lost.
    const QString stepType = m_stepTypes.value(index, QStringLiteral("model_output"));
    // Either the step or the delta itself can mark reasoning. The delta test is a substring match,
    // so a type such as "thought_summary" qualifies even when the step's type is unknown.
    if (stepType == QLatin1String("thought")
        || Support::jsonString(*delta, QStringLiteral("type")).value_or(QString()).contains(QLatin1String("thought")))
        return {AIStreamEvent {AIStreamEvent::ReasoningDelta {*text}}};
    if (stepType == QLatin1String("model_output"))
        return {AIStreamEvent {AIStreamEvent::TextDelta {*text}}};
    // Text from steps of another type is neither answer nor reasoning and is dropped.
    return {};
}

core::Result<QList<AIStreamEvent>, AIError> GeminiInteractionsDecoder::decode(
    const std::optional<QString> &eventName, const QString &data)
{
    QList<AIStreamEvent> events;
    // Has to run before the JSON parse: "[DONE]" is not valid JSON and would otherwise be skipped
    // without ending the stream.
    if (geminiTrimmedKeepingLineBreaks(data) == u"[DONE]" || eventName == QStringLiteral("done")) {
        m_isDone = true;
        return events;
    }
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    if (!document.isObject())
        return events;
    const QJsonObject event = document.object();
    // The type inside the payload wins over the transport's event name. With neither present the
    // type is empty, matches no branch and yields no events.
    const QString type
        = Support::jsonString(event, QStringLiteral("event_type")).value_or(eventName.value_or(QString()));

    if (type == QLatin1String("interaction.created")) {
        const auto interaction = Support::jsonDictionary(event, QStringLiteral("interaction"));
        events.append(AIStreamEvent {AIStreamEvent::Started {
            interaction ? Support::jsonString(*interaction, QStringLiteral("model")) : std::nullopt,
            interaction ? Support::jsonString(*interaction, QStringLiteral("id")) : std::nullopt}});
    } else if (type == QLatin1String("step.start")) {
        const qint64 index = Support::jsonInt(event, QStringLiteral("index")).value_or(0);
        const QJsonObject step = Support::jsonDictionary(event, QStringLiteral("step")).value_or(QJsonObject());
        // A start without a type erases what an earlier step left under this index, so its deltas
        // fall back to answer text.
        const auto stepType = Support::jsonString(step, QStringLiteral("type"));
        if (stepType)
            m_stepTypes.insert(index, *stepType);
        else
            m_stepTypes.remove(index);
    } else if (type == QLatin1String("step.delta")) {
        events.append(stepDelta(event));
    } else if (type == QLatin1String("interaction.completed")) {
        m_isDone = true;
        const QJsonObject interaction
            = Support::jsonDictionary(event, QStringLiteral("interaction")).value_or(QJsonObject());
        // Usage goes out ahead of the finish, and is left out when the interaction carries none.
        if (const auto usage = Support::jsonDictionary(interaction, QStringLiteral("usage")))
            events.append(AIStreamEvent {AIStreamEvent::Usage {GeminiAdapter::interactionsUsage(*usage)}});
        events.append(AIStreamEvent {AIStreamEvent::Finished {
            GeminiAdapter::interactionsFinishReason(Support::jsonString(interaction, QStringLiteral("status")))}});
    } else if (type == QLatin1String("error")) {
        m_isDone = true;
        // The error may be nested or be the event itself. {"event_type":"error","message":"x"} has
        // no nested object, so the whole event is wrapped under "error" for the classifier.
        const QJsonObject error = Support::jsonDictionary(event, QStringLiteral("error")).value_or(event);
        return core::fail(ProviderErrorMapping::classifyStreamError(
            QJsonObject {{QStringLiteral("error"), error}}, m_provider, m_secrets));
    }
    return events;
}

} // namespace ai
