// Cold start with a saved catalogue of 10,000 Lernits: the time from constructing the catalogue
// store to the saved list being published (a non-forced refresh of a fresh, complete cache: no
// request), the longest the GUI thread was kept from its event loop meanwhile (the file is read,
// decoded and folded on the cache coordinator's thread), and the process's peak memory.
//
// The cache is prepared by a first process; a second one, started fresh, measures, so that the
// peak memory is the cold start's own. Usage: catalogue_cold_start_bench

#include "ProcessMemory.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/LernitAPIClient.h"
#include "catalogue/LernitCache.h"
#include "demo-platform/DemoCatalogue.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace catalogue;

namespace {

constexpr int lernitCount = 10000;

int prepare(const QString &folder)
{
    demo::DemoCatalogueSettings settings;
    settings.lernitCount = lernitCount;
    settings.lernitsPerPage = 100;
    const demo::DemoCatalogue catalogue(settings, QStringLiteral("https://varnel.example"));
    QList<Lernit> lernits;
    for (int page = 1; page <= catalogue.lastPage(); ++page) {
        const QJsonArray rows = QJsonDocument::fromJson(catalogue.lernitPage(page)).object().value("data").toArray();
        for (const QJsonValue &row : rows) {
            // The detail fields too, as a cache that has seen detail loads holds them.
            QJsonObject object = row.toObject();
            object.insert("instructor_name", QStringLiteral("Dr. Ana Lima"));
            lernits.push_back(*Lernit::fromJson(object));
        }
    }
    LernitCache cache(LernitCache::defaultFreshnessInterval, folder);
    const auto saved = cache.diskStore()->saveCatalog(
        lernits, lernits.size(), CatalogCompleteness::Complete, QDateTime::currentDateTimeUtc());
    if (!saved) {
        std::fprintf(stderr, "cannot write the cache: %s\n", qPrintable(saved.error().toString()));
        return 1;
    }
    std::printf("Cache: %d Lernits, %.1f MB (\"%s\")\n", lernitCount,
        double(QFile(cache.diskStore()->filePath()).size()) / 1e6, qPrintable(LernitCache::fileName()));
    std::fflush(stdout);
    return 0;
}

int measure(const QString &folder)
{
    const long rssBefore = bench::statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();

    // The GUI thread's longest absence from its event loop.
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = timer.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    ticker.start(1);

    LernitAPIClient::Settings settings;
    settings.apiBase = QUrl(QStringLiteral("https://127.0.0.1:9/api/v1")); // never asked: the cache is fresh
    CatalogStore store(LernitAPIClient(settings), LernitCache(LernitCache::defaultFreshnessInterval, folder));
    lastTick = timer.nsecsElapsed();
    qint64 published = -1;
    QObject::connect(&store, &CatalogStore::lernitsChanged, [&] { published = timer.nsecsElapsed(); });
    QCoro::waitFor(store.refresh(Force::No));
    const qint64 finished = timer.nsecsElapsed();

    std::printf("Construction to list published: %8.1f ms (%lld Lernits)\n", double(published) / 1e6,
        qlonglong(store.lernits().size()));
    std::printf("Construction to refresh done:   %8.1f ms\n", double(finished) / 1e6);
    std::printf("Longest GUI-thread stall:       %8.1f ms\n", double(longestStall) / 1e6);
    std::printf("Peak memory (VmHWM):            %8.1f MB (resident before the store: %.1f MB)\n",
        double(bench::statusKiB("VmHWM")) / 1024, double(rssBefore) / 1024);
    return store.lernits().size() == lernitCount ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--measure") == 0)
        return measure(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir folder;
    if (const int failed = prepare(folder.path()))
        return failed;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), folder.path()});
    child.waitForFinished(-1);
    return child.exitCode();
}
