// The connection form with a 20,000-model list (a ~4 MB body) from the HTTPS test server on
// loopback: from the press of "Refresh model list" to a filled model picker, the longest stretch
// of GUI-thread work between two turns of its event loop (goal: under one 16 ms frame), and then
// the cost of one keystroke in the name field while the 20,000 models are listed. Runs offscreen.
//
// Usage: connection_form_models_bench [runs]   (build in Release for figures that mean something)

#include "BenchFigures.h"
#include "ai/client/AITransport.h"
#include "ai/client/LargeModelList.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIProviderCatalogue.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/screens/views/ConnectionForm.h"
#include "ai/services/AIServices.h"
#include "support/HttpsTestServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::median;
using bench::percentile99;
using bench::threadCpuMilliseconds;

constexpr double frameMilliseconds = 16.0;
// The list repeats a few ids; the picker shows each once.
constexpr int filledCount = 19000;

struct Refresh
{
    double toFilledPicker = 0; // ms from the press to a picker holding every model
    double longestBusy = 0; // the most GUI-thread CPU time between two turns of the event loop, ms
    int listed = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    const QByteArray body = aitest::largeModelList();
    test::HttpsTestServer server;
    server.get("/v1/models", server.status(200, body.toStdString(), {}, "application/json"));
    ai::AITransport transport;
    transport.httpClient().addTrustedAuthorities(server.authorities());

    QTemporaryDir folder;
    ai::AIServices::Parts parts;
    parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
    parts.catalogue = ai::AIProviderCatalogue::loadBundled();
    parts.transport = &transport;
    parts.supportRoot = folder.filePath(QStringLiteral("support"));
    parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
    ai::AIServices services(std::move(parts));
    ai::AIConnection connection
        = services.connections().makeConnection(*services.catalogue().preset(QStringLiteral("openai")), std::nullopt);
    connection.name = QStringLiteral("Bench");
    connection.baseURL = server.url(QStringLiteral("/v1"));
    connection.endpointKind = ai::EndpointKind::localLoopback;
    connection.defaultModel = QStringLiteral("gpt-a");
    if (!services.connections().save(connection, QStringLiteral("sk-bench"), {}).ok()) {
        std::fprintf(stderr, "could not save the connection\n");
        return 1;
    }

    std::printf("Connection form, model list of %d models (%lld bytes) over HTTPS on loopback; %d runs.\n",
        aitest::largeModelCount, qlonglong(body.size()), runs);

    const auto refresh = [&]() -> Refresh {
        ai::screens::ConnectionForm form(
            services, *services.connections().connection(connection.id), ai::screens::ConnectionForm::Draft::Saved);
        form.resize(640, 900);
        form.show();
        QApplication::processEvents();
        auto *picker = form.findChild<QComboBox *>(QStringLiteral("ai-connection-model-picker"));
        auto *button = form.findChild<QAbstractButton *>(QStringLiteral("ai-connection-refresh-models"));
        Refresh result;
        QElapsedTimer timer;
        double lastCpu = threadCpuMilliseconds();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double cpu = threadCpuMilliseconds();
            result.longestBusy = std::max(result.longestBusy, cpu - lastCpu);
            lastCpu = cpu;
        });
        ticker.start(1);
        timer.start();
        lastCpu = threadCpuMilliseconds();
        button->click();
        while (picker->count() < filledCount && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        result.toFilledPicker = double(timer.nsecsElapsed()) / 1e6;
        // The paint that shows the filled picker belongs to the same stretch.
        QApplication::processEvents();
        const double cpu = threadCpuMilliseconds();
        result.longestBusy = std::max(result.longestBusy, cpu - lastCpu);
        result.listed = picker->count();
        return result;
    };

    std::vector<double> filled, busy;
    for (int run = 0; run < runs + 1; ++run) {
        const Refresh next = refresh();
        if (next.listed < filledCount) {
            std::fprintf(stderr, "the picker holds %d models\n", next.listed);
            return 1;
        }
        if (run == 0)
            continue; // the first also starts TLS and the thread pool
        filled.push_back(next.toFilledPicker);
        busy.push_back(next.longestBusy);
    }

    // One keystroke in the name field while the picker holds every model.
    ai::screens::ConnectionForm form(
        services, *services.connections().connection(connection.id), ai::screens::ConnectionForm::Draft::Saved);
    form.resize(640, 900);
    form.show();
    form.findChild<QAbstractButton *>(QStringLiteral("ai-connection-refresh-models"))->click();
    auto *picker = form.findChild<QComboBox *>(QStringLiteral("ai-connection-model-picker"));
    QElapsedTimer wait;
    wait.start();
    while (picker->count() < filledCount && wait.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("ai-connection-name"));
    name->setFocus();
    std::vector<double> keystrokes;
    for (int key = 0; key < 100; ++key) {
        const double start = threadCpuMilliseconds();
        QTest::keyClick(name, key % 2 ? Qt::Key_Backspace : Qt::Key_A);
        QApplication::processEvents();
        keystrokes.push_back(threadCpuMilliseconds() - start);
    }

    const double worstBusy = *std::max_element(busy.begin(), busy.end());
    std::printf("Press of Refresh to a filled picker:        median %7.1f ms  (best %.1f ms)\n", median(filled),
        *std::min_element(filled.begin(), filled.end()));
    std::printf("Longest GUI-thread work between two turns:  worst  %7.1f ms  (median %.1f ms; goal < %.0f ms)%s\n",
        worstBusy, median(busy), frameMilliseconds, worstBusy < frameMilliseconds ? "" : "   <-- over one frame");
    std::printf("One keystroke in the name field, 20,000 models listed: median %.2f ms, p99 %.2f ms (GUI-thread CPU)\n",
        median(keystrokes), percentile99(keystrokes));
    return worstBusy < frameMilliseconds ? 0 : 1;
}
