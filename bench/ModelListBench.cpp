// A model-list refresh of 20,000 models (a ~4 MB body, just under the 4,000,000-byte cap) from the
// HTTPS test server on loopback: the time from AIClient::listModels to the parsed list in hand and
// the longest stall of the GUI thread's event loop during it (goal: under one 16 ms frame), beside
// the OpenAI SDK's `models.list` reading the same bytes (tools/provider-sdk-peer, run by node in
// the same run; its fetch answers from memory, so its figure has no network and no TLS in it).
// A stall is told apart from the scheduler's doing by the GUI thread's own CPU time within it: on a
// loaded machine a thread that does nothing can still be kept off a core for a frame or more. The
// first refresh of the process (which also starts TLS and the thread pool) is shown on its own.
//
// Usage: model_list_bench [runs]   (build in Release for figures that mean something)

#include "BenchFigures.h"
#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/client/LargeModelList.h"
#include "ai/client/ProviderAdapters.h"
#include "ai/client/ProviderSdkPeer.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "support/HttpsTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using bench::median;

constexpr double frameMilliseconds = 16.0;

double largest(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

qint64 threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times every event the GUI thread handles, so that a stretch without a timer tick can be told
// apart as one long handler or many short ones that kept the timer waiting.
class TimingApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (++m_depth > 1) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const qint64 cpu = threadCpuNanoseconds();
        const bool handled = QCoreApplication::notify(receiver, event);
        longestEvent = std::max(longestEvent, double(threadCpuNanoseconds() - cpu) / 1e6);
        --m_depth;
        return handled;
    }

    double longestEvent = 0; // GUI-thread CPU time of the longest single event, ms

private:
    int m_depth = 0;
};

struct Refresh
{
    double milliseconds = 0;
    double longestStall = 0; // wall time between two turns of the event loop
    double longestStallCpu = 0; // the GUI thread's CPU time within that stall
    double longestBusy = 0; // the most CPU time the GUI thread spent between two turns
    double longestEvent = 0; // the GUI thread's CPU time in its longest single event
    qsizetype models = -1;
};

template <class T> QCoro::Task<> store(QCoro::Task<T> task, std::optional<T> &out)
{
    out.emplace(co_await std::move(task));
}

} // namespace

int main(int argc, char **argv)
{
    TimingApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    const QByteArray body = aitest::largeModelList();
    test::HttpsTestServer server;
    server.get("/v1/models", server.status(200, body.toStdString(), {}, "application/json"));
    ai::AITransport transport;
    transport.httpClient().addTrustedAuthorities(server.authorities());
    ai::InMemoryAICredentialVault vault;
    ai::AIConnection connection;
    connection.id = QUuid::createUuid();
    connection.name = QStringLiteral("Bench");
    connection.wireProtocol = ai::AIWireProtocol::openAIChat;
    connection.authStyle = ai::AIAuthStyle::bearer;
    connection.baseURL = server.url(QStringLiteral("/v1"));
    connection.defaultModel = QStringLiteral("m");
    (void)vault.setSecret(QStringLiteral("sk-bench"), connection.id, QStringLiteral("local"));
    const ai::AIClient client(vault, transport, ai::AIProviderCatalogue());

    std::printf("Model list: %d models, %lld bytes, OpenAI-compatible, over HTTPS on loopback; %d runs.\n",
        aitest::largeModelCount, qlonglong(body.size()), runs);

    const auto refresh = [&]() -> Refresh {
        Refresh result;
        QElapsedTimer timer;
        timer.start();
        qint64 lastTick = 0;
        qint64 lastCpu = 0;
        const auto tick = [&] {
            const qint64 now = timer.nsecsElapsed();
            const qint64 cpu = threadCpuNanoseconds();
            if (double(now - lastTick) / 1e6 > result.longestStall) {
                result.longestStall = double(now - lastTick) / 1e6;
                result.longestStallCpu = double(cpu - lastCpu) / 1e6;
            }
            result.longestBusy = std::max(result.longestBusy, double(cpu - lastCpu) / 1e6);
            lastTick = now;
            lastCpu = cpu;
        };
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, tick);
        ticker.start(1);
        lastTick = timer.nsecsElapsed();
        lastCpu = threadCpuNanoseconds();
        app.longestEvent = 0;
        std::optional<core::Result<QList<ai::DiscoveredModel>, ai::AIError>> models;
        QCoro::waitFor(store(client.listModels(connection, QStringLiteral("local")), models));
        result.milliseconds = double(timer.nsecsElapsed()) / 1e6;
        tick();
        result.longestEvent = app.longestEvent;
        if (models && models->ok())
            result.models = (*models)->size();
        else
            std::fprintf(stderr, "listing failed: %s\n", models ? qPrintable(models->error().kind()) : "no result");
        return result;
    };

    const Refresh first = refresh();
    if (first.models < 0)
        return 1;
    std::vector<double> times, stalls, stallCpus, busies, events;
    qsizetype listed = first.models;
    for (int run = 0; run < runs; ++run) {
        const Refresh next = refresh();
        if (next.models != listed)
            return 1;
        times.push_back(next.milliseconds);
        stalls.push_back(next.longestStall);
        stallCpus.push_back(next.longestStallCpu);
        busies.push_back(next.longestBusy);
        events.push_back(next.longestEvent);
    }

    std::vector<double> parseTimes;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto parsed = ai::providerAdapter(ai::AIWireProtocol::openAIChat).parseModels(body);
        parseTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!parsed.ok() || parsed->size() != listed)
            return 1;
    }

    // The goal is on the GUI thread's own work; the wall-clock stall is shown beside it.
    const bool stallMet = largest(busies) < frameMilliseconds;
    std::printf("AIClient.listModels to list in hand: median %7.1f ms  (best %.1f ms, %lld models)\n", median(times),
        *std::min_element(times.begin(), times.end()), qlonglong(listed));
    std::printf("Longest GUI-thread work between two event-loop turns: worst %6.1f ms  (median %.1f ms; goal < %.0f "
                "ms)%s\n",
        largest(busies), median(busies), frameMilliseconds, stallMet ? "" : "   <-- over one frame");
    std::printf("Longest GUI-thread stall, wall clock:                 worst %6.1f ms  (median %.1f ms; the GUI thread "
                "ran %.1f ms of the worst)\n",
        largest(stalls), median(stalls), stallCpus[std::max_element(stalls.begin(), stalls.end()) - stalls.begin()]);
    std::printf("Longest single event on the GUI thread (its CPU time): worst %6.1f ms  (median %.1f ms)\n",
        largest(events), median(events));
    std::printf("First refresh of the process: %.1f ms, longest stall %.1f ms, longest GUI-thread work %.1f ms\n",
        first.milliseconds, first.longestStall, first.longestBusy);
    std::printf("Reading the body alone (any thread): median %7.1f ms\n", median(parseTimes));

    if (const std::string missing = aitest::providerSdkPeerMissing(); !missing.empty()) {
        std::printf("OpenAI SDK models.list: no comparison (%s)\n", missing.c_str());
        return stallMet ? 0 : 1;
    }
    QElapsedTimer wall;
    wall.start();
    const auto peer = aitest::runProviderSdkPeer("list-models.mjs",
        QJsonObject {{QStringLiteral("family"), QStringLiteral("openAI")},
            {QStringLiteral("body"), QString::fromLatin1(body.toBase64())}, {QStringLiteral("runs"), runs}});
    const double wallTime = double(wall.nsecsElapsed()) / 1e6;
    if (const auto *failure = std::get_if<std::string>(&peer)) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        return 1;
    }
    const QJsonObject &sdk = std::get<QJsonObject>(peer);
    std::vector<double> sdkTimes;
    for (const QJsonValue &value : sdk.value(QLatin1String("milliseconds")).toArray())
        sdkTimes.push_back(value.toDouble());
    if (sdkTimes.empty())
        return 1;
    std::printf("OpenAI SDK models.list, same bytes:  median %7.1f ms  (first %.1f ms, %lld models; from memory, "
                "no TLS; node start to exit for all %d runs %.0f ms)\n",
        median(sdkTimes), sdkTimes.front(), qlonglong(sdk.value(QLatin1String("models")).toArray().size()), runs,
        wallTime);
    return stallMet ? 0 : 1;
}
