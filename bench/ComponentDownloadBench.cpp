// Peak memory of one large component download: the demo platform streams a generated file of
// 1 GiB (or the number of MiB given as the first argument) over TLS, and the component download
// store writes it to its folder. The resident set is sampled every 20 ms while the file arrives;
// a download that held the body in memory would grow by the file's size.
//
// Run: build/bench/component_download_bench [MiB]

#include "ProcessMemory.h"
#include "account/AccessTokenSource.h"
#include "account/BearerTokenRule.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoPlatformServer.h"
#include "learning/ComponentDownloadStore.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The demo platform takes any bearer token for its files; no session store is needed here.
class BenchTokenSource : public account::AccessTokenSource
{
public:
    Outcome token() override { co_return QStringLiteral("token"); }
    Outcome renewAfterRejection(QString) override { co_return QStringLiteral("token"); }
};

QCoro::Task<> run(learning::ComponentDownloadStore &store, catalogue::LernitComponent component,
    std::optional<core::Result<void, learning::ComponentDownloadError>> &out)
{
    out.emplace(co_await store.download(std::move(component), 1, QStringLiteral("Benchmark")));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024;
    const qint64 size = mebibytes * 1024 * 1024;

    QTemporaryDir folder;
    demo::DemoPlatformServer server(folder.path() + QStringLiteral("/ca"), {}, {});
    if (!server.isListening()) {
        std::fprintf(stderr, "demo platform: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    core::HttpClient session;
    session.addTrustedAuthorities(QSslCertificate::fromPath(server.authorityPath()));
    learning::ComponentDownloadStore::Environment environment;
    environment.mayCarryToken = [port = QUrl(server.origin()).port()](const QUrl &url) {
        return account::shouldSendBearerToken(url, u"127.0.0.1", port);
    };
    BenchTokenSource tokens;
    learning::ComponentDownloadStore store(&session, folder.path() + QStringLiteral("/Components"), environment);
    store.setAccessTokenSource(&tokens);

    catalogue::LernitComponent component;
    component.id = 1;
    component.downloadURL = QUrl(server.origin() + QStringLiteral("/files/large/%1").arg(size));

    const qint64 before = bench::statusKiB("VmRSS");
    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, bench::statusKiB("VmRSS")); });
    sampler.start(20);
    QElapsedTimer timer;
    timer.start();
    std::optional<core::Result<void, learning::ComponentDownloadError>> result;
    QCoro::waitFor(run(store, component, result));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sampler.stop();
    peak = std::max(peak, bench::statusKiB("VmRSS"));

    if (!result || !result->ok()) {
        std::fprintf(stderr, "download failed: %s\n", result ? qPrintable(result->error().message()) : "no result");
        return 1;
    }
    const qint64 written = QFileInfo(folder.path() + QStringLiteral("/Components/Files/1")).size();
    std::printf("Component download of %lld MiB over TLS from the demo platform (server in this process)\n",
        qlonglong(mebibytes));
    std::printf(
        "  file written:            %lld bytes%s\n", qlonglong(written), written == size ? "" : "   <-- wrong size");
    std::printf("  time:                    %.2f s (%.0f MiB/s)\n", seconds, double(mebibytes) / seconds);
    std::printf("  resident set before:     %lld KiB\n", qlonglong(before));
    std::printf("  resident set peak:       %lld KiB (sampled every 20 ms; growth %lld KiB)\n", qlonglong(peak),
        qlonglong(peak - before));
    std::printf("  high-water mark (VmHWM): %lld KiB\n", qlonglong(bench::statusKiB("VmHWM")));
    return written == size ? 0 : 1;
}
