#pragma once

// An answer streaming into the real conversation store from a provider on the HTTPS test server:
// the real AI client, connection store and files in a temporary folder, a settable store clock.
// Every POST is answered by the handler set last, whatever its path, so one fixture serves all
// four wire protocols.

#include "ConversationTestSupport.h"
#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "support/HttpsTestServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace streamtest {

using namespace std::chrono_literals;

// The bytes in pieces of 1 to 29, so reads split UTF-8 sequences, line ends and field names.
inline std::vector<std::string> piecesOf(const QByteArray &bytes)
{
    std::vector<std::string> pieces;
    qsizetype size = 1;
    for (qsizetype at = 0; at < bytes.size(); at += size, size = size % 29 + 7)
        pieces.push_back(bytes.mid(at, size).toStdString());
    return pieces;
}

inline QCoro::Task<bool> noWait(double, core::CancelToken cancel)
{
    co_return !cancel.isCancelled();
}

class StreamFixture
{
public:
    StreamFixture()
    {
        transport.httpClient().addTrustedAuthorities(server.authorities());
        server.server().Post(".*", [this](const httplib::Request &request, httplib::Response &response) {
            httplib::Server::Handler handler;
            {
                const std::lock_guard lock(m_mutex);
                ++m_posts;
                handler = m_handler;
            }
            if (handler)
                handler(request, response);
        });
        connections = std::make_unique<ai::AIConnectionStore>(
            vault, ai::AIProviderCatalogue(), QStringLiteral("local"), folder(), [this] { return now(); });
        store = std::make_unique<ai::conversations::AIConversationStore>(
            client, connections.get(), folder(), [this] { return now(); });
    }

    ~StreamFixture()
    {
        store.reset();
        server.stop();
    }

    QString folder() const { return root.filePath(QStringLiteral("local")); }
    QDateTime now() const { return conversationtest::at(m_clock.load()); }
    void advance(qint64 msecs) { m_clock += msecs; }

    void answerWith(httplib::Server::Handler handler)
    {
        const std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }
    int posts() const
    {
        const std::lock_guard lock(m_mutex);
        return m_posts;
    }

    // A chunked event stream in `pieces`, `delay` before each.
    httplib::Server::Handler replay(std::vector<std::string> pieces, std::chrono::milliseconds delay = 0ms)
    {
        return server.slowBody(std::move(pieces), delay, "text/event-stream");
    }

    // Sends `prefix`, then holds the connection open until the server stops or the client leaves.
    httplib::Server::Handler stallAfter(std::string prefix)
    {
        return [this, prefix](const httplib::Request &, httplib::Response &response) {
            response.set_chunked_content_provider(
                "text/event-stream", [this, prefix](size_t offset, httplib::DataSink &sink) {
                    if (offset == 0)
                        return sink.write(prefix.data(), prefix.size());
                    while (sink.is_writable() && server.pause(50ms)) { }
                    return false;
                });
        };
    }

    // Sends `prefix`, then after a moment closes the connection in the middle of the body.
    httplib::Server::Handler dropAfter(std::string prefix)
    {
        return [this, prefix](const httplib::Request &, httplib::Response &response) {
            response.set_chunked_content_provider(
                "text/event-stream", [this, prefix](size_t offset, httplib::DataSink &sink) {
                    if (offset == 0)
                        return sink.write(prefix.data(), prefix.size());
                    server.pause(100ms);
                    return false;
                });
        };
    }

    // A connection of `protocol` saved in the connection store, with a key.
    ai::AIConnection saveConnection(ai::AIWireProtocol protocol, bool echoesReasoning = false,
        const QString &geminiAPI = QStringLiteral("generateContent"))
    {
        ai::AIConnection connection;
        connection.id = conversationtest::uuid(80);
        connection.name = QStringLiteral("Test provider");
        connection.wireProtocol = protocol;
        connection.authStyle = ai::AIAuthStyle::bearer;
        connection.baseURL = server.url(QStringLiteral("/v1"));
        connection.defaultModel = QStringLiteral("m-test");
        connection.dialect.echoReasoningContent = echoesReasoning;
        connection.dialect.geminiAPI = geminiAPI;
        const auto saved = connections->save(connection, QStringLiteral("sk-test-key-123456"), {});
        EXPECT_TRUE(saved.ok());
        return *connections->connection(connection.id);
    }

    static ai::AIRequest request(const QString &question = QStringLiteral("What is quicksort?"))
    {
        ai::AIRequest request;
        request.model = QStringLiteral("m-test");
        request.system = QStringLiteral("You are a tutor.");
        request.turns.append({ai::AIRole::user, {ai::AIContentPart::text(question)}, {}, {}});
        request.parameters.maxOutputTokens = 1024;
        request.parameters.streaming = true;
        request.parameters.requestTimeoutSeconds = 600;
        return request;
    }

    // Opens a conversation with a question and an answer in state `sending`, saved; gives the
    // answer's id.
    QUuid ask(const ai::AIConnection &connection,
        ai::conversations::MessageKind kind = ai::conversations::MessageKind::chat(),
        std::optional<ai::grounding::SourcePack> pack = std::nullopt)
    {
        using namespace ai::conversations;
        if (!store->currentConversation())
            store->newConversation(ai::ConversationScope {});
        const int n = int(store->currentConversation()->messages.size());
        AIMessage question = conversationtest::bareMessage(20 + n);
        question.text = QStringLiteral("What is quicksort?");
        if (pack)
            question.sourcePackID = pack->id;
        store->appendMessage(question, pack);
        AIMessage answer = conversationtest::bareMessage(21 + n, ai::AIRole::assistant);
        answer.text.clear();
        answer.state = AIMessageState::Sending;
        answer.kind = kind;
        answer.connectionID = connection.id;
        answer.connectionName = connection.name;
        answer.requestedModel = QStringLiteral("m-test");
        if (pack)
            answer.sourcePackID = pack->id;
        store->appendMessage(answer);
        return answer.id;
    }

    // Waits while the answer keeps moving: false only when it stayed in flight `stallMs` without a
    // byte more of text, so a slow machine finishes a long answer and a stuck one still fails.
    bool waitUntilEnded(int stallMs = 60000)
    {
        auto length = [this] {
            const auto &id = store->inFlightMessageID();
            return id && store->currentConversation() ? inFlightLength(*id) : qsizetype(-1);
        };
        while (store->inFlightMessageID()) {
            const qsizetype before = length();
            if (!QTest::qWaitFor([&] { return !store->inFlightMessageID() || length() != before; }, stallMs))
                return false;
        }
        return true;
    }

    // Streams the answer to its end; false when it did not end in time.
    bool stream(const QUuid &answerID, const ai::AIConnection &connection, bool flashcards = false,
        const ai::AIRequest &sent = request())
    {
        store->startStream(sent, connection, answerID, flashcards);
        return waitUntilEnded();
    }

    qsizetype inFlightLength(const QUuid &id) const
    {
        for (const auto &message : store->currentConversation()->messages) {
            if (message.id == id)
                return message.text.size() + store->reasoningText(id).size();
        }
        return -1;
    }

    std::optional<ai::conversations::AIMessage> message(const QUuid &id) const
    {
        if (!store->currentConversation())
            return std::nullopt;
        for (const auto &message : store->currentConversation()->messages) {
            if (message.id == id)
                return message;
        }
        return std::nullopt;
    }

    // The conversation as its file holds it now.
    std::optional<ai::conversations::AIConversation> saved(const QUuid &conversationID) const
    {
        QFile file(store->conversationPath(conversationID));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        auto read = ai::conversations::AIConversation::fromJson(QJsonDocument::fromJson(file.readAll()).object());
        if (!read.ok())
            return std::nullopt;
        return *read;
    }

    QTemporaryDir root;
    test::HttpsTestServer server;
    ai::AITransport transport; // destroyed before the server
    ai::InMemoryAICredentialVault vault;
    ai::AIClient client {vault, transport, ai::AIProviderCatalogue(), &noWait};
    std::unique_ptr<ai::AIConnectionStore> connections;
    std::unique_ptr<ai::conversations::AIConversationStore> store;

private:
    mutable std::mutex m_mutex;
    httplib::Server::Handler m_handler;
    int m_posts = 0;
    std::atomic<qint64> m_clock {1700000100000};
};

} // namespace streamtest
