// Token renewal of the session store against an in-process HTTPS platform (the demo platform's
// test authority): 100 callers of the token accessor while the token is due must put one refresh
// request on the wire; and the time from the platform's 401 to the renewed retry arriving, side by
// side with a plain curl token request to the same server.
//
// Run: build/bench/session_renewal_bench

#include "account/AuthenticationStore.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoPlatformServer.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace account;
using Clock = std::chrono::steady_clock;

namespace {

// Ends in a slash so that "token" can be appended. The curl request at the end of main spells the
// same path out, so both must change together.
const std::string realm = "/realms/VarnelC5/protocol/openid-connect/";

// Holds the token set in memory, so no disk or key store adds to the measured times. None of the
// three coroutines waits for anything.
class MemoryTokens : public OAuthTokenPersisting
{
public:
    std::optional<OAuthTokenSet> stored;
    QCoro::Task<core::Result<std::optional<OAuthTokenSet>, AccountError>> load() override
    {
        co_return std::optional<OAuthTokenSet>(stored);
    }
    QCoro::Task<core::Result<void, AccountError>> save(OAuthTokenSet tokens) override
    {
        stored = std::move(tokens);
        co_return {};
    }
    QCoro::Task<core::Result<void, AccountError>> remove() override
    {
        stored.reset();
        co_return {};
    }
};

// Shared by the server's handler threads and the main thread. The mutex guards the accepted token
// and both time points; the grant counter is atomic because main reads it without the lock.
struct Platform
{
    std::mutex mutex;
    std::string accepted = "access";
    std::atomic<int> grants {0};
    Clock::time_point refusedAt;
    Clock::time_point retriedAt;
};

// The coroutine keeps these pointers across its suspension, so the store and both counters must
// outlive it. A failure is counted before done, so once done reaches 100 the failure count is
// final.
QCoro::Task<> ask(AuthenticationStore *store, std::atomic<int> *done, std::atomic<int> *failed)
{
    const auto token = co_await store->validAccessToken();
    if (!token.ok())
        ++*failed;
    ++*done;
}

// QCoro::waitFor needs a default-constructible value; a Result has none.
template <class T> QCoro::Task<> storeInto(QCoro::Task<T> task, std::optional<T> *out)
{
    out->emplace(co_await std::move(task));
}

// Runs the event loop until the wrapped task has filled the optional, which is why it can be
// dereferenced afterwards.
template <class T> T awaitValue(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor(storeInto(std::move(task), &out));
    return std::move(*out);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QString error;
    if (!demo::makeCertificates(folder.path(), error)) {
        std::fprintf(stderr, "certificates: %s\n", qPrintable(error));
        return 2;
    }
    const QString ca = folder.filePath(QStringLiteral("ca.pem"));
    httplib::SSLServer server(folder.filePath(QStringLiteral("server.pem")).toUtf8().constData(),
        folder.filePath(QStringLiteral("server.key")).toUtf8().constData());
    // Without this, small responses could be held back to be merged with later data, and that
    // delay would show in millisecond figures.
    server.set_tcp_nodelay(true);
    Platform platform;
    // A plain int is enough, as the token handler changes it only under the platform's lock.
    int issued = 0;
    // Each grant replaces the accepted token, so the one before it is refused from then on: the
    // first grant gives "access-1", the second "access-2".
    server.Post(realm + "token", [&](const httplib::Request &, httplib::Response &response) {
        ++platform.grants;
        std::lock_guard lock(platform.mutex);
        platform.accepted = "access-" + std::to_string(++issued);
        response.set_content(
            R"({"access_token":")" + platform.accepted + R"(","token_type":"Bearer","expires_in":600})",
            "application/json");
    });
    // Stamps the moment of a refusal and of an accepted request; main subtracts the two after each
    // round.
    server.Get("/api/v1/lernits/1/components", [&](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(platform.mutex);
        if (request.get_header_value("Authorization") != "Bearer " + platform.accepted) {
            platform.refusedAt = Clock::now();
            response.status = 401;
            return;
        }
        platform.retriedAt = Clock::now();
        response.set_content(R"([{"id":1,"title":"A","type":"video"}])", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    // Listening blocks, so it gets its own thread and leaves the main thread free to run Qt's
    // event loop. The port is bound beforehand, because the host string needs its number.
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);

    core::HttpClient http;
    // The certificates were made for this run, so the client has to be given their authority
    // before it can accept the server.
    http.addTrustedAuthorities(QSslCertificate::fromPath(ca));
    auto tokens = std::make_unique<MemoryTokens>();
    OAuthTokenSet set;
    set.accessToken = QStringLiteral("access");
    set.refreshToken = QStringLiteral("refresh");
    set.tokenType = QStringLiteral("Bearer");
    set.expiresAt = QDateTime::currentDateTimeUtc().addSecs(30); // due: less than 60 s left
    tokens->stored = set;
    AuthenticationStore store(std::move(tokens),
        VarnelOAuthHTTPClient(OAuthConfiguration::forSignInHost(host, QStringLiteral("example.varnel.study")), &http),
        AuthenticatedAPIClient(QUrl(QStringLiteral("https://%1/api/v1").arg(host)), &http),
        std::make_unique<VarnelWebAuthenticationSession>());

    // The restore loads the account, so the platform answers its four requests.
    std::atomic<int> done {0};
    std::atomic<int> failed {0};
    QElapsedTimer timer;
    server.Get("/api/v1/me", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(R"({"data":{"id":"learner"}})", "application/json");
    });
    for (const char *path : {"/api/v1/mycourses", "/api/v1/me/lernits", "/api/v1/me/courses"})
        server.Get(path, [](const httplib::Request &, httplib::Response &response) {
            response.set_content("[]", "application/json");
        });
    QCoro::waitFor(store.restoreSession()); // renews once (the token is due), then loads the account
    // The restore's own renewal is subtracted later: with 1 grant here and 2 after the callers,
    // the report says 1.
    const int grantsAfterRestore = platform.grants;

    // 1. 100 callers while the token is due.
    store.setClock([] { return QDateTime::currentDateTimeUtc().addSecs(600); });
    // The clock now runs 600 s ahead, the whole lifetime the platform grants, so the token from
    // the restore counts as due.
    timer.start();
    // A QCoro task starts at once and keeps running when its Task object is dropped. All 100 calls
    // therefore begin before the event loop turns, and overlap.
    for (int i = 0; i < 100; ++i)
        ask(&store, &done, &failed);
    while (done < 100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 sharedMs = timer.elapsed();
    std::printf("100 concurrent token requests while due: %d refresh request(s) on the wire, %d failed, %lld ms\n",
        platform.grants - grantsAfterRestore, failed.load(), sharedMs);

    // 2. 401 to the renewed retry.
    store.setClock([] { return QDateTime::currentDateTimeUtc(); });
    // Back on the real clock the token is no longer due, so a request goes out with it and meets
    // the 401 instead of being renewed beforehand.
    double worst = 0;
    double total = 0;
    constexpr int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        {
            // The lock must end with this block: the handlers need it while main waits for the
            // components below, and holding it would block both sides.
            std::lock_guard lock(platform.mutex);
            // Matches none of the "access-N" tokens, so the next request is refused until a grant
            // puts a new value here.
            platform.accepted = "refused-until-renewed";
        }
        const auto components = awaitValue(store.components(1));
        if (!components.ok()) {
            std::fprintf(stderr, "components failed: %s\n", qPrintable(components.error().message()));
            return 1;
        }
        std::lock_guard lock(platform.mutex);
        // Runs from just before the 401 is sent to the arrival of the retry, so it includes the
        // token request between them: refused at 10.0 ms and retried at 14.5 ms gives 4.5.
        const double ms = std::chrono::duration<double, std::milli>(platform.retriedAt - platform.refusedAt).count();
        total += ms;
        worst = std::max(worst, ms);
    }

    // A plain curl token request to the same server.
    double curlTotal = 0;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (!curl.isEmpty()) {
        for (int i = 0; i < rounds; ++i) {
            QProcess process;
            // The body is discarded and progress is silenced, so standard output holds just the
            // seconds curl measured: 0.0042 becomes 4.2 ms. Starting the process is not part of
            // that. The -d option makes the request a POST, as the token route expects.
            process.start(curl,
                {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                    QStringLiteral("%{time_total}"), QStringLiteral("--cacert"), ca, QStringLiteral("-d"),
                    QStringLiteral("grant_type=refresh_token&refresh_token=r"),
                    QStringLiteral("https://%1/realms/VarnelC5/protocol/openid-connect/token").arg(host)});
            process.waitForFinished(10000);
            curlTotal += process.readAllStandardOutput().toDouble() * 1000.0;
        }
    }
    std::printf("401 to renewed retry: mean %.2f ms, worst %.2f ms (%d rounds)\n", total / rounds, worst, rounds);
    if (curl.isEmpty())
        std::printf("curl token request: skipped (curl not installed)\n");
    else
        std::printf("curl token request to the same server (new connection each): mean %.2f ms\n", curlTotal / rounds);
    // Stopping makes the blocking listen call return, so the join can finish. Both come before the
    // locals go away, because the handlers hold references to them.
    server.stop();
    serving.join();
    return 0;
}
