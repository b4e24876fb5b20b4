/*
 * Reads the chunks of one Chat Completions answer into stream events while holding the finish
 * back. decode() treats a chunk in a fixed order: end marker, error, start, the first choice's
 * delta, its finish reason, then usage. The finish reason is just stored in m_pendingFinish;
 * owedFinish() emits it once "[DONE]" arrives or finish() is called. The splitter can hold text
 * between chunks too, and owedFinish() releases that first, so text never follows the finish.
 */
#include "ChatStreamDecoder.h"

#include "OpenAIChatAdapter.h"
#include "ProviderAdapterSupport.h"
#include "ProviderErrorMapping.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ai {

using Support = ProviderAdapterSupport;

namespace {

// An "error" that is not an object becomes the message of one: a text as it is, any other value
// written as JSON.
QString chatErrorMessage(const QJsonValue &error)
{
    if (error.isString())
        return error.toString();
    // A QJsonDocument holds an array or an object at its top, so a bare value is wrapped first and
    // the two brackets are cut off again: 42 becomes [42] and then 42.
    const QByteArray wrapped = QJsonDocument(QJsonArray {error}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

ChatStreamDecoder::ChatStreamDecoder(AIChatDialect dialect, QString provider, QString model, QStringList secrets)
    : m_dialect(std::move(dialect)), m_provider(std::move(provider)), m_model(std::move(model)),
      m_secrets(std::move(secrets))
{ }

// g++ 12 at -O2 cannot follow the index of the event's variant through QList's growth path and warns
// that other alternatives' members may be read uninitialized; they are not (the event is built
// whole right here).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Empties the splitter, then emits the stored finish if there is one. The reset keeps a later call
// from emitting it twice, for instance when finish() follows "[DONE]".
QList<AIStreamEvent> ChatStreamDecoder::owedFinish()
{
    QList<AIStreamEvent> events = m_splitter.takePending();
    if (m_pendingFinish) {
        // A refusal seen in an earlier delta outranks the provider's reason: refusal text followed
        // by "stop" still finishes as a refusal.
        AIFinishReason reason = m_sawRefusal ? AIFinishReason::refusal() : std::move(*m_pendingFinish);
        m_pendingFinish.reset();
        events.append(AIStreamEvent {AIStreamEvent::Finished {std::move(reason)}});
    }
    return events;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

core::Result<QList<AIStreamEvent>, AIError> ChatStreamDecoder::decode(
    const std::optional<QString> &, const QString &data)
{
    // The marker is not JSON, so it must be tested before parsing, which would drop it as a
    // non-object and lose the owed finish.
    if (data.trimmed() == QLatin1String("[DONE]")) {
        m_isDone = true;
        return owedFinish();
    }
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    if (!document.isObject())
        return QList<AIStreamEvent>();
    const QJsonObject chunk = document.object();

    if (chunk.contains(QLatin1String("error"))) {
        const QJsonValue error = chunk.value(QLatin1String("error"));
        // Whatever form the error had, the classifier receives an object under "error".
        const QJsonObject errorObject
            = error.isObject() ? error.toObject() : QJsonObject {{QStringLiteral("message"), chatErrorMessage(error)}};
        return core::fail(ProviderErrorMapping::classifyStreamError(
            QJsonObject {{QStringLiteral("error"), errorObject}}, m_provider, m_secrets));
    }

    QList<AIStreamEvent> events;
    // The first chunk that is no error gives the model and the id; those of later chunks are not
    // read.
    if (!m_started) {
        m_started = true;
        events.append(AIStreamEvent {AIStreamEvent::Started {
            Support::jsonString(chunk, QStringLiteral("model")), Support::jsonString(chunk, QStringLiteral("id"))}});
    }

    const auto choices = Support::jsonDictionaryArray(chunk, QStringLiteral("choices"));
    // A chunk may come with no choices, as one that carries just usage does; it then falls through
    // to the usage step. Choices after the first are not read.
    if (choices && !choices->isEmpty()) {
        const QJsonObject &choice = choices->first();
        if (const auto delta = Support::jsonDictionary(choice, QStringLiteral("delta"))) {
            for (const QString &field : std::as_const(m_dialect.reasoningDeltaFields)) {
                const auto reasoning = Support::jsonString(*delta, field);
                if (reasoning && !reasoning->isEmpty())
                    events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {*reasoning}});
            }
            const auto content = Support::jsonString(*delta, QStringLiteral("content"));
            if (content && !content->isEmpty()) {
                // The splitter may keep a tail that could belong to a tag, so fewer characters can
                // come out than went in.
                if (m_dialect.stripInlineThinkTags)
                    events.append(m_splitter.split(*content));
                else
                    events.append(AIStreamEvent {AIStreamEvent::TextDelta {*content}});
            } else if (const auto parts = Support::jsonDictionaryArray(*delta, QStringLiteral("content"))) {
                // Content can also be a list of parts. A "thinking" part nests its texts in a list
                // of its own and gives reasoning; a part with a plain "text" gives answer text.
                // Neither passes through the splitter.
                for (const QJsonObject &part : *parts) {
                    const auto thinking = Support::jsonDictionaryArray(part, QStringLiteral("thinking"));
                    if (Support::jsonString(part, QStringLiteral("type")) == QLatin1String("thinking") && thinking) {
                        for (const QJsonObject &piece : *thinking) {
                            if (const auto text = Support::jsonString(piece, QStringLiteral("text")))
                                events.append(AIStreamEvent {AIStreamEvent::ReasoningDelta {*text}});
                        }
                    } else if (const auto text = Support::jsonString(part, QStringLiteral("text"))) {
                        events.append(AIStreamEvent {AIStreamEvent::TextDelta {*text}});
                    }
                }
            }
            // A refusal is the answer the learner gets: shown as text, finished as a refusal.
            const auto refusal = Support::jsonString(*delta, QStringLiteral("refusal"));
            if (refusal && !refusal->isEmpty()) {
                m_sawRefusal = true;
                events.append(AIStreamEvent {AIStreamEvent::TextDelta {*refusal}});
            }
        }
        if (const auto finishReason = Support::jsonString(choice, QStringLiteral("finish_reason"))) {
            // This value and "error" below report a failure, not an end. The result then carries
            // the error alone, so events gathered from this chunk are not delivered.
            if (*finishReason == QLatin1String("insufficient_system_resource"))
                return core::fail(AIError::providerUnavailable(m_provider, std::nullopt, false));
            if (*finishReason == QLatin1String("error"))
                return core::fail(AIError::network(QStringLiteral("stream error"), false));
            // Stored and not emitted, because usage may still follow in this chunk or a later one.
            m_pendingFinish = OpenAIChatAdapter::mapFinishReason(*finishReason);
        }
    }
    if (const auto usage = Support::jsonDictionary(chunk, QStringLiteral("usage")))
        events.append(AIStreamEvent {AIStreamEvent::Usage {OpenAIChatAdapter::parseUsage(*usage)}});
    return events;
}

// Settles what is owed when the bytes end without "[DONE]". With no stored finish and no held text
// there is nothing to hand out.
QList<AIStreamEvent> ChatStreamDecoder::finish()
{
    if (!m_pendingFinish && m_splitter.pending().isEmpty())
        return {};
    // Must be read before owedFinish() clears the stored reason. Held text without a finish reason
    // is still emitted, but isDone() stays as it was, so the caller can tell that no finish came.
    const bool hadFinish = m_pendingFinish.has_value();
    QList<AIStreamEvent> events = owedFinish();
    if (hadFinish)
        m_isDone = true;
    return events;
}

} // namespace ai
