// Kills a process that streams answers into the conversation store at random moments, many times
// over, and checks after every kill that the index and every conversation file load without being
// set aside, that each answer holds text that was really streamed, and that opening the
// conversation ends the answer the kill left in flight.

#include "ConversationTestSupport.h"
#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "support/HttpsTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

using namespace ai::conversations;
using namespace std::chrono_literals;

namespace {

// VARNEL_KILL_COUNT sets the number of kills for a longer run (200 by default).
int killCount()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("VARNEL_KILL_COUNT", &ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : 200;
}

constexpr int deltasPerAnswer = 12;

// The whole answer the server streams: "a0a1a2…".
QString fullAnswer()
{
    QString text;
    for (int i = 0; i < deltasPerAnswer; ++i)
        text += QStringLiteral("a%1").arg(i);
    return text;
}

std::vector<std::string> answerPieces()
{
    std::vector<std::string> pieces {
        "data: "
        "{\"id\":\"c1\",\"model\":\"m-test\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\"}}]}\n\n"};
    for (int i = 0; i < deltasPerAnswer; ++i)
        pieces.push_back("data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"a" + std::to_string(i)
            + "\"},\"finish_reason\":null}]}\n\n");
    pieces.push_back("data: {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n");
    return pieces;
}

struct Tally
{
    int killsWithAnAnswerInFlight = 0;
    int answersSeen = 0;
    int answersWithText = 0;
    int completeAnswers = 0;
};

// The folder as a fresh run of the app finds it after a kill.
void checkAfterKill(const QString &folder, Tally &tally)
{
    const QString conversations = QDir(folder).filePath(QStringLiteral("conversations"));
    for (const QString &name : QDir(conversations).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        ASSERT_FALSE(name.contains(QStringLiteral(".corrupt-"))) << name.toStdString();

    ai::AITransport transport;
    ai::InMemoryAICredentialVault vault;
    ai::AIClient client(vault, transport, ai::AIProviderCatalogue());
    ai::AIConnectionStore connections(vault, ai::AIProviderCatalogue(), QStringLiteral("local"), folder);
    AIConversationStore store(client, &connections, folder);
    ASSERT_FALSE(store.persistenceError().has_value()) << store.persistenceError()->toStdString();
    const QString full = fullAnswer();
    for (const AIConversationIndexEntry &entry : store.index()) {
        // What the file holds, before opening repairs it in memory.
        QFile file(store.conversationPath(entry.id));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto onDisk = AIConversation::fromJson(QJsonDocument::fromJson(file.readAll()).object());
        ASSERT_TRUE(onDisk.ok());
        bool inFlight = false;
        for (const AIMessage &message : onDisk->messages) {
            if (message.role != ai::AIRole::assistant)
                continue;
            ++tally.answersSeen;
            inFlight |= isInFlight(message.state);
            tally.answersWithText += !message.text.isEmpty();
            tally.completeAnswers += message.state == AIMessageState::Complete;
            EXPECT_TRUE(full.startsWith(message.text)) << message.text.toStdString();
        }
        tally.killsWithAnAnswerInFlight += inFlight;

        store.openConversation(entry.id);
        ASSERT_FALSE(store.persistenceError().has_value()) << store.persistenceError()->toStdString();
        ASSERT_TRUE(store.currentConversation().has_value());
        EXPECT_EQ(store.currentConversation()->messages.size(), onDisk->messages.size());
        for (const AIMessage &message : store.currentConversation()->messages)
            EXPECT_FALSE(isInFlight(message.state)) << messageStateName(message.state).toStdString();
    }
}

void killRepeatedly(int kills, quint32 seed, const QString &baseURL, const QString &authority, Tally &tally)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString folder = base.filePath(QStringLiteral("local"));
    QRandomGenerator random(seed);
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        child.setProgram(QStringLiteral(AI_STREAM_KILL_HELPER));
        child.setArguments({folder, baseURL, authority});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (!output.contains('\n') && child.state() == QProcess::Running) {
            child.waitForReadyRead(10000);
            output += child.readAllStandardOutput();
        }
        ASSERT_EQ(child.state(), QProcess::Running) << output.toStdString();
        QThread::usleep(random.bounded(0, 400000));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the helper stopped by itself";
        checkAfterKill(folder, tally);
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace

TEST(AnswerStreamDurability, EveryKillLeavesConversationsThatLoadAndRepair)
{
    test::HttpsTestServer server;
    std::vector<std::string> pieces = answerPieces();
    server.server().Post(".*", server.slowBody(pieces, 1ms, "text/event-stream"));
    QTemporaryDir authorityFolder;
    const QString authority = authorityFolder.filePath(QStringLiteral("ca.pem"));
    {
        QFile file(authority);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QSslCertificate &certificate : server.authorities())
            file.write(certificate.toPem());
    }
    const QString baseURL = server.url(QStringLiteral("/v1")).toString();

    // Four lanes side by side: a helper spends most of its short life starting up.
    constexpr int lanes = 4;
    const int kills = std::max(killCount(), lanes);
    Tally tallies[lanes];
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane)
        threads.emplace_back([lane, kills, &baseURL, &authority, &tallies] {
            killRepeatedly(kills / lanes, 20251218 + lane, baseURL, authority, tallies[lane]);
        });
    for (std::thread &thread : threads)
        thread.join();
    Tally total;
    for (const Tally &tally : tallies) {
        total.killsWithAnAnswerInFlight += tally.killsWithAnAnswerInFlight;
        total.answersSeen += tally.answersSeen;
        total.answersWithText += tally.answersWithText;
        total.completeAnswers += tally.completeAnswers;
    }
    // The kills really landed while answers were streaming.
    EXPECT_GT(total.killsWithAnAnswerInFlight, kills / 4);
    EXPECT_GT(total.answersWithText, kills / 4);
    // How many answers also finished depends on how busy the machine is: shown, not required.
    std::printf("%d kills: %d with an answer in flight; %d answers checked, %d with text, %d complete\n", kills,
        total.killsWithAnAnswerInFlight, total.answersSeen, total.answersWithText, total.completeAnswers);
    server.stop();
}
