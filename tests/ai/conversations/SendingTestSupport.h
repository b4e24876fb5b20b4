#pragma once

// Sending questions through the real store: the AI services over temporary folders, connections
// saved in their real connection store (keys in the in-memory vault), a provider on the HTTPS
// test server that records every request body, and real decks in real study contexts.

#include "ConversationTestSupport.h"
#include "ServicesTestSupport.h"
#include "ai/client/AIClientTestSupport.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/grounding/ContextTestSupport.h"
#include "core/DetachedTasks.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace ai::conversations {
inline void PrintTo(const AISubmitOutcome &outcome, std::ostream *out)
{
    *out << outcome.debugText().toStdString();
}
} // namespace ai::conversations

namespace sendingtest {

using namespace ai::conversations;

using conversationtest::Agreed;

inline std::string anthropicStream(const std::string &text)
{
    return "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"msg_1\",\"type\":\"message\","
           "\"role\":\"assistant\",\"content\":[],\"model\":\"claude-test\",\"usage\":{\"input_tokens\":5,"
           "\"output_tokens\":1}}}\n\n"
           "event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,\"content_block\":"
           "{\"type\":\"text\",\"text\":\"\"}}\n\n"
           "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":"
           "{\"type\":\"text_delta\",\"text\":\""
        + text
        + "\"}}\n\n"
          "event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
          "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},"
          "\"usage\":{\"output_tokens\":3}}\n\n"
          "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
}

inline QCoro::Task<bool> noWait(double, core::CancelToken cancel)
{
    co_return !cancel.isCancelled();
}

class SendingTest : public ::testing::Test
{
protected:
    SendingTest()
    {
        transport.httpClient().addTrustedAuthorities(server.authorities());
        chat.script({aitest::eventStream(aitest::chatStream({"Quicksort picks a pivot."}))});
        anthropic.script({aitest::eventStream(anthropicStream("Pivots."))});
    }
    ~SendingTest() override { settle(); }

    AIConversationStore &store() const { return services.store(); }
    ai::AIConnectionStore &connections() const { return services.connections(); }

    // An OpenAI Chat Completions connection to the test server.
    ai::AIConnection chatConnection(const QString &name = QStringLiteral("Work")) const
    {
        ai::AIConnection connection;
        connection.id = QUuid::createUuid();
        connection.name = name;
        connection.wireProtocol = ai::AIWireProtocol::openAIChat;
        connection.authStyle = ai::AIAuthStyle::bearer;
        connection.baseURL = server.url(QStringLiteral("/v1"));
        connection.defaultModel = QStringLiteral("m-default");
        connection.parameters.maxOutputTokens = 1024;
        return connection;
    }
    // An Anthropic Messages connection whose model cites documents itself.
    ai::AIConnection anthropicConnection() const
    {
        ai::AIConnection connection = chatConnection(QStringLiteral("Claude"));
        connection.wireProtocol = ai::AIWireProtocol::anthropicMessages;
        connection.authStyle = ai::AIAuthStyle::xAPIKey;
        connection.baseURL = server.url(QStringLiteral("/"));
        ai::AIModelCapabilityOverride citing;
        citing.nativeCitations = ai::Tri::yes;
        connection.capabilityOverrides.insert(connection.defaultModel, citing);
        return connection;
    }

    // Saves `connection` with a key and records what the learner agreed to, as the panel does.
    ai::AIConnection saved(const ai::AIConnection &connection, Agreed agreed = Agreed::Destination)
    {
        return services.saved(connection, agreed);
    }

    // Writes the conversation as the app saves it and opens it in the store.
    void open(const AIConversation &conversation) { services.open(conversation); }

    AISubmission question(const ai::AIConnection &to, const QString &text = QStringLiteral("How are pivots chosen?"))
    {
        AISubmission submission;
        submission.question = text;
        submission.connectionID = to.id;
        return submission;
    }

    AISubmitOutcome submit(
        AISubmission submission, study::AIStudyContext *context = nullptr, std::optional<QString> note = std::nullopt)
    {
        return test::await(store().submit(std::move(submission), context, std::move(note)));
    }

    // Waits until the answer's stream (and every detached write) has ended.
    void settle() const
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !store().isBusy(); }, 20'000));
        EXPECT_TRUE(QTest::qWaitFor([] { return core::DetachedTasks::instance().running() == 0; }, 20'000));
    }

    // The body of the last request the provider received, once the stream has ended.
    QJsonObject lastBody(const aitest::ScriptedProvider &provider) const
    {
        settle();
        const auto received = provider.received();
        if (received.empty())
            return {};
        return QJsonDocument::fromJson(QByteArray::fromStdString(received.back().body)).object();
    }

    // The conversation as its file holds it; absent when there is no file.
    std::optional<AIConversation> savedFile(const QUuid &id) const
    {
        QFile file(store().conversationPath(id));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        auto read = AIConversation::fromJson(QJsonDocument::fromJson(file.readAll()).object());
        EXPECT_TRUE(read.ok());
        if (!read.ok())
            return std::nullopt;
        return *read;
    }

    const AIMessage &message(qsizetype index) const { return store().currentConversation()->messages.at(index); }

    // The texts of a Chat Completions body's messages, in order (content strings, or the text
    // parts of a content array joined by blank lines).
    static QStringList chatTexts(const QJsonObject &body)
    {
        QStringList texts;
        for (const QJsonValue &value : body.value(QStringLiteral("messages")).toArray()) {
            const QJsonValue content = value.toObject().value(QStringLiteral("content"));
            if (content.isString()) {
                texts << content.toString();
                continue;
            }
            QStringList parts;
            for (const QJsonValue &part : content.toArray()) {
                if (part.toObject().value(QStringLiteral("type")).toString() == u"text")
                    parts << part.toObject().value(QStringLiteral("text")).toString();
            }
            texts << parts.join(QStringLiteral("\n\n"));
        }
        return texts;
    }
    static QStringList chatRoles(const QJsonObject &body)
    {
        QStringList roles;
        for (const QJsonValue &value : body.value(QStringLiteral("messages")).toArray())
            roles << value.toObject().value(QStringLiteral("role")).toString();
        return roles;
    }
    // How many parts of `type` the last message of a Chat Completions body carries.
    static int lastMessageParts(const QJsonObject &body, const QString &type)
    {
        const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
        int count = 0;
        for (const QJsonValue &part : messages.last().toObject().value(QStringLiteral("content")).toArray())
            count += part.toObject().value(QStringLiteral("type")).toString() == type ? 1 : 0;
        return count;
    }

    test::HttpsTestServer server;
    aitest::ScriptedProvider chat {server};
    aitest::ScriptedProvider anthropic {server, "/v1/messages"};
    ai::AITransport transport; // destroyed before the server
    conversationtest::TestServices services {transport, &noWait};
};

} // namespace sendingtest
