// The Home page while a video plays: with 1,000 resume positions and 500 enrolled Lernits, each
// one-second position report must update the continue card and the progress texts in place, not
// rebuild the page. Prints, per report: the time from the report to the end of the repaint it
// causes, how many widgets repainted and how many blocks were rebuilt, beside one full repaint of
// the same page. Goal: under one frame (16.7 ms). Runs offscreen. Usage: home_redraw_bench

#include "BenchFigures.h"
#include "QuietBrowsingNavigator.h"
#include "account/AccountEnrolments.h"
#include "account/AuthenticationStore.h"
#include "account/OAuthConfiguration.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "catalogue/FeaturedCache.h"
#include "catalogue/FeaturedStore.h"
#include "catalogue/LernitAPIClient.h"
#include "catalogue/LernitCache.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoCatalogue.h"
#include "demo-platform/DemoPlatformServer.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "screens/HomeView.h"
#include "ui/CoverImageLoader.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <thread>

using namespace catalogue;

namespace {

using bench::median;

// Keep this at least as large as enrolledCount: the enrolments and the positions both take their
// Lernits from the front of the catalogue by index.
constexpr int catalogueSize = 2000;
constexpr int enrolledCount = 500;
// Two positions fall on each enrolled Lernit, so this is twice enrolledCount. It must stay even:
// odd indexes are the videos, and the last index, 999, has to be the video that plays.
constexpr int positionCount = 1000;
constexpr int reports = 300;

// Gets the Lernits the way a client would, by walking the demo catalogue's JSON pages and parsing
// each row, but without a server. Pages count from 1 and the last one is included; 2,000 Lernits
// at 100 a page make 20 pages.
QList<Lernit> demoLernits()
{
    demo::DemoCatalogueSettings settings;
    settings.lernitCount = catalogueSize;
    settings.lernitsPerPage = 100;
    const demo::DemoCatalogue catalogue(settings, QStringLiteral("https://varnel.example"));
    QList<Lernit> lernits;
    for (int page = 1; page <= catalogue.lastPage(); ++page) {
        const QJsonArray rows = QJsonDocument::fromJson(catalogue.lernitPage(page)).object().value("data").toArray();
        for (const QJsonValue &row : rows)
            lernits.push_back(*Lernit::fromJson(row.toObject()));
    }
    return lernits;
}

// Stands in for the stored sign-in, so that restoreSession() finds tokens without a keyring or a
// browser. Nothing is kept: save() and remove() report success, and the next load() gives the same
// token texts again.
class SavedTokens : public account::OAuthTokenPersisting
{
public:
    QCoro::Task<core::Result<std::optional<account::OAuthTokenSet>, account::AccountError>> load() override
    {
        account::OAuthTokenSet set;
        set.accessToken = QStringLiteral("access");
        set.refreshToken = QStringLiteral("refresh");
        set.tokenType = QStringLiteral("Bearer");
        // An hour ahead, so the access token is still valid when the restore uses it; the server
        // in main() has no route that could renew one.
        set.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        co_return std::optional<account::OAuthTokenSet>(set);
    }
    QCoro::Task<core::Result<void, account::AccountError>> save(account::OAuthTokenSet) override { co_return {}; }
    QCoro::Task<core::Result<void, account::AccountError>> remove() override { co_return {}; }
};

// Counts paint events of every widget of the page.
struct PaintCounter : QObject
{
    // Set back to 0 before each measured step, so it holds the paints of that step alone.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on to the widget. True would swallow the paint, and the benchmark
        // would time a page that draws nothing.
        return false;
    }
};

// Lets the work caused by a change run out: posted events go first, then whatever is pending for
// up to 5 ms. There are five rounds because handling one event can post another, as a layout pass
// does when it asks for a repaint. A round ends early once nothing is pending.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Takes a copy, as sorting would otherwise disturb the caller's order. The values must not be
// empty. With 300 reports the index is 300 * 99 / 100 = 297, so two slower reports lie above the
// figure.
double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;

    // A platform that answers the account restore (profile and empty lists): enough for signedIn.
    QString error;
    // Puts the server's certificate and key and the authority's certificate into the temporary
    // folder; the server reads the first two, the HTTP client trusts the third.
    if (!demo::makeCertificates(folder.path(), error)) {
        std::fprintf(stderr, "certificates: %s\n", qPrintable(error));
        return 2;
    }
    httplib::SSLServer server(folder.filePath(QStringLiteral("server.pem")).toUtf8().constData(),
        folder.filePath(QStringLiteral("server.key")).toUtf8().constData());
    server.Get("/api/v1/me", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(R"({"data":{"id":"learner"}})", "application/json");
    });
    for (const char *path : {"/api/v1/mycourses", "/api/v1/me/lernits", "/api/v1/me/courses"})
        server.Get(path, [](const httplib::Request &, httplib::Response &response) {
            response.set_content("[]", "application/json");
        });
    // The system picks a free port, so runs side by side do not collide. The port has to be known
    // before the host text below is put together.
    const int port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind() blocks until the server is stopped, so it gets a thread of its own while
    // the GUI thread makes the requests.
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);

    core::HttpClient http;
    // Has to be done before the restore, whose requests would otherwise fail on a certificate no
    // system authority has signed.
    http.addTrustedAuthorities(QSslCertificate::fromPath(folder.filePath(QStringLiteral("ca.pem"))));
    account::AuthenticationStore session(std::make_unique<SavedTokens>(),
        account::VarnelOAuthHTTPClient(
            account::OAuthConfiguration::forSignInHost(host, QStringLiteral("example.varnel.study")), &http),
        account::AuthenticatedAPIClient(QUrl(QStringLiteral("https://%1/api/v1").arg(host)), &http),
        std::make_unique<account::VarnelWebAuthenticationSession>());
    // Turns the event loop until the restore has finished, since the replies arrive through that
    // loop.
    QCoro::waitFor(session.restoreSession());
    if (session.phase() != account::AuthenticationStore::Phase::signedIn) {
        std::fprintf(stderr, "the session did not reach signedIn\n");
        // stop() makes listen_after_bind() return, and only then can the join come back.
        server.stop();
        serving.join();
        return 1;
    }

    // The catalogue from a fresh saved copy; featured picks and courses from nowhere (never asked
    // while fresh, or failing at once).
    const QList<Lernit> lernits = demoLernits();
    {
        // Writes to the same folder the CatalogStore below is given, in a scope of its own so that
        // this cache is gone before the store opens its copy. Saving it as complete and fetched
        // just now is what makes it count as fresh.
        LernitCache prepared(LernitCache::defaultFreshnessInterval, folder.path());
        if (!prepared.diskStore()->saveCatalog(
                lernits, lernits.size(), CatalogCompleteness::Complete, QDateTime::currentDateTimeUtc())) {
            std::fprintf(stderr, "cannot write the cache\n");
            return 1;
        }
    }
    LernitAPIClient::Settings nowhere;
    nowhere.apiBase = QUrl(QStringLiteral("https://127.0.0.1:9/api/v1"));
    CatalogStore catalog(LernitAPIClient(nowhere), LernitCache(LernitCache::defaultFreshnessInterval, folder.path()));
    CourseStore courses {LernitAPIClient(nowhere)};
    FeaturedStore featured(LernitAPIClient(nowhere),
        FeaturedCache(FeaturedCache::defaultFreshnessInterval, folder.path() + QStringLiteral("/featured")));
    learning::LearningStore learningStore(folder.path() + QStringLiteral("/data"));
    learning::LearningPositionStore positions(folder.path() + QStringLiteral("/data"));
    learning::ComponentDownloadStore downloads(&http, folder.path() + QStringLiteral("/components"));

    QList<EnrolledLernit> enrolled;
    // The server answers with empty lists, so the 500 enrolments are handed to the session
    // directly, after the restore.
    for (int i = 0; i < enrolledCount; ++i)
        enrolled.append({lernits.at(i), std::nullopt});
    account::AccountEnrolments enrolments;
    enrolments.applyLernitEnrolments(enrolled);
    session.applyEnrolments(enrolments);

    // 1,000 positions over 500 Lernits (two components each); the last one is the video that plays.
    LernitComponent video;
    // Even indexes are PDFs and odd ones videos: 0 and 1 belong to the first Lernit, 998 and 999
    // to the 500th. Part ids start at 10000, so the last is 10999, and its video stands at 30 +
    // 999 = 1,029 seconds of 3,600.
    for (int i = 0; i < positionCount; ++i) {
        LernitComponent part;
        part.id = 10000 + i;
        part.type = i % 2 ? QStringLiteral("video") : QStringLiteral("pdf");
        part.title = QStringLiteral("Part %1").arg(i);
        const qint64 lernitID = lernits.at(i / 2).id();
        const auto written = i % 2 ? positions.recordVideoProgress({std::nullopt, lernitID, part.id}, part,
                                 learning::LearningPositionStore::Write::WhenDue, 30.0 + i, 3600.0)
                                   : positions.recordDocumentPage({std::nullopt, lernitID, part.id}, part,
                                       learning::LearningPositionStore::Write::WhenDue, 3, 12);
        if (!written) {
            std::fprintf(stderr, "cannot record position %d\n", i);
            return 1;
        }
        // After the loop this holds the last part, which the reports below need together with its
        // key.
        video = part;
    }
    discardResult(positions.flush(), "a failed write only leaves the positions pending");
    // Names the same position as the loop's last turn: 999 / 2 = 499 gives the same Lernit.
    // Another key would add a position instead of moving the existing one.
    const learning::LearningPositionKey playing {std::nullopt, lernits.at((positionCount - 1) / 2).id(), video.id};

    ui::CoverImageLoader covers;
    bench::QuietBrowsingNavigator navigator;
    // The stores, covers and navigator are declared before the page, so they are destroyed after
    // it.
    screens::HomeView home({catalog, courses, featured, learningStore, positions, downloads, session, covers}, navigator);
    home.resize(1280, 900);
    home.show();
    QElapsedTimer wait;
    wait.start();
    // The catalogue and the learning store become ready while the event loop turns. After 20
    // seconds the wait ends either way.
    while ((catalog.lernits().isEmpty() || !learningStore.isLoaded()) && wait.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    // Gets the first full paint out of the way, so that its cost does not land in the first
    // report.
    home.repaint();
    settle();

    PaintCounter counter;
    home.installEventFilter(&counter);
    // An event filter sees only the events of the object it is installed on, so each descendant
    // needs it as well as the page.
    for (QWidget *child : home.findChildren<QWidget *>())
        child->installEventFilter(&counter);

    // One report a second while the video plays, throttled writes as the player makes them. The
    // first report makes the playing video the newest position, which rightly replaces the card.
    discardResult(
        positions.recordVideoProgress(playing, video, learning::LearningPositionStore::Write::WhenDue, 599.0, 3600.0),
        "the warm-up report is only there to bring the video to the card");
    settle();
    // Read after the warm-up has settled, which keeps the card's one rightful replacement out of
    // the count.
    const int rebuildsBefore = home.rebuildCount();
    std::vector<double> perReport;
    std::vector<double> inSlots;
    std::vector<int> paintsPerReport;
    // The reports follow each other without a pause, moving the video from 600 to 899 seconds one
    // second at a time.
    for (int i = 0; i < reports; ++i) {
        counter.paints = 0;
        QElapsedTimer timer;
        timer.start();
        const auto written = positions.recordVideoProgress(
            playing, video, learning::LearningPositionStore::Write::WhenDue, 600.0 + i, 3600.0);
        if (!written) {
            std::fprintf(stderr, "report %d failed\n", i);
            return 1;
        }
        // Taken before the event loop turns again, so it covers the call itself and the slots that
        // run inside it, but no painting.
        inSlots.push_back(double(timer.nsecsElapsed()) / 1e6);
        settle(); // delivers the update requests: the offscreen platform paints what is dirty
        // The same timer keeps running, so this figure includes the one above.
        perReport.push_back(double(timer.nsecsElapsed()) / 1e6);
        paintsPerReport.push_back(counter.paints);
    }
    const int rebuilds = home.rebuildCount() - rebuildsBefore;

    std::vector<double> fullRepaint;
    int fullPaints = 0;
    // grab() renders the page and its children into a pixmap whether or not they are dirty, which
    // gives the cost of not updating in place. The paint count kept is that of the last round.
    for (int i = 0; i < 30; ++i) {
        counter.paints = 0;
        QElapsedTimer timer;
        timer.start();
        (void)home.grab();
        fullRepaint.push_back(double(timer.nsecsElapsed()) / 1e6);
        fullPaints = counter.paints;
    }

    std::printf("Home with %d enrolled Lernits and %d resume positions (catalogue of %d), %d video reports:\n",
        enrolledCount, positionCount, catalogueSize, reports);
    std::printf("  report to repainted:   median %7.3f ms  p99 %7.3f ms  (goal: under one frame, 16.7 ms)\n",
        median(perReport), percentile99(perReport));
    std::printf("  of that, the store and the page's slots: median %7.3f ms\n", median(inSlots));
    // median() works on doubles, so the counts are converted on the way in and cut back to an int
    // for printing.
    std::printf("  widgets repainted:     median %4d per report\n",
        int(median(std::vector<double>(paintsPerReport.begin(), paintsPerReport.end()))));
    std::printf("  blocks rebuilt:        %d over all reports (0: the card takes the new moment in place)\n", rebuilds);
    std::printf("  whole page rendered:   median %7.3f ms, %d widgets painted (for comparison)\n", median(fullRepaint),
        fullPaints);

    // The thread has to be joined before it goes out of scope, since destroying a joinable
    // std::thread ends the program.
    server.stop();
    serving.join();
    // The median decides, so single slow reports show only in the p99. One rebuilt block is enough
    // to miss the goal, however fast it was. The exit code stays 0 in both cases; the printed line
    // is the verdict.
    if (median(perReport) >= 16.7 || rebuilds > 0)
        std::printf("  OVER THE GOAL\n");
    return 0;
}
