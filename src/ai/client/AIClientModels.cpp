/*
 * Lists an endpoint's models and tests a connection, either through that listing or through a
 * short message. The public methods forward to free coroutines that take the client by value, so a
 * run works on its own copy while it is suspended. The message test reads a normal stream() to its
 * end, and both kinds of test pass through testResult(), which dates and times the outcome.
 */
#include "AIClient.h"
#include "AITransport.h"
#include "ProviderAdapterSupport.h"
#include "ProviderAdapters.h"
#include "ProviderErrorMapping.h"
#include "core/Graphemes.h"
#include "core/OffThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

namespace ai {

namespace aiClientModelsDetail {

// The context string is part of the lookup: changing it detaches these texts from their
// translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("ai::AIClient", text);
}

// A list of a few megabytes takes longer than a frame to read, and the model refresh waits on the
// GUI thread.
core::Result<QList<DiscoveredModel>, AIError> parseModelList(AIWireProtocol protocol, QByteArray body)
{
    // The adapter is looked up again from the protocol, so the caller passes plain values to the
    // other thread and not a reference.
    return providerAdapter(protocol).parseModels(body);
}

// The parameters are values because the coroutine outlives the call that started it; a reference
// could dangle after the first suspension.
QCoro::Task<core::Result<QList<DiscoveredModel>, AIError>> listModelsWith(AIClient client, AIConnection connection,
    QString accountKey, std::optional<QString> keyOverride, core::CancelToken cancel)
{
    // No header overrides are given here, so the extra header values come from the vault.
    CORE_CO_TRY_ASSIGN(const auto resolved, client.resolve(connection, accountKey, keyOverride, {}));
    const AIProviderAdapter &adapter = providerAdapter(connection.wireProtocol);
    std::optional<core::HttpRequest> request = adapter.makeModelsRequest(resolved);
    // An adapter without a models request gives an empty list as a success, and nothing is sent.
    // modelsSummary() has its own wording for that case.
    if (!request)
        co_return QList<DiscoveredModel>();
    // Both limits replace whatever the adapter put into the request.
    request->timeout = std::chrono::seconds(30);
    request->deadline = std::chrono::milliseconds(0);
    CORE_CO_TRY_ASSIGN(
        auto fetched, co_await client.transport().data(std::move(*request), AIClient::maxModelListBytes, cancel));
    const AIHttpResponse &response = fetched;
    // Everything outside 200 to 299 is an error, so a 304 that arrives here is one too and its
    // body is never parsed as a list.
    if (response.head.status < 200 || response.head.status > 299)
        co_return core::fail(
            ProviderErrorMapping::mapHTTPError(response.head.status, response.head.headers, response.body,
                resolved.providerName, connection.defaultModel, ProviderAdapterSupport::connectionSecrets(resolved)));
    co_return co_await core::offThread(&parseModelList, connection.wireProtocol, response.body);
}

QString modelsSummary(const QList<DiscoveredModel> &models, const QString &defaultModel)
{
    if (models.isEmpty())
        return tr("Key accepted. This endpoint does not list models.");
    // The ids must match exactly, including case: "Model-A" is not found as "model-a".
    const bool listed = std::any_of(
        models.begin(), models.end(), [&](const DiscoveredModel &model) { return model.id == defaultModel; });
    // Each arg() fills the lowest-numbered marker left, so the count has to go in before the model
    // name. With 12 models and the default "m1" this reads "12 models available, including m1".
    if (listed)
        return tr("Key accepted. %1 models available, including %2.").arg(models.size()).arg(defaultModel);
    return tr("Key accepted. %1 models available; \u201C%2\u201D is not in the list \u2014 it will be used as typed.")
        .arg(models.size())
        .arg(defaultModel);
}

// Falls back to the error's kind when it has no message.
QString failureSummary(const AIError &error)
{
    const QString message = error.message();
    return message.isEmpty() ? error.kind() : message;
}

AIConnectionTestResult testResult(AIConnectionTestResult::Outcome outcome, QString summary,
    const QElapsedTimer &elapsed, std::optional<QString> serverModel, const QString &method)
{
    AIConnectionTestResult result;
    result.date = QDateTime::currentDateTimeUtc();
    result.outcome = outcome;
    result.summary = std::move(summary);
    // The clock is read here, at the end, so the latency covers resolving, sending and reading the
    // answer, not just the network.
    result.latencyMilliseconds = elapsed.elapsed();
    result.serverModel = std::move(serverModel);
    result.method = method;
    return result;
}

// Errors are turned into results with outcome `failure`, so the caller has a single shape to
// handle.
QCoro::Task<AIClient::TestOutcome> testConnectionWith(AIClient client, AIConnection connection, QString accountKey,
    AIConnectionTestMethod method, std::optional<QString> keyOverride)
{
    using Outcome = AIConnectionTestResult::Outcome;
    QElapsedTimer elapsed;
    elapsed.start();
    if (method == AIConnectionTestMethod::models) {
        const QString name = QStringLiteral("models");
        // Passes a default token, since testConnection() takes none from its caller.
        auto models = co_await listModelsWith(client, connection, accountKey, keyOverride, {});
        if (!models)
            co_return AIClient::TestOutcome {
                testResult(Outcome::failure, failureSummary(models.error()), elapsed, std::nullopt, name),
                std::nullopt};
        // An empty list is still a success. This is the one path that hands the models out along
        // with the result.
        co_return AIClient::TestOutcome {
            testResult(Outcome::success, modelsSummary(*models, connection.defaultModel), elapsed, std::nullopt, name),
            *models};
    }

    const QString name = QStringLiteral("message");
    // Uses the same path as a real request, so the client's own retries and adaptations apply to
    // the test as well.
    AIEventStream stream = client.stream(AIClient::testRequest(connection), connection, accountKey, keyOverride);
    QString text;
    std::optional<QString> serverModel;
    // next() has three outcomes: an error fails the test even if text had already arrived, an
    // empty value ends the stream, and anything else is an event.
    for (;;) {
        auto next = co_await stream.next();
        if (!next)
            co_return AIClient::TestOutcome {
                testResult(Outcome::failure, failureSummary(next.error()), elapsed, std::nullopt, name), std::nullopt};
        if (!*next)
            break;
        const AIStreamEvent &event = **next;
        // Other events are passed over. A start event that names no model leaves an earlier name
        // in place.
        if (const auto *delta = std::get_if<AIStreamEvent::TextDelta>(&event.value))
            text += delta->text;
        else if (const auto *started = std::get_if<AIStreamEvent::Started>(&event.value);
                 started && started->serverModel)
            serverModel = started->serverModel;
    }
    // Trimming comes first, so leading blanks do not use up the 40 characters. The reply is not
    // compared with the requested word: any stream that ends without an error passes, and an empty
    // reply is shown as an ellipsis.
    const QString reply = core::graphemePrefix(text.trimmed(), 40);
    const QString summary
        = tr("Test message answered: \u201C%1\u201D").arg(reply.isEmpty() ? QStringLiteral("\u2026") : reply);
    co_return AIClient::TestOutcome {testResult(Outcome::success, summary, elapsed, serverModel, name), std::nullopt};
}

} // namespace aiClientModelsDetail

QCoro::Task<core::Result<QList<DiscoveredModel>, AIError>> AIClient::listModels(
    AIConnection connection, QString accountKey, std::optional<QString> keyOverride, core::CancelToken cancel) const
{
    return aiClientModelsDetail::listModelsWith(
        *this, std::move(connection), std::move(accountKey), std::move(keyOverride), std::move(cancel));
}

QCoro::Task<AIClient::TestOutcome> AIClient::testConnection(AIConnection connection, QString accountKey,
    AIConnectionTestMethod method, std::optional<QString> keyOverride) const
{
    return aiClientModelsDetail::testConnectionWith(
        *this, std::move(connection), std::move(accountKey), method, std::move(keyOverride));
}

AIRequest AIClient::testRequest(const AIConnection &connection)
{
    AIRequest request;
    request.model = connection.defaultModel;
    AITurn turn;
    turn.role = AIRole::user;
    turn.parts.append(AIContentPart {AIContentPart::Text {QStringLiteral("Reply with the single word OK.")}});
    request.turns.append(turn);
    // The saved parameters are copied first and then overridden; the other way round, the copy
    // would undo the test's own settings.
    request.parameters = connection.parameters;
    request.parameters.maxOutputTokens = 64;
    // These three are cleared so that the test does not send the connection's saved values for
    // them.
    request.parameters.temperature.reset();
    request.parameters.topP.reset();
    request.parameters.reasoningEffort.reset();
    request.parameters.streaming = false;
    // Thinking is switched off only where the dialect has a toggle for it; with "none" the copied
    // setting stays as it was.
    if (connection.dialect.thinkingToggle != QStringLiteral("none"))
        request.parameters.thinkingEnabled = false;
    request.responseFormat = AIResponseFormat::text();
    request.wantsNativeCitations = false;
    return request;
}

} // namespace ai
