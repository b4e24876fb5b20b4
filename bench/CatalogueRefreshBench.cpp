// A full catalogue refresh from the demo platform on loopback: 250 pages of 20 Lernits, of which
// the client requests the first 200 (its page cap), four at a time in batches. Prints the wall
// time of the client's fetch and of the store's forced refresh (fetch, merge, save) and the most
// requests the server saw in flight, then the same 200 page addresses fetched by
// `curl --parallel --parallel-max 4` for comparison (when curl is installed).
//
// Usage: catalogue_refresh_bench [runs]   (build in Release for figures that mean something)

#include "BenchFigures.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/LernitAPIClient.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoPlatformServer.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace catalogue;

namespace {

using bench::median;

// Starts the demo platform inside this process and times two things against it in each run: the
// bare client fetch, then a forced refresh through a new CatalogStore. The server's counters are
// reset before each measurement, so its in-flight peak belongs to that measurement alone. curl
// comes last and only for comparison. The exit code is 0 only if every step succeeded and the
// client's peak was exactly four requests.
constexpr int pageCount = 250;
constexpr int perPage = 20;
constexpr int requestedPages = 200;

// Turns a task with a value into one without, by moving the value into out. T needs no default
// constructor, since the optional stays empty until then. The caller must keep out alive until the
// task is done.
template <class T> QCoro::Task<> store(QCoro::Task<T> task, std::optional<T> &out)
{
    out.emplace(co_await std::move(task));
}

// Runs the task to its end (a nested event loop) and returns its value.
template <class T> T resultOf(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor(store(std::move(task), out));
    return std::move(*out);
}

// The 200 page addresses as a curl config, every answer thrown away.
QString curlConfig(const QString &folder, const QString &origin)
{
    // Each address is paired with its own output line, so every one of the 200 bodies is
    // discarded. The file is closed, and so flushed, when the function returns, before curl reads
    // it. An empty path means it could not be opened.
    const QString path = folder + QStringLiteral("/pages.curl");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (int page = 1; page <= requestedPages; ++page)
        file.write(QStringLiteral("url = \"%1/api/v1/lernits?page=%2\"\noutput = \"/dev/null\"\n")
                       .arg(origin)
                       .arg(page)
                       .toUtf8());
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Five runs by default; text that is not a number becomes 0 in atoi and is raised to one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir folder;
    demo::DemoCatalogueSettings settings;
    // 250 * 20 = 5,000 Lernits, more than the 4,000 that the client's 200 pages can hold, so the
    // page cap takes effect.
    settings.lernitCount = pageCount * perPage;
    settings.lernitsPerPage = perPage;
    demo::DemoPlatformServer server(folder.path() + QStringLiteral("/ca"), settings, {});
    if (!server.isListening()) {
        std::fprintf(stderr, "demo platform: %s\n", qPrintable(server.errorString()));
        return 1;
    }

    auto session = std::make_shared<core::HttpClient>();
    // The demo platform's certificate comes from its own authority, which the client must trust
    // before its first request.
    session->addTrustedAuthorities(QSslCertificate::fromPath(server.authorityPath()));
    LernitAPIClient::Settings clientSettings;
    clientSettings.apiBase = QUrl(server.origin() + QStringLiteral("/api/v1"));
    clientSettings.session = session;
    const LernitAPIClient client(clientSettings);

    std::printf("Catalogue: %d Lernits on %d pages of %d; the client requests %d pages.\n", settings.lernitCount,
        pageCount, perPage, requestedPages);

    std::vector<double> fetchTimes, refreshTimes;
    int maxInFlight = 0;
    int requests = 0;
    for (int run = 0; run < runs; ++run) {
        server.resetCounts();
        QElapsedTimer timer;
        timer.start();
        const auto result = resultOf(client.fetchCatalog());
        fetchTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A fetch that stopped early would give a flattering time, so anything but exactly 200
        // loaded pages ends the benchmark.
        if (!result || result->loadedPageCount != requestedPages) {
            std::fprintf(stderr, "fetch failed\n");
            return 1;
        }
        maxInFlight = std::max(maxInFlight, server.maxInFlight());
        // Holds the count of the latest run only, whereas maxInFlight keeps the highest value over
        // all runs.
        requests = server.requestCount();

        // A new, empty folder for every run, so each refresh merges into an empty cache and saves
        // for the first time. It is declared before the store and therefore removed after it.
        QTemporaryDir cacheFolder;
        CatalogStore store(client, LernitCache(LernitCache::defaultFreshnessInterval, cacheFolder.path()));
        server.resetCounts();
        // Restarted after the store has been constructed, so the figure covers the refresh alone.
        timer.restart();
        QCoro::waitFor(store.refresh(Force::Yes));
        refreshTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        maxInFlight = std::max(maxInFlight, server.maxInFlight());
        // The refresh is judged by what the store publishes: 200 * 20 = 4,000 Lernits.
        if (store.lernits().size() != requestedPages * perPage) {
            std::fprintf(stderr, "refresh published %lld Lernits\n", qlonglong(store.lernits().size()));
            return 1;
        }
    }
    std::printf("LernitAPIClient.fetchCatalog:   median %8.1f ms  (best %.1f ms, %d runs, %d requests)\n",
        median(fetchTimes), *std::min_element(fetchTimes.begin(), fetchTimes.end()), runs, requests);
    std::printf("CatalogStore.refresh(forced):   median %8.1f ms  (best %.1f ms; fetch, merge, save)\n",
        median(refreshTimes), *std::min_element(refreshTimes.begin(), refreshTimes.end()));
    std::printf("Largest number of requests in flight at the server: %d%s\n", maxInFlight,
        maxInFlight == 4 ? "" : "   <-- expected 4");

    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::printf("curl: not installed, no comparison\n");
        // A missing curl is no failure; the in-flight check alone decides the exit code.
        return maxInFlight == 4 ? 0 : 1;
    }
    const QString config = curlConfig(folder.path(), server.origin());
    std::vector<double> curlTimes;
    int curlInFlight = 0;
    for (int run = 0; run < runs; ++run) {
        server.resetCounts();
        QProcess process;
        QElapsedTimer timer;
        // Started before the process, so curl's own start is in its figure.
        timer.start();
        // --fail makes curl treat an HTTP error as a failure instead of accepting the error page
        // as a body, and --cacert makes it trust the demo authority.
        process.start(curl,
            {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail"),
                QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QStringLiteral("4"),
                QStringLiteral("--cacert"), server.authorityPath(), QStringLiteral("--header"),
                QStringLiteral("Accept: application/json"), QStringLiteral("--config"), config});
        // This wait does not run the thread's event loop, so the server can answer curl only from
        // another thread. After two minutes it gives up.
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", process.readAllStandardError().constData());
            return 1;
        }
        curlTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Kept apart from maxInFlight, so curl's parallelism cannot affect the exit code.
        curlInFlight = std::max(curlInFlight, server.maxInFlight());
    }
    std::printf("curl --parallel --parallel-max 4: median %7.1f ms  (best %.1f ms, same %d addresses, "
                "at most %d in flight; includes starting curl)\n",
        median(curlTimes), *std::min_element(curlTimes.begin(), curlTimes.end()), requestedPages, curlInFlight);
    return maxInFlight == 4 ? 0 : 1;
}
