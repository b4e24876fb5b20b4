#pragma once

// The Lernit page with real stores on one in-process HTTPS server: the demo platform's catalogue
// (pages, full records, covers), a learner API whose component replies each test sets (status,
// body, delay), a token endpoint that grants a sign-in, and files to download. Learning files,
// saved details and downloads live in a temporary folder; the session store is the real one over
// a token store kept in memory, signed in by restoring saved tokens or by a sign-in whose browser
// step answers at once. Addresses handed to the desktop are recorded instead of opened.

#include "account/AccessTokenSource.h"
#include "app/SessionFixture.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CatalogueServer.h"
#include "catalogue/LernitComponent.h"
#include "core/DetachedTasks.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoCatalogue.h"
#include "demo-platform/DemoFileRoutes.h"
#include "demo-platform/DemoRoutes.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"
#include "study/detail/LernitContentSection.h"
#include "study/detail/LernitDetailModel.h"
#include "study/detail/LernitDetailView.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"
#include "support/Settle.h"
#include "support/TestNavigator.h"
#include "ui/CoverImageLoader.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/views/NavigationStack.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace detailtest {

// The browser step of a sign-in that the learner completes at once.
class InstantAuthorizer : public account::WebAuthorizing
{
public:
    QCoro::Task<core::Result<QUrl, account::AccountError>> authorize(
        QUrl url, QString callbackScheme, account::BrowserSession) override
    {
        const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"));
        co_return QUrl(callbackScheme + QStringLiteral(":/oauth/callback?code=granted&state=") + state);
    }
    void cancel() override { }
};

// How the learner API answers one Lernit's components.
struct ComponentReply
{
    int status = 200;
    std::string body;
    int delayMs = 0;
};

struct LearnerState
{
    std::mutex mutex;
    std::map<qint64, ComponentReply> replies;
    std::string enrolled = R"({"data":[]})";
    std::atomic<int> componentRequests {0};
    std::atomic<int> componentAnswers {0}; // handlers that have returned, their answer made
};

inline std::string componentsBody(const QList<catalogue::LernitComponent> &components)
{
    QJsonArray list;
    for (const catalogue::LernitComponent &component : components)
        list.append(component.toJson());
    return QJsonDocument(QJsonObject {{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact).toStdString();
}

class DetailPageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        demo::DemoCatalogueSettings settings;
        settings.lernitCount = 40;
        settings.courseCount = 4;
        data = std::make_shared<const demo::DemoCatalogue>(settings, server.url({}).toString());
        demo::installDemoRoutes(
            server.server(), data, {}, [this](std::chrono::milliseconds delay) { return server.pause(delay); });
        installLearnerRoutes();
        http.addTrustedAuthorities(server.authorities());
        covers.client().addTrustedAuthorities(server.authorities());
        m_previousOpener = ui::setExternalUrlOpener([this](const QUrl &url) { opened.append(url); });
        catalog = std::make_unique<catalogue::CatalogStore>(test::clientFor(server),
            catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.filePath("cache")));
        offline = std::make_unique<learning::OfflineLibrary>(&http, folder.filePath("offline"));
        downloads = std::make_unique<learning::ComponentDownloadStore>(&http, folder.filePath("components"));
        makeLearningStores();
    }

    void TearDown() override
    {
        window.reset();
        // Writes, loads and downloads the page started run on; the stores must outlive them.
        EXPECT_TRUE(QTest::qWaitFor([] { return core::DetachedTasks::instance().running() == 0; }, 10000))
            << "work the page started was still running";
        settle(3);
        ui::setExternalUrlOpener(m_previousOpener);
        auth.reset();
        for (int i = 0; i < 50 && QThreadPool::globalInstance()->activeThreadCount() > 0; ++i)
            QTest::qWait(20);
        QThreadPool::globalInstance()->waitForDone(10000);
        settle(3);
    }

    void makeLearningStores()
    {
        learningStore = std::make_unique<learning::LearningStore>(folder.filePath("data"));
        test::await(learningStore->whenLoaded());
        positions = std::make_unique<learning::LearningPositionStore>(folder.filePath("data"));
        bookmarks = std::make_unique<learning::AnchoredBookmarkStore>(folder.filePath("data"));
    }

    // Learning files written by a newer version: every write is refused.
    void blockLearningWrites()
    {
        learningStore.reset();
        QDir().mkpath(folder.filePath("data/VarnelLearning"));
        QFile file(folder.filePath("data/VarnelLearning/learning.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"records":[],"schemaVersion":99})");
        file.close();
        makeLearningStores();
        ASSERT_TRUE(learningStore->writesAreBlocked());
    }

    void installLearnerRoutes()
    {
        const std::string realm = "/realms/VarnelC5/protocol/openid-connect/";
        server.server().Post(
            test::HttpsTestServer::literal(realm + "token"), [](const httplib::Request &, httplib::Response &response) {
                response.set_content(
                    R"({"access_token":"access","token_type":"Bearer","expires_in":600,"refresh_token":"refresh"})",
                    "application/json");
            });
        server.server().Post(test::HttpsTestServer::literal(realm + "revoke"),
            [](const httplib::Request &, httplib::Response &response) { response.status = 200; });
        server.get("/api/v1/me",
            server.status(200, R"({"data":{"id":"learner-1","name":"Dav Direreru","email":"dav@varnel.example"}})", {},
                "application/json"));
        server.get("/api/v1/mycourses", [state = learner](const httplib::Request &, httplib::Response &response) {
            std::lock_guard lock(state->mutex);
            response.set_content(state->enrolled, "application/json");
        });
        for (const char *path : {"/api/v1/me/lernits", "/api/v1/me/courses"})
            server.get(path, server.status(200, "[]", {}, "application/json"));
        const std::shared_ptr<LearnerState> state = learner;
        test::HttpsTestServer *peer = &server;
        server.server().Get(R"(/api/v1/lernits/(\d{1,12})/components)",
            [state, peer](const httplib::Request &request, httplib::Response &response) {
                ++state->componentRequests;
                const qint64 id = std::stoll(request.matches[1].str());
                ComponentReply reply;
                {
                    std::lock_guard lock(state->mutex);
                    const auto found = state->replies.find(id);
                    if (found != state->replies.end())
                        reply = found->second;
                    else
                        reply.body = R"({"data":[]})";
                }
                if (reply.delayMs > 0)
                    peer->pause(std::chrono::milliseconds(reply.delayMs));
                response.status = reply.status;
                response.set_content(reply.body, "application/json");
                ++state->componentAnswers;
            });
        demo::installDemoFileRoutes(server.server(), server.url({}).toString());
        // Files that need no token: the platform-host rule sends none to this test host.
        server.server().Get(
            R"(/files/open/(\d{1,12})\.pdf)", [](const httplib::Request &request, httplib::Response &response) {
                const QByteArray pdf = demo::demoPdf(std::stoll(request.matches[1].str()));
                response.set_content(pdf.toStdString(), "application/pdf");
            });
    }

    void setEnrolled(const QList<qint64> &ids)
    {
        QJsonArray list;
        for (qint64 id : ids)
            list.append(id);
        std::lock_guard lock(learner->mutex);
        learner->enrolled
            = QJsonDocument(QJsonObject {{QStringLiteral("data"), list}}).toJson(QJsonDocument::Compact).toStdString();
    }

    void setComponents(qint64 lernitID, const QList<catalogue::LernitComponent> &components, int delayMs = 0)
    {
        std::lock_guard lock(learner->mutex);
        learner->replies[lernitID] = ComponentReply {200, componentsBody(components), delayMs};
    }

    void setComponentFailure(qint64 lernitID, int status, std::string body, int delayMs = 0)
    {
        std::lock_guard lock(learner->mutex);
        learner->replies[lernitID] = ComponentReply {status, std::move(body), delayMs};
    }

    enum class Start {
        SignedOut,
        SignedIn,
        Restoring, // nothing restored yet: restore() signs in while the page is open
    };

    void makeSession(Start start)
    {
        auto tokens = std::make_unique<apptest::MemoryTokenStore>();
        memoryTokens = tokens.get();
        if (start != Start::SignedOut)
            saveTokens();
        auth = std::make_unique<account::AuthenticationStore>(std::move(tokens),
            account::VarnelOAuthHTTPClient(
                account::OAuthConfiguration::forSignInHost(
                    QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("example.varnel.study")),
                &http),
            account::AuthenticatedAPIClient(server.url(QStringLiteral("/api/v1")), &http),
            std::make_unique<InstantAuthorizer>());
        // As the app does: downloads take the learner's token from the session store.
        accessTokens = std::make_unique<account::AccessTokenSource>(*auth);
        downloads->setAccessTokenSource(accessTokens.get());
        if (start != Start::Restoring)
            test::await(auth->restoreSession());
    }

    void saveTokens()
    {
        account::OAuthTokenSet set;
        set.accessToken = QStringLiteral("access");
        set.tokenType = QStringLiteral("Bearer");
        set.refreshToken = QStringLiteral("refresh");
        set.expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
        memoryTokens->stored = set;
    }

    study::Stores environment()
    {
        return {
            .catalog = *catalog,
            .offline = *offline,
            .learning = *learningStore,
            .authentication = *auth,
            .downloads = *downloads,
            .positions = *positions,
            .bookmarks = *bookmarks,
            .covers = covers,
        };
    }

    // The catalogue's brief copy of a demo Lernit (no instructor name), as a list shows it.
    catalogue::Lernit catalogueLernit(qint64 id)
    {
        const auto read = catalogue::Lernit::fromJson(*data->lernitRecord(id, false));
        EXPECT_TRUE(read.ok());
        return read.ok() ? read.value() : catalogue::Lernit();
    }

    void loadCatalogue()
    {
        test::await(catalog->refresh(catalogue::Force::Yes));
        ASSERT_FALSE(catalog->lernits().isEmpty());
    }

    study::LernitDetailView *open(const catalogue::Lernit &lernit, QSize size = {760, 900},
        std::optional<study::LernitCourseContext> course = std::nullopt, std::optional<qint64> resume = std::nullopt)
    {
        page = new study::LernitDetailView(
            environment(), navigator, lernit, QStringLiteral("Back to Lernits"), std::move(course), resume);
        window = std::make_unique<ui::NavigationStack>(new QWidget);
        window->push(page);
        window->resize(size);
        window->show();
        settle();
        return page;
    }

    // Runs the event loop until the detail load has returned and no components load runs.
    void waitForPage()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page->model().didAttemptDetail() && !page->model().isLoadingComponents(); }, 20000));
        settle();
    }

    // Runs the event loop while the content section makes rows: false only when it made none for
    // 20 s, so a slow machine finishes a long list and a stuck one still fails.
    bool waitForRows()
    {
        const study::LernitContentSection *section = page->contentSection();
        while (section->isMakingRows()) {
            const qsizetype before = section->rows().size();
            if (!QTest::qWaitFor([&] { return !section->isMakingRows() || section->rows().size() != before; }, 20000))
                return false;
        }
        return true;
    }

    // Runs the event loop until every detached task (loads, writes) has ended and its result has
    // been handled.
    static bool waitForDetachedWork() { return test::waitForDetachedWork(); }

    // Runs the event loop until the server has answered every components request it received and
    // the loads that sent them have ended: a late reply has then met the page.
    bool waitForComponentReplies()
    {
        return QTest::qWaitFor(
            [&] {
                return learner->componentAnswers.load() == learner->componentRequests.load()
                    && core::DetachedTasks::instance().running() == 0;
            },
            20000);
    }

    template <class T> T *find(const QString &name) const { return window->findChild<T *>(name); }

    static void settle(int rounds = 5)
    {
        for (int i = 0; i < rounds; ++i)
            QApplication::processEvents();
    }

    static catalogue::LernitComponent component(qint64 id, const QString &type, std::optional<QUrl> download = {},
        bool downloadable = false, std::optional<QUrl> stream = {})
    {
        catalogue::LernitComponent part;
        part.id = id;
        part.type = type;
        part.title = QStringLiteral("Part %1").arg(id);
        part.downloadURL = download;
        part.downloadable = downloadable;
        part.streamURL = stream;
        return part;
    }

    QUrl file(qint64 id) const { return server.url(QStringLiteral("/files/open/%1.pdf").arg(id)); }

    test::HttpsTestServer server;
    QTemporaryDir folder;
    core::HttpClient http;
    std::shared_ptr<const demo::DemoCatalogue> data;
    std::shared_ptr<LearnerState> learner = std::make_shared<LearnerState>();
    std::unique_ptr<catalogue::CatalogStore> catalog;
    std::unique_ptr<learning::OfflineLibrary> offline;
    // Before the download store, so that it goes after it.
    std::unique_ptr<account::AccessTokenSource> accessTokens;
    std::unique_ptr<learning::ComponentDownloadStore> downloads;
    std::unique_ptr<learning::LearningStore> learningStore;
    std::unique_ptr<learning::LearningPositionStore> positions;
    std::unique_ptr<learning::AnchoredBookmarkStore> bookmarks;
    std::unique_ptr<account::AuthenticationStore> auth;
    apptest::MemoryTokenStore *memoryTokens = nullptr;
    ui::CoverImageLoader covers;
    // Records the account sheets and the viewers the page asks for (a stand-in viewer unless a test
    // asks for the real one); it opens no note editor until a test gives it one.
    test::TestNavigator navigator = recordingNavigator();
    std::unique_ptr<ui::NavigationStack> window;
    study::LernitDetailView *page = nullptr;
    QList<QUrl> opened;

private:
    static test::TestNavigator recordingNavigator()
    {
        test::TestNavigator recording;
        recording.viewer = test::TestNavigator::Viewer::Recorded;
        return recording;
    }

    ui::ExternalUrlOpener m_previousOpener;
};

} // namespace detailtest
