// The AI connections list with 500 connections: the time from building the screen to its first
// paint, and from one store change (a new test result of one connection) to the end of the
// repaint it causes, beside one whole repaint of the same screen; and how many keyring calls each
// redraw makes. Goals: a redraw within one frame (16 ms), no keyring call per redraw. The vault
// is the system keyring (held in memory when the session has none), counted at its interface.
// Runs offscreen. Usage: ai_connections_list_bench

#include "BenchFigures.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIConnectionsManifest.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/KeychainAICredentialVault.h"
#include "ai/screens/views/AIConnectionsView.h"
#include "ai/services/AIServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QUuid>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using bench::median;
using bench::percentile99;
using bench::threadCpuMilliseconds;

constexpr int connectionCount = 500;
constexpr int changes = 200;
constexpr double frameMs = 16.0;

// Counts every call that reaches the keyring; forwards each to the real vault.
class CountingVault final : public ai::AICredentialVault
{
public:
    explicit CountingVault(QString service) : m_vault(std::move(service)) { }

    std::atomic<int> calls {0};

    VaultResult<std::optional<QString>> secret(const QUuid &connection, const QString &accountKey) override
    {
        ++calls;
        return m_vault.secret(connection, accountKey);
    }
    VaultResult<void> setSecret(
        const std::optional<QString> &text, const QUuid &connection, const QString &accountKey) override
    {
        ++calls;
        return m_vault.setSecret(text, connection, accountKey);
    }
    VaultResult<std::optional<QString>> headerValue(
        const QString &header, const QUuid &connection, const QString &accountKey) override
    {
        ++calls;
        return m_vault.headerValue(header, connection, accountKey);
    }
    VaultResult<void> setHeaderValue(const std::optional<QString> &text, const QString &header, const QUuid &connection,
        const QString &accountKey) override
    {
        ++calls;
        return m_vault.setHeaderValue(text, header, connection, accountKey);
    }
    VaultResult<void> removeSecrets(const QUuid &connection, const QString &accountKey) override
    {
        ++calls;
        return m_vault.removeSecrets(connection, accountKey);
    }
    VaultResult<void> removeAll(const std::optional<QString> &accountKey) override
    {
        ++calls;
        return m_vault.removeAll(accountKey);
    }
    std::optional<QString> memoryReason() const override { return m_vault.memoryReason(); }

private:
    ai::KeychainAICredentialVault m_vault;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString service = QStringLiteral("example.varnel.bench.") + QUuid::createUuid().toString(QUuid::Id128);
    auto vault = std::make_unique<CountingVault>(service + QStringLiteral(".ai"));
    CountingVault *counted = vault.get();
    ai::AIServices::Parts parts;
    parts.vault = std::move(vault);
    parts.catalogue = ai::AIProviderCatalogue::loadBundled();
    parts.supportRoot = folder.filePath(QStringLiteral("support"));
    parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
    ai::AIServices services(std::move(parts));
    ai::AIConnectionStore &store = services.connections();

    // The file of 500 connections, written once and read as the app would at start.
    ai::AIConnectionsManifest manifest;
    const ai::AIProviderPreset preset = *services.catalogue().preset(QStringLiteral("openai"));
    for (int i = 0; i < connectionCount; ++i) {
        ai::AIConnection connection = store.makeConnection(preset, std::nullopt);
        connection.name = QStringLiteral("Connection %1").arg(i);
        connection.hasStoredSecret = i % 3 != 0;
        manifest.connections.append(connection);
    }
    if (!ai::AIFileStore::writeFile(store.filePath(), manifest.toJson())) {
        std::fprintf(stderr, "cannot write the connections file\n");
        return 1;
    }
    store.load();
    if (store.connections().size() != connectionCount) {
        std::fprintf(stderr, "the store read %lld connections\n", qlonglong(store.connections().size()));
        return 1;
    }

    // Heard before the screen's own slots run, so the model's reload counts in the redraw.
    QElapsedTimer change;
    qint64 heard = 0;
    double heardCpu = 0;
    QObject::connect(
        &store, &ai::AIConnectionStore::connectionsChanged, &app,
        [&] {
            heard = change.isValid() ? change.nsecsElapsed() : 0;
            heardCpu = threadCpuMilliseconds();
        },
        Qt::DirectConnection);

    // The first screen of the process also pays for loading fonts and the style; the screen as the
    // learner opens it in a running app is built anew each time, so both are shown.
    const auto buildAndPaint = [&](ai::screens::AIConnectionsView **made) {
        QElapsedTimer timer;
        timer.start();
        auto *screen = new ai::screens::AIConnectionsView(services, ai::screens::AIConnectionsView::Bar::Page);
        screen->resize(720, 900);
        screen->show();
        // A window paints only once the platform has exposed it; that wait is the platform's.
        const qint64 shown = timer.nsecsElapsed();
        while (!screen->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 exposed = timer.nsecsElapsed();
        screen->repaint();
        const double ms = double(timer.nsecsElapsed() - (exposed - shown)) / 1e6;
        *made = screen;
        return ms;
    };
    counted->calls = 0;
    ai::screens::AIConnectionsView *cold = nullptr;
    const double coldPaint = buildAndPaint(&cold);
    delete cold;
    std::vector<double> firstPaints;
    for (int i = 0; i < 10; ++i) {
        ai::screens::AIConnectionsView *screen = nullptr;
        firstPaints.push_back(buildAndPaint(&screen));
        delete screen;
    }
    const double firstPaint = median(firstPaints);
    const int firstPaintCalls = counted->calls;
    ai::screens::AIConnectionsView *screen = nullptr;
    buildAndPaint(&screen);
    ai::screens::AIConnectionsView &view = *screen;

    std::vector<double> redraws;
    std::vector<double> whole;
    std::vector<double> redrawCpu;
    int keyringCalls = 0;
    for (int i = 0; i < changes; ++i) {
        const QUuid id = store.connections().at(i % 20).id;
        ai::AIConnectionTestResult result;
        result.date = QDateTime::currentDateTimeUtc().addSecs(i);
        result.outcome
            = i % 2 ? ai::AIConnectionTestResult::Outcome::success : ai::AIConnectionTestResult::Outcome::failure;
        result.method = QStringLiteral("models");
        counted->calls = 0;
        // The store's file write is not the screen's: it runs before the store announces the change.
        change.start();
        store.update(id, ai::AIConnectionStore::recordTestResult(result, std::nullopt));
        // What the screen queued for itself (the list's delayed layout) runs before the paint, as
        // it does in the frame that follows the change.
        QCoreApplication::processEvents();
        view.repaint();
        redraws.push_back(double(change.nsecsElapsed() - heard) / 1e6);
        redrawCpu.push_back(threadCpuMilliseconds() - heardCpu);
        keyringCalls += counted->calls;
        // The whole screen again, every row in view and every section, for comparison.
        view.update();
        QElapsedTimer full;
        full.start();
        view.repaint();
        whole.push_back(double(full.nsecsElapsed()) / 1e6);
    }

    std::printf("AI connections list with %d connections, %d store changes:\n", connectionCount, changes);
    std::printf("  first paint (build, lay out, paint): median %7.3f ms  (goal: one frame, %.0f ms); "
                "first of the process %.3f ms\n",
        firstPaint, frameMs, coldPaint);
    std::printf("  store change to repainted:  median %7.3f ms  p99 %7.3f ms  max %7.3f ms  (goal: %.0f ms)\n",
        median(redraws), percentile99(redraws), *std::max_element(redraws.begin(), redraws.end()), frameMs);
    std::printf(
        "  of that, GUI-thread CPU:    median %7.3f ms  p99 %7.3f ms\n", median(redrawCpu), percentile99(redrawCpu));
    std::printf("  whole screen repainted:     median %7.3f ms  (for comparison)\n", median(whole));
    std::printf("  keyring calls per redraw:   %.2f  (goal: 0; first paint made %d)\n", double(keyringCalls) / changes,
        firstPaintCalls);
    const bool over = firstPaint > frameMs || percentile99(redraws) > frameMs || keyringCalls > 0;
    if (over)
        std::printf("  OVER THE GOAL\n");
    delete screen;
    core::discardResult(services.vault().removeAll(std::nullopt), "the bench may have stored nothing");
    return 0;
}
