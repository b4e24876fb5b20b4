// Child process of the answer-stream durability test: asks one question after the other in the
// conversation of Lernit 1 and streams each answer from the test server until it is killed. Its
// store clock moves 1 s at every reading, so every other streamed event is also a save. It prints
// "R" once the first answer is on its way.
//
// Usage: ai_stream_kill_helper <account folder> <base URL> <authority PEM file>

#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "core/HttpClient.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QTimeZone>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace ai::conversations;

namespace {

QCoro::Task<bool> noWait(double, core::CancelToken cancel)
{
    co_return !cancel.isCancelled();
}

void say(const char *line)
{
    const size_t length = std::strlen(line);
    if (::write(STDOUT_FILENO, line, length) != ssize_t(length))
        std::_Exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    qint64 clock = 1700000000000;
    const auto now = [&clock] {
        clock += 1000;
        return QDateTime::fromMSecsSinceEpoch(clock, QTimeZone::utc());
    };

    // Only the test authority: loading the system's would take most of a short run.
    core::HttpClient::setSystemAuthoritiesForThisProcess(core::SystemAuthorities::Left);
    ai::AITransport transport;
    transport.httpClient().addTrustedAuthorities(QSslCertificate::fromPath(QString::fromLocal8Bit(argv[3])));
    ai::InMemoryAICredentialVault vault;
    ai::AIClient client(vault, transport, ai::AIProviderCatalogue(), &noWait);
    ai::AIConnectionStore connections(vault, ai::AIProviderCatalogue(), QStringLiteral("local"), folder);
    ai::AIConnection connection;
    connection.id = QUuid(QStringLiteral("{6f1c0c52-6c53-4d4b-9d1c-0d7b7b0f8a11}"));
    connection.name = QStringLiteral("Test provider");
    connection.wireProtocol = ai::AIWireProtocol::openAIChat;
    connection.authStyle = ai::AIAuthStyle::bearer;
    connection.baseURL = QUrl(QString::fromLocal8Bit(argv[2]));
    connection.defaultModel = QStringLiteral("m-test");
    // Saved by the first run only: every write here is one more synced file before the answer
    // starts. The key lives in this process's memory.
    if (!connections.connection(connection.id)
        && !connections.save(connection, QStringLiteral("sk-kill-test-123456"), {}).ok())
        return 2;
    (void)vault.setSecret(QStringLiteral("sk-kill-test-123456"), connection.id, QStringLiteral("local"));

    AIConversationStore store(client, &connections, folder, now);
    ai::ConversationScope scope;
    scope.lernitID = 1;
    scope.lernitTitle = QStringLiteral("Sorting");

    const auto ask = [&] {
        store.openMostRecent(scope);
        AIMessage question;
        question.id = QUuid::createUuid();
        question.text = QStringLiteral("Next?");
        question.createdAt = now();
        store.appendMessage(question);
        AIMessage answer;
        answer.id = QUuid::createUuid();
        answer.role = ai::AIRole::assistant;
        answer.state = AIMessageState::Sending;
        answer.connectionID = connection.id;
        answer.connectionName = connection.name;
        answer.requestedModel = connection.defaultModel;
        answer.createdAt = now();
        store.appendMessage(answer);
        ai::AIRequest request;
        request.model = connection.defaultModel;
        request.turns.append({ai::AIRole::user, {ai::AIContentPart::text(question.text)}, {}, {}});
        request.parameters.maxOutputTokens = 256;
        request.parameters.streaming = true;
        request.parameters.requestTimeoutSeconds = 60;
        store.startStream(request, connection, answer.id, false);
    };
    QObject::connect(&store, &AIConversationStore::inFlightMessageIDChanged, &app, [&] {
        if (!store.inFlightMessageID())
            QMetaObject::invokeMethod(&app, ask, Qt::QueuedConnection);
    });
    ask();
    say("R\n");
    return app.exec();
}
