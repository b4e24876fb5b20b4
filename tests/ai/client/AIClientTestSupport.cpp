/*
 * Plays a chat-completions provider on the HTTPS test server and builds the requests, connections
 * and response bodies that go with it. A test loads a script first; the server's threads then log
 * each request and choose its answer by its position, while the test reads copies of the log. One
 * mutex guards both the script and the log.
 */
#include "AIClientTestSupport.h"

#include <QCoroTask>

namespace aitest {

ScriptedProvider::ScriptedProvider(test::HttpsTestServer &server, const std::string &path)
{
    server.server().Post(
        test::HttpsTestServer::literal(path), [this](const httplib::Request &request, httplib::Response &response) {
            httplib::Server::Handler handler;
            {
                // Logging and choosing share one lock, so the log's size is this request's own
                // position even when two arrive together.
                const std::lock_guard lock(m_mutex);
                m_received.push_back(
                    {std::chrono::steady_clock::now(), request.body, request.get_header_value("Authorization")});
                if (m_handlers.empty())
                    return;
                // With two handlers, request 1 gets index 0, request 2 index 1, and request 3
                // index min(3, 2) - 1 = 1 again.
                handler = m_handlers[std::min(m_received.size(), m_handlers.size()) - 1];
            }
            // The copied handler runs outside the lock, so a slow one does not block received() or
            // count().
            handler(request, response);
        });
}

void ScriptedProvider::script(std::vector<httplib::Server::Handler> handlers)
{
    const std::lock_guard lock(m_mutex);
    m_handlers = std::move(handlers);
    // Clearing the log also restarts the script, because the position is taken from the log's
    // size.
    m_received.clear();
}

std::vector<ReceivedRequest> ScriptedProvider::received() const
{
    const std::lock_guard lock(m_mutex);
    return m_received;
}

size_t ScriptedProvider::count() const
{
    const std::lock_guard lock(m_mutex);
    return m_received.size();
}

std::string chatDelta(const std::string &text)
{
    // The text goes into the JSON as it is, so callers must pass it without quotes, backslashes or
    // line breaks.
    return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + text + "\"}}]}\n\n";
}

std::string chatStream(const std::vector<std::string> &texts, const std::string &model)
{
    std::string body = "data: {\"id\":\"r1\",\"model\":\"" + model
        + "\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\"}}]}\n\n";
    for (const std::string &text : texts)
        body += chatDelta(text);
    body += "data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n";
    body += "data: [DONE]\n\n";
    return body;
}

httplib::Server::Handler eventStream(std::string body)
{
    return [body](const httplib::Request &, httplib::Response &response) {
        response.set_content(body, "text/event-stream");
    };
}

httplib::Server::Handler rejectedParameter(const std::string &parameter)
{
    const std::string body = "{\"error\":{\"message\":\"Unsupported parameter: '" + parameter
        + "' is not supported with this model.\",\"type\":\"invalid_request_error\"}}";
    return [body](const httplib::Request &, httplib::Response &response) {
        response.status = 400;
        response.set_content(body, "application/json");
    };
}

ai::AIConnection chatConnection(const test::HttpsTestServer &server)
{
    ai::AIConnection connection;
    connection.id = QUuid(QStringLiteral("{6f1c0c52-6c53-4d4b-9d1c-0d7b7b0f8a11}"));
    connection.name = QStringLiteral("Test provider");
    connection.wireProtocol = ai::AIWireProtocol::openAIChat;
    connection.authStyle = ai::AIAuthStyle::bearer;
    connection.baseURL = server.url(QStringLiteral("/v1"));
    connection.defaultModel = QStringLiteral("gpt-test");
    return connection;
}

ai::AIRequest question(const QString &text)
{
    ai::AIRequest request;
    request.model = QStringLiteral("gpt-test");
    request.turns.append({ai::AIRole::user, {ai::AIContentPart::text(text)}, {}, {}});
    // Set so that tests which reject the temperature have a field to drop.
    request.parameters.temperature = 0.7;
    return request;
}

namespace {

QCoro::Task<bool> recordWait(QList<double> *waits, double seconds, core::CancelToken cancel)
{
    waits->append(seconds);
    co_return !cancel.isCancelled();
}

} // namespace

ai::AIClient::Sleep recordingSleep(QList<double> *waits)
{
    // The coroutine is a separate function because a coroutine copies its parameters but not a
    // lambda's captures, and this closure may be a temporary.
    return [waits](double seconds, core::CancelToken cancel) { return recordWait(waits, seconds, std::move(cancel)); };
}

} // namespace aitest
