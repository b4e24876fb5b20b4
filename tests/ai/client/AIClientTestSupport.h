#pragma once

// A provider on the HTTPS test server for the AI client's tests: the chat-completions endpoint
// answers each request with the next handler of a script (the last one repeats) and records when
// each request arrived, its body and its credential header.

#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "support/HttpsTestServer.h"

#include <QList>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace aitest {

struct ReceivedRequest
{
    std::chrono::steady_clock::time_point arrival;
    std::string body;
    std::string authorization;
};

class ScriptedProvider
{
public:
    explicit ScriptedProvider(test::HttpsTestServer &server, const std::string &path = "/v1/chat/completions");

    void script(std::vector<httplib::Server::Handler> handlers);
    std::vector<ReceivedRequest> received() const;
    size_t count() const;

private:
    mutable std::mutex m_mutex;
    std::vector<httplib::Server::Handler> m_handlers;
    std::vector<ReceivedRequest> m_received;
};

// Chat-completions stream pieces.
std::string chatDelta(const std::string &text);
std::string chatStream(const std::vector<std::string> &texts, const std::string &model = "gpt-test");
httplib::Server::Handler eventStream(std::string body);
// 400 whose error names `parameter` as not supported.
httplib::Server::Handler rejectedParameter(const std::string &parameter);

ai::AIConnection chatConnection(const test::HttpsTestServer &server);
ai::AIRequest question(const QString &text = QStringLiteral("Hello?"));

// Records the waits and never waits; false when the token was cancelled.
ai::AIClient::Sleep recordingSleep(QList<double> *waits);

} // namespace aitest
