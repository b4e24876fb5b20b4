// The Lernit page of an enrolled learner with 200 components and 50 Brevixes, served over HTTPS on
// 127.0.0.1 (the demo platform's catalogue routes and a learner API answering at once). Prints:
//  - opening: from making the page to its first paint, and to the first paint with the component
//    rows made (both loads have returned), median and p99 over the runs, with the part of it that
//    is the page's own work after the components arrived, and the process's memory;
//  - one learning-position change (a component read to page 3, as the viewer reports on closing):
//    the work it causes in the event loop (the store, the page's refresh, layout and repaint), the
//    widgets repainted, made and destroyed, beside one full rendering of the same page. Goal: under
//    one frame (16.7 ms), nothing made or destroyed.
// Runs offscreen. Usage: lernit_detail_bench

#include "BenchFigures.h"
#include "ProcessMemory.h"
#include "QuietNavigator.h"
#include "account/AuthenticationStore.h"
#include "account/OAuthConfiguration.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/LernitAPIClient.h"
#include "catalogue/LernitCache.h"
#include "catalogue/LernitComponent.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoCatalogue.h"
#include "demo-platform/DemoPlatformServer.h"
#include "demo-platform/DemoRoutes.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"
#include "study/detail/ComponentRow.h"
#include "study/detail/LernitContentSection.h"
#include "study/detail/LernitDetailModel.h"
#include "study/detail/LernitDetailView.h"
#include "ui/CoverImageLoader.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using bench::median;
using bench::percentile99;

// With one component in four a video, this gives 50 videos and 150 documents. After the opening
// runs main checks that the page counts exactly this many.
constexpr int componentCount = 200;
constexpr int brevixCount = 50;
// The first run is kept apart as the cold one, so the medians and p99 values rest on 29 samples.
constexpr int openRuns = 30;
// An upper bound: turns that land on a video row are skipped, so the report prints how many
// changes were timed.
constexpr int positionChanges = 60;
// Has to be an id that the demo catalogue generates. main stops with an error if there is no
// record for it, or if the client's catalogue did not load it.
constexpr qint64 lernitID = 1004;

// Takes the place of a stored sign-in: load hands out a complete token set, so restoreSession can
// reach signedIn with nobody signing in, while save and remove report success and keep nothing.
class BenchTokens : public account::OAuthTokenPersisting
{
public:
    QCoro::Task<core::Result<std::optional<account::OAuthTokenSet>, account::AccountError>> load() override
    {
        account::OAuthTokenSet set;
        set.accessToken = QStringLiteral("access");
        set.refreshToken = QStringLiteral("refresh");
        set.tokenType = QStringLiteral("Bearer");
        // Counted from the moment of the load, so the set is unexpired whenever it is handed out.
        set.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        co_return std::optional<account::OAuthTokenSet>(set);
    }
    QCoro::Task<core::Result<void, account::AccountError>> save(account::OAuthTokenSet) override { co_return {}; }
    QCoro::Task<core::Result<void, account::AccountError>> remove() override { co_return {}; }
};

// The first paint of the page, the first paint once the component rows are made (most of them lie
// below the fold, under the Brevixes), and every paint after.
struct PaintWatch : QObject
{
    // The opening loop starts it just before the page is made; the two times below count from
    // there.
    QElapsedTimer clock;
    // The row test is skipped while this is null: until the page exists, and for the whole life of
    // the counter used for position changes.
    const study::LernitContentSection *content = nullptr;
    // -1 marks a moment not seen yet. Once set, the value is left alone by later paints.
    qint64 firstPaintNs = -1;
    qint64 firstRowPaintNs = -1;
    int paints = 0;
    // Installed on the application, so it sees an event before its receiver does, and the time
    // noted is that of a paint about to begin. It returns false on both paths, since true would
    // swallow the event and the widget would not paint.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        ++paints;
        if (firstPaintNs < 0)
            firstPaintNs = clock.nsecsElapsed();
        if (firstRowPaintNs < 0 && content && content->body() == study::LernitContentSection::Body::Rows
            && !content->rows().isEmpty())
            firstRowPaintNs = clock.nsecsElapsed();
        return false;
    }
};

QList<catalogue::LernitComponent> benchComponents(const QString &origin)
{
    QList<catalogue::LernitComponent> parts;
    for (int i = 0; i < componentCount; ++i) {
        catalogue::LernitComponent part;
        part.id = 40000 + i;
        // A cycle of four with two pdf parts in it: part 4 is a pdf, 5 a video, 6 a document and 7
        // a pdf again.
        switch (i % 4) {
        case 0:
            part.type = QStringLiteral("pdf");
            break;
        case 1:
            part.type = QStringLiteral("video");
            break;
        case 2:
            part.type = QStringLiteral("document");
            break;
        default:
            part.type = QStringLiteral("pdf");
            break;
        }
        part.title = QStringLiteral("Chapter %1: reading the sources closely").arg(i + 1);
        // Has to agree with case 1 above. A video gets one playlist as both stream and download,
        // and no size; the others get a file and a size. For i = 1 the path is
        // /files/live/40001/index.m3u8.
        if (i % 4 == 1) {
            const QUrl stream(QStringLiteral("%1/files/live/%2/index.m3u8").arg(origin).arg(part.id));
            part.streamURL = stream;
            part.downloadURL = stream;
        } else {
            part.downloadURL = QUrl(QStringLiteral("%1/files/components/%2.pdf").arg(origin).arg(part.id));
            // Gives each document a size of its own, from 180,000 for i = 0 to 1,755,881 for i =
            // 199.
            part.sizeBytes = 180000 + 7919 * i;
        }
        part.downloadable = true;
        parts.append(part);
    }
    return parts;
}

// Goes through the component's own toJson, so the served field names follow that class, and puts
// the list under "data" as the detail route does.
std::string componentsBody(const QList<catalogue::LernitComponent> &parts)
{
    QJsonArray list;
    for (const catalogue::LernitComponent &part : parts)
        list.append(part.toJson());
    return QJsonDocument(QJsonObject {{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact).toStdString();
}

// Times the handling of every event the event loop delivers while timing: the work a change causes
// (its refresh, layout and repaint) apart from the time the loop waits for the platform's next
// frame.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // Clears the sum and restarts the clock before switching timing on, so nothing from the
    // previous change is carried over.
    void startTiming()
    {
        busyNs = 0;
        clock.start();
        timing = true;
    }
    // Leaves busyNs and the clock as they are, because main reads the sum afterwards.
    void stopTiming() { timing = false; }

    // Times outermost events only. A handler that sends further events comes back in here with
    // depth above 0, and their time already lies inside the outer span: an event of 3 ms that
    // sends one of 1 ms adds 3 ms, not 4.
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!timing || depth > 0) {
            // Depth is kept while timing is off as well, so it is right at whatever moment timing
            // is switched on.
            ++depth;
            const bool handled = QApplication::notify(receiver, event);
            --depth;
            return handled;
        }
        ++depth;
        const qint64 start = clock.nsecsElapsed();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 end = clock.nsecsElapsed();
        --depth;
        busyNs += end - start;
        return handled;
    }

    // Public because main also uses it for work done by a direct call, which does not pass through
    // notify.
    QElapsedTimer clock;
    qint64 busyNs = 0;

private:
    bool timing = false;
    int depth = 0;
};

// Handling one event often posts another, as when a refresh asks for a layout and that for a
// paint, so a single pass is not enough. Each pass gives the loop up to 5 ms and ends sooner when
// nothing is pending; it does not wait for replies still on their way.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks the platform plugin while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    // Holds the certificates, the cache and the stores' files. It is declared before the objects
    // that use it and so is removed after they are gone.
    QTemporaryDir folder;

    QString error;
    // Status 2 marks a failure before the server thread exists, where a plain return is enough.
    // Later failures return 1 and have to shut the server down first.
    if (!demo::makeCertificates(folder.path(), error)) {
        std::fprintf(stderr, "certificates: %s\n", qPrintable(error));
        return 2;
    }
    httplib::SSLServer server(folder.filePath(QStringLiteral("server.pem")).toUtf8().constData(),
        folder.filePath(QStringLiteral("server.key")).toUtf8().constData());
    // Binding comes this early because the system picks the free port, and the port is part of
    // origin, which goes into the catalogue and the component URLs. Listening starts only when the
    // routes are in place.
    const int port = server.bind_to_any_port("127.0.0.1");
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString origin = QStringLiteral("https://") + host;

    demo::DemoCatalogueSettings settings;
    settings.lernitCount = 40;
    settings.courseCount = 4;
    const auto data = std::make_shared<const demo::DemoCatalogue>(settings, origin);

    // The detailed record of the Lernit, with 50 Brevixes; registered before the demo's own routes
    // so that it answers first.
    std::optional<QJsonObject> record = data->lernitRecord(lernitID, true);
    if (!record) {
        std::fprintf(stderr, "the demo catalogue has no Lernit %lld\n", lernitID);
        return 2;
    }
    QJsonArray brevixes;
    // Ten notebooks to a folder: i = 37 gives part-3/exercise-37.ipynb, and the folders run from
    // part-0 to part-4.
    for (int i = 0; i < brevixCount; ++i)
        brevixes.append(
            QStringLiteral("https://code.varnel.example/varnel/notebooks/blob/main/part-%1/exercise-%2.ipynb")
                .arg(i / 10)
                .arg(i));
    // Replaces the list if the record already has one.
    record->insert(u"brevix_urls", brevixes);
    const std::string detail
        = QJsonDocument(QJsonObject {{QStringLiteral("data"), *record}}).toJson(QJsonDocument::Compact).toStdString();
    // The body is serialized beforehand and captured by value, so the handler does no JSON work
    // that would lengthen the opening times.
    server.Get(QStringLiteral("/api/v1/lernits/%1").arg(lernitID).toStdString(),
        [detail](const httplib::Request &, httplib::Response &response) {
            response.set_content(detail, "application/json");
        });
    const QList<catalogue::LernitComponent> parts = benchComponents(origin);
    const std::string components = componentsBody(parts);
    server.Get(QStringLiteral("/api/v1/lernits/%1/components").arg(lernitID).toStdString(),
        [components](const httplib::Request &, httplib::Response &response) {
            response.set_content(components, "application/json");
        });
    server.Get("/api/v1/me", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(R"({"data":{"id":"learner","name":"Dav Direreru"}})", "application/json");
    });
    // Names the one Lernit as the learner's, which makes this the page of an enrolled learner. The
    // body is {"data":[1004]}.
    server.Get("/api/v1/mycourses", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(QStringLiteral(R"({"data":[%1]})").arg(lernitID).toStdString(), "application/json");
    });
    // Unlike the routes above, these two answer with a bare empty array, without a "data" member.
    for (const char *path : {"/api/v1/me/lernits", "/api/v1/me/courses"})
        server.Get(path, [](const httplib::Request &, httplib::Response &response) {
            response.set_content("[]", "application/json");
        });
    demo::installDemoRoutes(server, data, {}, [](std::chrono::milliseconds delay) {
        std::this_thread::sleep_for(delay);
        return true;
    });
    // Serves on a thread of its own because the main thread has to run the event loop. From here
    // on, an exit must call stop and join first: destroying a std::thread that is still joinable
    // ends the process.
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // The authority was made for this run, so no system store knows it. The cover loader has an
    // HTTP client of its own, and both clients must be told to trust it.
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(folder.filePath(QStringLiteral("ca.pem")));
    auto http = std::make_shared<core::HttpClient>();
    http->addTrustedAuthorities(authority);
    ui::CoverImageLoader covers;
    covers.client().addTrustedAuthorities(authority);
    // Two of its parts are given a plain pointer to the HTTP client, which is declared earlier and
    // therefore outlives the session.
    account::AuthenticationStore session(std::make_unique<BenchTokens>(),
        account::VarnelOAuthHTTPClient(
            account::OAuthConfiguration::forSignInHost(host, QStringLiteral("example.varnel.study")), http.get()),
        account::AuthenticatedAPIClient(QUrl(origin + QStringLiteral("/api/v1")), http.get()),
        std::make_unique<account::VarnelWebAuthenticationSession>());
    // waitFor keeps the event loop running until the task is done, so the replies it needs can
    // arrive.
    QCoro::waitFor(session.restoreSession());
    if (session.phase() != account::AuthenticationStore::Phase::signedIn) {
        std::fprintf(stderr, "the session did not reach signedIn\n");
        server.stop();
        serving.join();
        return 1;
    }

    catalogue::LernitAPIClient::Settings api;
    api.apiBase = QUrl(origin + QStringLiteral("/api/v1"));
    api.session = http;
    catalogue::CatalogStore catalog(catalogue::LernitAPIClient(api),
        catalogue::LernitCache(
            catalogue::LernitCache::defaultFreshnessInterval, folder.filePath(QStringLiteral("cache"))));
    QCoro::waitFor(catalog.refresh(catalogue::Force::Yes));
    learning::OfflineLibrary offline(http.get(), folder.filePath(QStringLiteral("offline")));
    learning::ComponentDownloadStore downloads(http.get(), folder.filePath(QStringLiteral("components")));
    learning::LearningStore learningStore(folder.filePath(QStringLiteral("data")));
    // Loading is finished here so that it cannot fall into a timed run.
    QCoro::waitFor(learningStore.whenLoaded());
    learning::LearningPositionStore positions(folder.filePath(QStringLiteral("data")));
    learning::AnchoredBookmarkStore bookmarks(folder.filePath(QStringLiteral("data")));
    const study::StudyEnvironment environment {
        catalog, offline, learningStore, session, downloads, positions, bookmarks, covers};
    const catalogue::Lernit *brief = nullptr;
    for (const catalogue::Lernit &lernit : catalog.lernits()) {
        if (lernit.id() == lernitID)
            brief = &lernit;
    }
    if (!brief) {
        std::fprintf(stderr, "the catalogue did not load Lernit %lld\n", lernitID);
        server.stop();
        serving.join();
        return 1;
    }
    // A copy, so that the runs do not depend on a pointer into the catalogue's list.
    const catalogue::Lernit opened = *brief;
    // Read with the catalogue and stores already loaded, so the growth up to rssOpen comes from
    // the pages and from what the runs bring in with them, such as fonts.
    const qint64 rssBefore = bench::statusKiB("VmRSS");

    // Opening: a new page each run, as the learner opens it from a list.
    std::vector<double> toFirstPaint;
    std::vector<double> toRows;
    std::vector<double> pageWork;
    double firstRun = 0;
    bench::QuietNavigator navigator;
    std::unique_ptr<study::LernitDetailView> page;
    for (int run = 0; run < openRuns; ++run) {
        // The previous page is destroyed and its events drained before the clock starts, or its
        // teardown would count in the next opening. The page of the last run stays for the
        // measurements after the loop.
        page.reset();
        settle();
        PaintWatch watch;
        qApp->installEventFilter(&watch);
        qint64 arrivedNs = -1;
        // Starts ahead of the constructor, so making the page is part of both times.
        watch.clock.start();
        page = std::make_unique<study::LernitDetailView>(
            environment, navigator, opened, QStringLiteral("Back to Lernits"));
        watch.content = page->contentSection();
        QObject::connect(&page->model(), &study::LernitDetailModel::componentsChanged, page.get(),
            [&arrivedNs, &watch, model = &page->model()] {
                // The signal may come before the load has finished or again after it; only the
                // first one that finds the components loaded sets the arrival time.
                if (arrivedNs < 0 && model->didLoadComponents())
                    arrivedNs = watch.clock.nsecsElapsed();
            });
        page->resize(1280, 900);
        page->show();
        // Passes of at most 2 ms let the loop look at the watch again soon. The 20 s limit turns a
        // page that never gets its rows into an error instead of a hang.
        while (watch.firstRowPaintNs < 0 && watch.clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        qApp->removeEventFilter(&watch);
        if (watch.firstRowPaintNs < 0 || arrivedNs < 0) {
            std::fprintf(stderr, "run %d: the page never painted its component rows\n", run);
            page.reset();
            server.stop();
            serving.join();
            return 1;
        }
        if (run == 0) {
            firstRun = ms(watch.firstRowPaintNs);
            continue; // the first run also warms the fonts, the styles and the TLS sessions
        }
        toFirstPaint.push_back(ms(watch.firstPaintNs));
        toRows.push_back(ms(watch.firstRowPaintNs));
        // The part of the opening spent after the data came: rows painted at 131 ms with
        // components in at 120 ms count as 11 ms.
        pageWork.push_back(ms(watch.firstRowPaintNs - arrivedNs));
    }
    settle();
    const qint64 rssOpen = bench::statusKiB("VmRSS");
    const auto *content = page->contentSection();
    // componentCount covers the whole list, while rows holds just the row widgets made so far and
    // may be shorter.
    if (content->body() != study::LernitContentSection::Body::Rows || content->componentCount() != componentCount) {
        std::fprintf(stderr, "the page does not show the %d components\n", componentCount);
        page.reset();
        server.stop();
        serving.join();
        return 1;
    }

    // One position change at a time, each on a row brought into view first: the row goes from
    // "Start" to "Resume" and the primary button may follow.
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("lernit-scroll"));
    // Only its paint count is read, set back to zero before each measurement.
    PaintWatch counter;
    std::vector<double> perChange;
    std::vector<double> inSlots;
    std::vector<double> paintsPerChange;
    int made = 0;
    int destroyed = 0;
    int changed = 0;
    for (int i = 0; i < positionChanges; ++i) {
        // Steps by three and wraps at the rows that exist now, a number that can grow as the page
        // scrolls. With 40 rows, i = 14 gives 42 and so row 2.
        const int index = (i * 3) % int(content->rows().size());
        study::ComponentRow *row = content->rows().at(index);
        const catalogue::LernitComponent part = row->component();
        // The change measured is a document page, which a video does not have.
        if (part.isVideo())
            continue;
        // Scrolling can make rows and cause layout of its own. All of that is carried out and
        // painted here, before the clock starts, so it is not charged to the position change.
        scroll->ensureWidgetVisible(row, 0, 200);
        settle();
        page->repaint();
        settle();
        // Every widget below the page, at any depth, as the baseline for counting those made and
        // destroyed.
        const QList<QWidget *> beforeList = page->findChildren<QWidget *>();
        const QSet<QWidget *> before(beforeList.cbegin(), beforeList.cend());
        const QString titleBefore = row->state().openTitle;
        qApp->installEventFilter(&counter);
        counter.paints = 0;
        app.startTiming();
        // A direct call, not an event, so notify does not time the call itself. That is why its
        // time is taken separately as storeNs and added to busyNs below.
        const auto written = positions.recordDocumentPage(
            {std::nullopt, lernitID, part.id}, part, learning::LearningPositionStore::Write::WhenDue, 3, 12);
        const qint64 storeNs = app.clock.nsecsElapsed();
        if (!written) {
            std::fprintf(stderr, "position %d could not be recorded\n", i);
            break;
        }
        QCoreApplication::sendPostedEvents(); // the page's coalesced refresh
        // Elapsed time since startTiming: the store's call plus the refresh it posted, before the
        // paint requests are delivered.
        inSlots.push_back(ms(app.clock.nsecsElapsed()));
        settle(); // delivers the update requests: the offscreen platform paints what is dirty
        app.stopTiming();
        // Leaves out the time the loop merely waits: 0.2 ms in the store and 3.1 ms of events make
        // 3.3 ms, however long settle took.
        perChange.push_back(ms(storeNs + app.busyNs));

        qApp->removeEventFilter(&counter);
        paintsPerChange.push_back(counter.paints);
        const QList<QWidget *> afterList = page->findChildren<QWidget *>();
        int fresh = 0;
        for (QWidget *widget : afterList)
            fresh += before.contains(widget) ? 0 : 1;
        made += fresh;
        // Found by balance: 500 widgets before, 2 fresh and 499 after mean that 3 went away.
        destroyed += int(before.size()) + fresh - int(afterList.size());
        changed += row->state().openTitle != titleBefore ? 1 : 0;
    }

    std::vector<double> fullRepaint;
    int fullPaints = 0;
    for (int i = 0; i < 20; ++i) {
        qApp->installEventFilter(&counter);
        counter.paints = 0;
        QElapsedTimer timer;
        // grab draws the page and its children into a pixmap whatever is dirty, sending paint
        // events that the counter sees, so it gives the cost of a full rendering.
        timer.start();
        (void)page->grab();
        fullRepaint.push_back(ms(timer.nsecsElapsed()));
        qApp->removeEventFilter(&counter);
        fullPaints = counter.paints;
    }

    std::printf("Lernit page with %d components and %d Brevixes, signed in, HTTPS on 127.0.0.1, 1280x900:\n",
        componentCount, brevixCount);
    std::printf("  open to first paint:          median %7.2f ms  p99 %7.2f ms  (%d runs after a warm-up)\n",
        median(toFirstPaint), percentile99(toFirstPaint), openRuns - 1);
    std::printf("  open to painted with rows:    median %7.2f ms  p99 %7.2f ms  (first, cold run: %.2f ms)\n",
        median(toRows), percentile99(toRows), firstRun);
    std::printf("    of that, components arrived to painted: median %7.2f ms  p99 %7.2f ms\n", median(pageWork),
        percentile99(pageWork));
    std::printf("  rows made at first:           %lld of %d (more as the page scrolls)\n",
        static_cast<long long>(content->rows().size()), componentCount);
    // VmHWM is the highest resident size since the process started, so it also covers the setup
    // and all the opening runs.
    std::printf(
        "  memory:                       %lld KiB resident before, %lld KiB with the page open, peak %lld KiB\n",
        static_cast<long long>(rssBefore), static_cast<long long>(rssOpen),
        static_cast<long long>(bench::statusKiB("VmHWM")));
    std::printf("One position change (%zu changes, %d of them changed the row's button):\n", perChange.size(), changed);
    std::printf("  work it causes:               median %7.3f ms  p99 %7.3f ms  (goal: under one frame, 16.7 ms)\n",
        median(perChange), percentile99(perChange));
    std::printf("    (the store, the page's refresh, layout and repaint, without the wait for the next frame)\n");
    std::printf("    of that, the store and the page's refresh: median %7.3f ms\n", median(inSlots));
    std::printf("  widgets repainted:            median %4d per change\n", int(median(paintsPerChange)));
    std::printf("  widgets made / destroyed:     %d / %d over all changes (0: rows take their new state in place)\n",
        made, destroyed);
    std::printf("  whole page rendered:          median %7.3f ms, %d widgets painted (for comparison)\n",
        median(fullRepaint), fullPaints);
    // Judges the median, not the p99, and only prints: the exit status stays 0 either way.
    if (median(perChange) >= 16.7 || made > 0 || destroyed > 0)
        std::printf("  OVER THE GOAL\n");

    // The page goes first, while the stores and the server it was opened on still exist; then the
    // server is stopped so that join can return.
    page.reset();
    settle();
    server.stop();
    serving.join();
    return 0;
}
