// The Explore screen with 10,000 Lernits:
//  1. the folded substring search of one keystroke (fold the query, test every Lernit's search
//     text, keep the matches' positions), per query length; the goal is under 4 ms;
//  2. the time from the catalogue store publishing its list (read from a fresh saved catalogue)
//     to the first paint of the card grid, how many cards exist as widgets, and peak memory.
// Runs offscreen. Usage: browsing_bench

#include "QuietBrowsingNavigator.h"
#include "ProcessMemory.h"
#include "account/AuthenticationStore.h"
#include "account/KeychainTokenStore.h"
#include "account/OAuthConfiguration.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "catalogue/LernitAPIClient.h"
#include "catalogue/LernitCache.h"
#include "core/HttpClient.h"
#include "core/SearchFold.h"
#include "demo-platform/DemoCatalogue.h"
#include "learning/OfflineLibrary.h"
#include "screens/DiscoverView.h"
#include "screens/ListSearch.h"
#include "ui/CoverImageLoader.h"
#include "ui/views/VirtualCardGrid.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace catalogue;

namespace {

// Builds the 10,000 records once in main and gives the same list to both measurements, the search
// first and the screen second. The search part calls the matching function directly, with no
// widget involved. The paint part saves the list to a temporary folder, then lets a CatalogStore
// with its own cache over that folder feed a real DiscoverView. A signal handler and an event
// filter write two timestamps against one shared timer, each -1 until its event has happened. The
// exit code comes from the paint part alone.
constexpr int lernitCount = 10000;

// Takes the records through the demo platform's JSON pages and Lernit::fromJson, the way a client
// reads them, instead of filling the fields by hand. Pages count from 1, so the loop includes
// lastPage().
QList<Lernit> demoLernits()
{
    demo::DemoCatalogueSettings settings;
    settings.lernitCount = lernitCount;
    settings.lernitsPerPage = 100;
    const demo::DemoCatalogue catalogue(settings, QStringLiteral("https://varnel.example"));
    QList<Lernit> lernits;
    for (int page = 1; page <= catalogue.lastPage(); ++page) {
        const QJsonArray rows = QJsonDocument::fromJson(catalogue.lernitPage(page)).object().value("data").toArray();
        for (const QJsonValue &row : rows) {
            QJsonObject object = row.toObject();
            // Every record gets the same name, the one the query "Lima" in benchSearch types;
            // insert replaces a value already stored under the key.
            object.insert("instructor_name", QStringLiteral("Dr. Ana Lima"));
            lernits.push_back(*Lernit::fromJson(object));
        }
    }
    return lernits;
}

void benchSearch(const QList<Lernit> &lernits)
{
    std::printf("Search over %lld Lernits, one keystroke (fold the query + one pass of substring tests):\n",
        qlonglong(lernits.size()));
    // The queries differ in length, letter case, an accent and outer blanks, so both the folding
    // and the number of hits vary from row to row.
    const QStringList typed {QStringLiteral("a"), QStringLiteral("Al"), QStringLiteral("Alg"),
        QStringLiteral("ÁLGEBRA"), QStringLiteral("  linear algebra "), QStringLiteral("zzqx"), QStringLiteral("Lima")};
    constexpr int rounds = 200;
    for (const QString &query : typed) {
        std::vector<qint64> times;
        qsizetype matches = 0;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer timer;
            timer.start();
            // The query is folded as an argument of the call and so falls inside the measured
            // time. The result list is freed only after the time has been taken.
            const QList<qsizetype> found = screens::matchingPositions(lernits, core::foldedQuery(query));
            times.push_back(timer.nsecsElapsed());
            matches = found.size();
        }
        // The figures are read by position, which needs sorted times: of 200 rounds, index 100 is
        // the median, index 198 (200 * 99 / 100) the second slowest, and back() the slowest.
        std::sort(times.begin(), times.end());
        std::printf("  %-20s %6lld matches  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n",
            qPrintable(QLatin1Char('"') + query + QLatin1Char('"')), qlonglong(matches),
            double(times[rounds / 2]) / 1e6, double(times[rounds * 99 / 100]) / 1e6, double(times.back()) / 1e6);
    }
}

// Token storage that keeps nothing: load succeeds with an empty optional, which means no saved
// tokens rather than an error, and save and remove report success without doing anything. The
// session can then be built without a keychain.
class MemoryTokens : public account::OAuthTokenPersisting
{
public:
    QCoro::Task<core::Result<std::optional<account::OAuthTokenSet>, account::AccountError>> load() override
    {
        co_return std::optional<account::OAuthTokenSet>();
    }
    QCoro::Task<core::Result<void, account::AccountError>> save(account::OAuthTokenSet) override { co_return {}; }
    QCoro::Task<core::Result<void, account::AccountError>> remove() override { co_return {}; }
};

// Claims that the page was opened but starts no browser; the web authentication session needs a
// launcher to be constructed.
class NoBrowser : public account::BrowserLauncher
{
public:
    bool open(const QUrl &, account::BrowserSession) override { return true; }
};

int benchFirstPaint(const QList<Lernit> &lernits)
{
    QTemporaryDir folder;
    LernitCache prepared(LernitCache::defaultFreshnessInterval, folder.path());
    // Marking the list complete and stamping it with the current time is what makes the later load
    // count as fresh, so the screen gets its list without a request.
    const auto saved = prepared.diskStore()->saveCatalog(
        lernits, lernits.size(), CatalogCompleteness::Complete, QDateTime::currentDateTimeUtc());
    if (!saved) {
        std::fprintf(stderr, "cannot write the cache\n");
        return 1;
    }

    // Read after the demo list, the search runs and the save, so this baseline already contains
    // their memory.
    const long rssBefore = bench::statusKiB("VmRSS");
    LernitAPIClient::Settings settings;
    settings.apiBase = QUrl(QStringLiteral("https://127.0.0.1:9/api/v1")); // never asked: the cache is fresh
    // A second cache object over the same folder, so the store has to find the records through the
    // files that were just written.
    CatalogStore catalog(LernitAPIClient(settings), LernitCache(LernitCache::defaultFreshnessInterval, folder.path()));
    CourseStore courses {LernitAPIClient(settings)};
    core::HttpClient http;
    learning::OfflineLibrary offline(&http, folder.path() + QStringLiteral("/offline"));
    account::AuthenticationStore session(std::make_unique<MemoryTokens>(),
        account::VarnelOAuthHTTPClient(account::OAuthConfiguration::standard(), &http),
        account::AuthenticatedAPIClient(QUrl(QStringLiteral("https://varnel.example/api/v1")), &http),
        std::make_unique<account::VarnelWebAuthenticationSession>(std::make_unique<NoBrowser>()));

    ui::CoverImageLoader covers;

    // The clock starts before the view is constructed, so building the widgets counts towards the
    // first figure.
    QElapsedTimer timer;
    timer.start();
    qint64 published = -1;
    qint64 painted = -1;
    // Connected before the view exists so that no publication can be missed; only the first one is
    // kept.
    QObject::connect(&catalog, &CatalogStore::lernitsChanged, [&] {
        if (published < 0)
            published = timer.nsecsElapsed();
    });
    bench::QuietBrowsingNavigator navigator;
    screens::DiscoverView view(catalog, courses, offline, session, covers, navigator);
    // An event filter sees the paint event before the grid does, so the timestamp marks the start
    // of the first paint, not its end. Returning false passes the event on; returning true would
    // keep the grid from painting.
    struct PaintWatch : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        // Paints before the list has arrived, or while the grid has no card widgets yet, do not
        // count.
        if (published >= 0 && painted < 0 && view.grid()->materializedCount() > 0)
            painted = timer.nsecsElapsed();
    };
    view.grid()->installEventFilter(&watch);
    view.resize(1280, 860);
    view.show(); // asks for the (fresh) saved catalogue
    // Each turn handles events for at most about 5 ms, and the whole wait ends after 30 seconds,
    // leaving painted at -1 when no card was ever drawn.
    while (painted < 0 && timer.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // The offscreen platform paints when asked.
        if (published >= 0)
            view.repaint();
    }
    if (painted < 0) {
        std::fprintf(stderr, "the grid was never painted\n");
        return 1;
    }
    std::printf("\nExplore with %lld Lernits (from a fresh saved catalogue):\n", qlonglong(catalog.lernits().size()));
    std::printf("  show to list published:          %8.1f ms\n", double(published) / 1e6);
    std::printf("  list published to grid painted:  %8.1f ms\n", double(painted - published) / 1e6);
    std::printf("  cards that exist as widgets:     %8lld (of %lld)\n", qlonglong(view.grid()->materializedCount()),
        qlonglong(view.grid()->count()));
    // VmHWM is the peak of the whole process, so it also covers building the demo list and the
    // search runs.
    std::printf("  peak memory (VmHWM):             %8.1f MB (resident before the stores: %.1f MB)\n",
        double(bench::statusKiB("VmHWM")) / 1024, double(rssBefore) / 1024);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the QApplication is constructed, because that is when Qt picks its
    // platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QList<Lernit> lernits = demoLernits();
    benchSearch(lernits);
    return benchFirstPaint(lernits);
}
