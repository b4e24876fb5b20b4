/*
 * Carries one AI request to its end and writes what happens into a shared event buffer. The outer
 * loop makes one attempt at a time and lets the error choose what follows: resend once with an
 * adapted request, wait and retry, or fail the buffer. An attempt resolves the connection, opens
 * the transport and reads the body as an error, a JSON document or an event stream. Events are
 * pushed while reading, so a failure after a 2xx head is rewritten to one that is not retried;
 * otherwise the reader could get the same text twice.
 */
#include "AIClientRun.h"

#include "AITransport.h"
#include "ProviderAdapterSupport.h"
#include "ProviderAdapters.h"
#include "ProviderErrorMapping.h"
#include "SSELineDecoder.h"
#include "SecretRedaction.h"

namespace ai {

// With maxRetries 2, a documented rejection waits 2.0, then 6.0, then gives none. A rate limit
// carrying retryAfter 30 waits 30 instead, but still counts against the same maximum.
std::optional<double> AIClientRun::retryDelay(const AIError &error, int retriesMade, int maxRetries)
{
    const double standardDelay = retriesMade == 0 ? 2.0 : 6.0;
    bool retryable = false;
    double delay = standardDelay;
    switch (error.errorCase()) {
    case AIError::Case::rateLimited:
        retryable = true;
        if (error.retryAfter())
            delay = double(*error.retryAfter());
        break;
    // A retry needs proof that the provider did not take the request on: a documented rejection
    // here, or a network failure before sending below. Without it, a repeat could have the same
    // request answered twice.
    case AIError::Case::providerUnavailable:
        retryable = error.documentedRejection();
        break;
    case AIError::Case::network:
        retryable = error.neverSent();
        break;
    default:
        break;
    }
    if (!retryable || retriesMade >= maxRetries)
        return std::nullopt;
    return delay;
}

// Each error that retryDelay would accept becomes a network error with a false flag, which it
// turns down. An undocumented unavailability is already not retryable and passes unchanged.
AIError AIClientRun::afterAnswerBegan(const AIError &error)
{
    switch (error.errorCase()) {
    case AIError::Case::rateLimited:
        return AIError::network(error.detail(), false);
    case AIError::Case::providerUnavailable:
        return error.documentedRejection() ? AIError::network(std::nullopt, false) : error;
    case AIError::Case::network:
        return AIError::network(error.detail(), false);
    default:
        return error;
    }
}

// The arguments are taken by value because they must live in this coroutine's frame: attempt
// receives them by reference and suspends while using them.
QCoro::Task<> AIClientRun::run(AIClient client, AIRequest request, AIConnection connection, QString accountKey,
    std::optional<QString> keyOverride, std::shared_ptr<AIEventBuffer> buffer)
{
    const core::CancelToken cancel = buffer->cancelToken();
    int retriesMade = 0;
    bool adapted = false;
    for (;;) {
        const core::Result<void, AIError> outcome
            = co_await attempt(client, request, connection, accountKey, keyOverride, *buffer);
        if (outcome.ok()) {
            buffer->finish();
            break;
        }
        const AIError &error = outcome.error();
        // This case is handled before retryDelay, which would refuse it. A second unsupported
        // parameter in the same run finds adapted set, gets no translation and ends the run with
        // its own error.
        if (error.errorCase() == AIError::Case::unsupportedParameter) {
            std::optional<AIClient::Translation> translation;
            if (!adapted)
                translation = client.translate(error.name(), error.detail(), request, connection);
            if (!translation) {
                buffer->fail(error);
                break;
            }
            // The note is pushed before the resend, so the reader sees it ahead of the answer's
            // events.
            buffer->push(AIStreamEvent {AIStreamEvent::Adaptation {translation->note, translation->adaptations}});
            // Replacing the whole record loses nothing, since translate starts from a copy of the
            // connection's earlier adaptations. The resend leaves retriesMade alone, so it uses up
            // no retry.
            connection.observedAdaptations = translation->adaptations;
            request = translation->request;
            adapted = true;
            continue;
        }
        const std::optional<double> delay = retryDelay(error, retriesMade, client.m_maxAutomaticRetries);
        if (!delay) {
            buffer->fail(error);
            break;
        }
        ++retriesMade;
        // A wait cut short reports cancellation, not the error that led to the wait.
        const bool slept = co_await client.m_sleep(*delay, cancel);
        if (!slept) {
            buffer->fail(AIError::cancelled());
            break;
        }
    }
    // Whatever ended the run, nothing of it may still be running.
    cancel.cancel();
}

QCoro::Task<core::Result<void, AIError>> AIClientRun::attempt(const AIClient &client, const AIRequest &request,
    const AIConnection &connection, const QString &accountKey, const std::optional<QString> &keyOverride,
    AIEventBuffer &buffer)
{
    const core::CancelToken cancel = buffer.cancelToken();
    // Checked before anything is resolved or opened, so a run cancelled between attempts sends no
    // further request.
    if (cancel.isCancelled())
        co_return core::fail(AIError::cancelled());
    CORE_CO_TRY_ASSIGN(const ResolvedConnection resolved, client.resolve(connection, accountKey, keyOverride, {}));
    const AIProviderAdapter &adapter = providerAdapter(connection.wireProtocol);
    CORE_CO_TRY_ASSIGN(core::HttpRequest http, adapter.makeRequest(request, resolved));
    // The transport's whole-transfer limit bounds an answer; the idle limit is the adapter's.
    http.deadline = std::chrono::milliseconds(0);

    CORE_CO_TRY_ASSIGN(auto opened, co_await client.transport().open(std::move(http), cancel));
    const std::shared_ptr<AIResponseStream> body = std::move(opened);
    const QStringList secrets = ProviderAdapterSupport::connectionSecrets(resolved);
    const AIHttpHead head = body->head();
    // HTTP errors skip afterAnswerBegan: no answer has begun, so a refusal may still be retried.
    // The abort is needed because collecting can stop before the body ends.
    if (head.status < 200 || head.status > 299) {
        const QByteArray errorBody = co_await collectErrorBody(body);
        body->abort();
        co_return core::fail(ProviderErrorMapping::mapHTTPError(
            head.status, head.headers, errorBody, resolved.providerName, request.model, secrets));
    }

    const Attempt reading {client, request, resolved, adapter, secrets, buffer};
    // A server may answer a streaming request with plain JSON. The test is a lower-cased substring
    // match, so "Application/JSON; charset=utf-8" also selects the JSON reader.
    const bool eventStream = request.parameters.streaming
        && !QString::fromLatin1(head.header("content-type")).toLower().contains(u"application/json");
    core::Result<void, AIError> read;
    if (eventStream)
        read = co_await readEventStream(reading, body);
    else
        read = co_await readJSONBody(reading, body);
    // Needed after success too: the event reader stops once its decoder is done, even if the body
    // has more to give.
    body->abort();
    if (!read)
        co_return core::fail(afterAnswerBegan(read.error()));
    co_return core::Result<void, AIError>();
}

// Returns at most one byte more than maxErrorBodyBytes. That extra byte keeps a body over the
// limit distinguishable from one that fits exactly.
QCoro::Task<QByteArray> AIClientRun::collectErrorBody(std::shared_ptr<AIResponseStream> body)
{
    QByteArray collected;
    while (collected.size() <= AIClient::maxErrorBodyBytes) {
        auto chunk = co_await body->next();
        // A failure while collecting ends the collecting; the bytes so far still tell the error.
        if (!chunk || !*chunk)
            break;
        collected.append(**chunk);
    }
    collected.truncate(AIClient::maxErrorBodyBytes + 1);
    co_return QByteArray(collected);
}

// Nothing reaches the buffer until the whole body has arrived and parsed, so a failure here
// delivers no partial answer. The size is checked after each append and may pass the limit by part
// of a chunk.
QCoro::Task<core::Result<void, AIError>> AIClientRun::readJSONBody(
    Attempt attempt, std::shared_ptr<AIResponseStream> body)
{
    QByteArray collected;
    for (;;) {
        CORE_CO_TRY_ASSIGN(auto chunk, co_await body->next());
        if (!chunk)
            break;
        collected.append(*chunk);
        if (collected.size() > AIClient::maxJSONBodyBytes)
            co_return core::fail(AIError::malformedResponse(QStringLiteral("Response too large")));
    }
    CORE_CO_TRY_ASSIGN(auto events, attempt.adapter.parseResponse(collected));
    for (AIStreamEvent &event : events)
        attempt.buffer.push(std::move(event));
    co_return core::Result<void, AIError>();
}

// Each chunk goes through the line decoder, then the provider's decoder, then into the buffer.
// Events already pushed stay with the reader when a later step fails.
QCoro::Task<core::Result<void, AIError>> AIClientRun::readEventStream(
    Attempt attempt, std::shared_ptr<AIResponseStream> body)
{
    SSELineDecoder lines;
    const std::unique_ptr<AIStreamDecoding> decoder
        = attempt.adapter.makeStreamDecoder(attempt.request, attempt.resolved);
    qint64 answerBytes = 0;
    bool stopped = false;
    while (!stopped) {
        CORE_CO_TRY_ASSIGN(auto chunk, co_await body->next());
        if (!chunk)
            break;
        for (const SSEEvent &sse : lines.feed(*chunk)) {
            CORE_CO_TRY_ASSIGN(auto events, decoder->decode(sse.name(), sse.data()));
            for (AIStreamEvent &event : events) {
                if (const auto *text = std::get_if<AIStreamEvent::TextDelta>(&event.value)) {
                    // The limit counts UTF-8 bytes of text deltas, not characters: "é" adds 2. The
                    // delta that crosses it is not pushed.
                    answerBytes += text->text.toUtf8().size();
                    if (answerBytes > AIClient::maxAnswerTextBytes)
                        co_return core::fail(AIError::malformedResponse(QStringLiteral("Answer too long")));
                }
                attempt.buffer.push(std::move(event));
            }
            // Checked after each SSE event, so anything behind the end marker in the same chunk is
            // ignored, and an overflow there no longer matters.
            if (decoder->isDone()) {
                stopped = true;
                break;
            }
        }
        if (!stopped && lines.overflowed())
            co_return core::fail(AIError::malformedResponse(QStringLiteral("Response too large")));
    }

    // The body may end without the blank line that closes its last event; that pending event can
    // still complete the answer.
    if (!decoder->isDone()) {
        if (const std::optional<SSEEvent> pending = lines.finishBody()) {
            CORE_CO_TRY_ASSIGN(auto events, decoder->decode(pending->name(), pending->data()));
            for (AIStreamEvent &event : events)
                attempt.buffer.push(std::move(event));
        }
    }
    // Events the decoder still holds are pushed before the outcome is decided, so the reader gets
    // them even if the read then fails.
    for (AIStreamEvent &event : decoder->finish())
        attempt.buffer.push(std::move(event));
    if (decoder->isDone())
        co_return core::Result<void, AIError>();
    // A body with SSE fields was a real stream that broke off. Without any, it was something else,
    // and up to three of its lines become the error detail, redacted because a server can echo
    // credentials.
    if (lines.sawField())
        co_return core::fail(AIError::network(QStringLiteral("stream ended early"), false));
    const QString unrecognised = lines.unrecognisedLines().mid(0, 3).join(u'\n');
    co_return core::fail(AIError::malformedResponse(SecretRedaction::redactSecrets(unrecognised, attempt.secrets)));
}

} // namespace ai
