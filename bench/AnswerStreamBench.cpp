// A 2,000,000-byte answer in 20,000 deltas streamed into the conversation store: the GUI-thread
// time each event costs the store (p50, p95, max; goal: p95 under 2 ms, and no growth with the
// length of the answer), the conversation file writes while streaming (counted with inotify;
// goal: at most one per 2 s beside the first and the last), and, through the real AI client from
// the HTTPS test server on loopback, the time from the request to the finished, saved answer
// beside the OpenAI SDK's assembly of the same bytes in the same reads at the same pace
// (tools/provider-sdk-peer, run by node in the same run; its reads come from memory, so its figure
// has no network and no TLS in it).
//
// Usage: answer_stream_bench   (build in Release for figures that mean something)

#include "BenchFigures.h"
#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "support/HttpsTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <chrono>
#include <cstdio>
#include <sys/inotify.h>
#include <unistd.h>

using namespace ai::conversations;
using namespace std::chrono_literals;

namespace {

constexpr int deltaCount = 20000;
constexpr int deltaBytes = 100;

QCoro::Task<bool> noWait(double, core::CancelToken cancel)
{
    co_return !cancel.isCancelled();
}

// Counts the completed writes of files whose name ends in `suffix` in one folder.
class WriteCounter
{
public:
    WriteCounter(const QString &folder, QByteArray suffix)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_suffix(std::move(suffix))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~WriteCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WriteCounter(const WriteCounter &) = delete;
    WriteCounter &operator=(const WriteCounter &) = delete;

    int take()
    {
        if (m_fd < 0)
            return -1;
        int writes = 0;
        alignas(inotify_event) std::array<char, 64 * 1024> buffer {};
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + offset);
                if (event->len > 0 && QByteArray(event->name).endsWith(m_suffix)
                    && !QByteArray(event->name).startsWith("index"))
                    ++writes;
                offset += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return writes;
    }

private:
    int m_fd;
    QByteArray m_suffix;
};

std::string delta(int i)
{
    // 100 bytes of answer text per delta, a line feed every few deltas.
    std::string text
        = "Quicksort partitions the array around a pivot and sorts each side; step " + std::to_string(100000 + i);
    text.resize(deltaBytes - 1, '.');
    return text + (i % 8 == 7 ? "\n" : " ");
}

std::string chatBody()
{
    std::string body = "data: {\"id\":\"c1\",\"model\":\"m-test\",\"choices\":[{\"index\":0,\"delta\":{\"role\":"
                       "\"assistant\",\"content\":\"\"},\"finish_reason\":null}]}\n\n";
    for (int i = 0; i < deltaCount; ++i)
        body += "data: {\"id\":\"c1\",\"model\":\"m-test\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\""
            + (i % 8 == 7 ? delta(i).substr(0, deltaBytes - 1) + "\\n" : delta(i))
            + "\"},\"finish_reason\":null}]}\n\n";
    body += "data: {\"id\":\"c1\",\"model\":\"m-test\",\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":"
            "\"stop\"}]}\n\ndata: [DONE]\n\n";
    return body;
}

struct Setup
{
    explicit Setup(test::HttpsTestServer &server)
    {
        transport.httpClient().addTrustedAuthorities(server.authorities());
        connection.id = QUuid::createUuid();
        connection.name = QStringLiteral("Bench");
        connection.wireProtocol = ai::AIWireProtocol::openAIChat;
        connection.authStyle = ai::AIAuthStyle::bearer;
        connection.baseURL = server.url(QStringLiteral("/v1"));
        connection.defaultModel = QStringLiteral("m-test");
        (void)connections.save(connection, QStringLiteral("sk-bench-123456"), {});
        store.newConversation(ai::ConversationScope {});
        AIMessage question;
        question.id = QUuid::createUuid();
        question.text = QStringLiteral("Explain quicksort.");
        question.createdAt = QDateTime::currentDateTimeUtc();
        store.appendMessage(question);
    }

    QUuid answer()
    {
        AIMessage message;
        message.id = QUuid::createUuid();
        message.role = ai::AIRole::assistant;
        message.state = AIMessageState::Sending;
        message.connectionID = connection.id;
        message.connectionName = connection.name;
        message.requestedModel = connection.defaultModel;
        message.createdAt = QDateTime::currentDateTimeUtc();
        store.appendMessage(message);
        return message.id;
    }

    static ai::AIRequest request()
    {
        ai::AIRequest request;
        request.model = QStringLiteral("m-test");
        request.turns.append(
            {ai::AIRole::user, {ai::AIContentPart::text(QStringLiteral("Explain quicksort."))}, {}, {}});
        request.parameters.maxOutputTokens = 4096;
        request.parameters.streaming = true;
        request.parameters.requestTimeoutSeconds = 600;
        return request;
    }

    // Runs the event loop, idle between events, until the answer is no longer in flight.
    void waitForTheEnd()
    {
        QEventLoop loop;
        QObject::connect(&store, &AIConversationStore::inFlightMessageIDChanged, &loop, [&] {
            if (!store.inFlightMessageID())
                loop.quit();
        });
        if (store.inFlightMessageID())
            loop.exec();
    }

    QTemporaryDir root;
    ai::AITransport transport;
    ai::InMemoryAICredentialVault vault;
    ai::AIClient client {vault, transport, ai::AIProviderCatalogue(), &noWait};
    ai::AIConnectionStore connections {vault, ai::AIProviderCatalogue(), QStringLiteral("local"), root.path()};
    AIConversationStore store {client, &connections, root.path()};
    ai::AIConnection connection;
};

// Each event applied straight to the store while its stream waits: the store's own cost.
void perEvent(test::HttpsTestServer &server)
{
    server.server().Post(".*", [&server](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider("text/event-stream", [&server](size_t, httplib::DataSink &sink) {
            while (sink.is_writable() && server.pause(50ms)) { }
            return false;
        });
    });
    Setup setup(server);
    const QUuid answerID = setup.answer();
    setup.store.startStream(Setup::request(), setup.connection, answerID, false);
    WriteCounter writes(setup.store.conversationsDirectory(), ".json");
    std::vector<double> samples;
    samples.reserve(deltaCount);
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = bench::threadCpuMilliseconds();
    for (int i = 0; i < deltaCount; ++i) {
        const ai::AIStreamEvent event {ai::AIStreamEvent::TextDelta {QString::fromStdString(delta(i))}};
        const auto start = std::chrono::steady_clock::now();
        setup.store.applyStreamEvent(event, answerID, setup.connection);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Spread over about six seconds, as a provider would, so the save throttle has time to act.
        if (i % 100 == 99) {
            QThread::msleep(30);
            QCoreApplication::processEvents();
        }
    }
    const double seconds = double(wall.elapsed()) / 1000.0;
    const double cpu = bench::threadCpuMilliseconds() - cpuStart;
    const int written = writes.take();
    double applying = 0;
    for (const double sample : samples)
        applying += sample;
    std::vector<double> first(samples.begin(), samples.begin() + deltaCount / 10);
    std::vector<double> last(samples.end() - deltaCount / 10, samples.end());
    std::sort(samples.begin(), samples.end());
    const double p95 = samples[samples.size() * 95 / 100];
    std::printf("store, per event (%d deltas of %d bytes): p50 %.4f ms, p95 %.4f ms, max %.2f ms (goal: p95 < 2 ms); "
                "first tenth p50 %.4f ms, last tenth p50 %.4f ms; %.0f ms applying in all (saves included), "
                "GUI-thread CPU %.0f ms in %.2f s\n",
        deltaCount, deltaBytes, bench::median(samples), p95, samples.back(), bench::median(first), bench::median(last),
        applying, cpu, seconds);
    std::printf("store, conversation file writes while applying: %d in %.2f s (at most %d allowed)\n", written, seconds,
        1 + int(seconds / 2.0));
    setup.store.cancelStreamTask();
    setup.waitForTheEnd();
}

// The whole road: request, stream over loopback TLS, every event, the finish and the last save.
double endToEnd(test::HttpsTestServer &server, const std::vector<std::string> &chunks)
{
    server.server().Post(".*", server.slowBody(chunks, 20ms, "text/event-stream"));
    Setup setup(server);
    const QUuid answerID = setup.answer();
    WriteCounter writes(setup.store.conversationsDirectory(), ".json");
    // GUI-thread CPU between one changed message and the next: reading, decoding and applying one
    // event (a network read's decoding lands on the first event it carries).
    std::vector<double> gaps;
    gaps.reserve(deltaCount + 8);
    double lastChange = 0;
    QObject::connect(&setup.store, &AIConversationStore::messageChanged, &setup.store, [&] {
        const double now = bench::threadCpuMilliseconds();
        if (lastChange > 0)
            gaps.push_back(now - lastChange);
        lastChange = now;
    });
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = bench::threadCpuMilliseconds();
    setup.store.startStream(Setup::request(), setup.connection, answerID, false);
    setup.waitForTheEnd();
    const double lastEvent = lastChange;
    const double milliseconds = double(wall.elapsed());
    const double cpu = bench::threadCpuMilliseconds() - cpuStart;
    const int written = writes.take();
    const AIMessage answer = setup.store.currentConversation()->messages.last();
    const double ending = bench::threadCpuMilliseconds() - lastEvent;
    std::sort(gaps.begin(), gaps.end());
    std::printf("client + store, GUI-thread CPU per event: p50 %.3f ms, p95 %.3f ms, max %.1f ms over %zu events "
                "(goal: p95 < 2 ms); finishing the answer (citation check, estimate, save) about %.0f ms\n",
        bench::median(gaps), gaps[gaps.size() * 95 / 100], gaps.back(), gaps.size(), ending);
    std::printf("client + store, end to end: %.0f ms wall, %.0f ms GUI-thread CPU, %lld bytes of text, state %s; "
                "file writes %d in %.1f s (at most %d allowed with the final one)\n",
        milliseconds, cpu, qint64(answer.text.toUtf8().size()), qPrintable(messageStateName(answer.state)), written,
        milliseconds / 1000.0, 2 + int(milliseconds / 2000.0));
    return milliseconds;
}

void sdkPeer(const std::vector<std::string> &chunks, double ours)
{
    const QString peer = QStringLiteral(VARNEL_SOURCE_DIR "/tools/provider-sdk-peer/assemble.mjs");
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
        || !QFile::exists(
            QStringLiteral(VARNEL_SOURCE_DIR "/tools/provider-sdk-peer/node_modules/openai/package.json"))) {
        std::printf("OpenAI SDK peer: not run (node or tools/provider-sdk-peer/node_modules missing)\n");
        return;
    }
    QJsonArray reads;
    for (const std::string &chunk : chunks)
        reads.append(QString::fromLatin1(QByteArray::fromStdString(chunk).toBase64()));
    QProcess node;
    QElapsedTimer wall;
    wall.start();
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")), {peer});
    node.waitForStarted(10000);
    node.write(QJsonDocument(QJsonObject {{QStringLiteral("protocol"), QStringLiteral("openAIChat")},
                                 {QStringLiteral("reads"), reads}, {QStringLiteral("delayMs"), 20}})
                   .toJson(QJsonDocument::Compact));
    node.closeWriteChannel();
    node.waitForFinished(300000);
    const double milliseconds = double(wall.elapsed());
    const QJsonObject result = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    const qint64 bytes = result.value(QLatin1String("text")).toString().toUtf8().size();
    std::printf("side by side: ours %.0f ms (network, TLS, decode, store, citation check, save) | OpenAI SDK %.0f ms "
                "(node start, the same reads 20 ms apart from memory, %lld bytes of text)\n",
        ours, milliseconds, bytes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    {
        test::HttpsTestServer server;
        perEvent(server);
        server.stop();
    }
    const std::string body = chatBody();
    // Reads of 20,000 bytes every 20 ms, for us from the server and for the SDK from memory: the
    // answer's 3.8 MB of events arrive over about four seconds on both sides.
    std::vector<std::string> chunks;
    for (size_t at = 0; at < body.size(); at += 20000)
        chunks.push_back(body.substr(at, 20000));
    double ours = 0;
    {
        test::HttpsTestServer server;
        ours = endToEnd(server, chunks);
        server.stop();
    }
    sdkPeer(chunks, ours);
    return 0;
}
