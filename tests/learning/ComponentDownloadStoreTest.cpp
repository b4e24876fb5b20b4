// Component downloads over TLS from the demo platform's file routes on the in-process test server.
// The platform's domain is "localhost" here; the same server answers as "127.0.0.1" for the
// storage host, so a redirect crosses hosts as on the real platform.

#include "learning/ComponentDownloadStore.h"

#include "OfflineTestSupport.h"
#include "account/BearerTokenRule.h"
#include "core/HttpClient.h"
#include "core/TransportErrorText.h"
#include "demo-platform/DemoFileRoutes.h"
#include "support/Await.h"
#include "support/FixedTokenSource.h"
#include "support/HttpsTestServer.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using learning::ComponentDownloadError;
using learning::ComponentDownloadStore;
using learning::DownloadedComponentRecord;
using namespace offline_test;
using namespace std::chrono_literals;

namespace {

// Each test runs a ComponentDownloadStore against a local HTTPS server and a fresh temporary
// folder. A test builds a store with open(), waits for its transfers through download(), then
// checks three places that have to agree: the returned result, the state the store holds in
// memory, and what lies on disk under root(). A restart is played by calling open() again on the
// same root, so the second store sees what the first one wrote. The clock is fixed, which makes
// dates and quarantine names predictable. Handlers run on the server's threads, so what they
// collect for a test is guarded by a mutex.
const QDateTime fixedNow = QDateTime(QDate(2025, 3, 1), QTime(8, 30, 15, 250), Qt::UTC);
const QString token = QStringLiteral("access-token-1");

// Stores get pointers to session and tokens. Tests hold their stores as locals, which are
// destroyed before the fixture's members, so those pointers stay valid for a store's whole life.
class ComponentDownloadStoreTest : public ::testing::Test
{
protected:
    ComponentDownloadStoreTest()
    {
        // This has to wait for the constructor body: storage() needs the port of a server that
        // already exists.
        demo::installDemoFileRoutes(server.server(), storage({}));
        // The server's certificate is not one the system knows, so without this the TLS handshake
        // would fail before any route is reached.
        session.addTrustedAuthorities(server.authorities());
    }

    // The platform's own host.
    QString platform(const QString &path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(server.port()).arg(path);
    }
    QString storage(const QString &path) const { return server.url(path).toString(); }

    std::unique_ptr<ComponentDownloadStore> open(learning::TokenRule rule = {})
    {
        ComponentDownloadStore::Environment environment;
        environment.clock = [] { return fixedNow; };
        environment.mayCarryToken = rule ? rule : [port = server.port()](const QUrl &url) {
            return account::shouldSendBearerToken(url, u"localhost", port);
        };
        auto store = std::make_unique<ComponentDownloadStore>(&session, root(), environment);
        // Replaceable afterwards: the signed-out test sets another source on the store it gets
        // from here.
        store->setAccessTokenSource(&tokens);
        return store;
    }

    // Builds the smallest component the store accepts. The id matters most, since it becomes both
    // the second half of the record key and the stem of the local file name.
    static catalogue::LernitComponent component(qint64 id, const QString &url, std::optional<QString> mime = {})
    {
        catalogue::LernitComponent c;
        c.id = id;
        c.title = QStringLiteral("Component %1").arg(id);
        // An empty string leaves the URL unset, which is the "no download URL" case and not the
        // "unsupported URL" one.
        if (!url.isEmpty())
            c.downloadURL = QUrl(url);
        c.mimeType = mime;
        c.downloadable = true;
        return c;
    }

    // Blocks until the transfer has ended, so assertions after it see the final state. With the
    // default lernitID the key of component 12 is "1-12".
    core::Result<void, ComponentDownloadError> download(
        ComponentDownloadStore &store, const catalogue::LernitComponent &c, qint64 lernitID = 1)
    {
        return test::await(store.download(c, lernitID, QStringLiteral("Lernit %1").arg(lernitID)));
    }

    // Two levels below the temporary folder on purpose: a name that climbs out with "../" still
    // lands inside base, where a test can find it.
    QString root() const { return base.filePath(QStringLiteral("VarnelOffline/Components")); }
    QString file(const QString &name) const { return root() + QStringLiteral("/Files/") + name; }

    QTemporaryDir base;
    test::HttpsTestServer server;
    core::HttpClient session;
    test::FixedTokenSource tokens {token};
};

} // namespace

// These URLs are turned down before a transfer exists. Unlike a download that fails on the way, a
// refusal leaves no entry in failures(), so the caller has only the returned error to show.
TEST_F(ComponentDownloadStoreTest, RefusalsComeAtOnceAndRecordNothing)
{
    using Kind = ComponentDownloadError::Kind;
    auto store = open();
    // The third URL has the right scheme but no host. The last one has its extension in mixed
    // case, which shows that the playlist check ignores case.
    const struct
    {
        QString url;
        Kind kind;
    } cases[] = {
        {QString(), Kind::NoDownloadURL},
        {QStringLiteral("http://localhost/files/x.pdf"), Kind::UnsupportedURL},
        {QStringLiteral("https:///files/x.pdf"), Kind::UnsupportedURL},
        {QStringLiteral("ftp://localhost/x.pdf"), Kind::UnsupportedURL},
        {platform(QStringLiteral("/video/index.M3U8")), Kind::HlsRequiresAssetDownload},
    };
    for (const auto &c : cases) {
        const auto result = download(*store, component(3, c.url));
        ASSERT_FALSE(result.ok()) << c.url.toStdString();
        EXPECT_EQ(result.error(), ComponentDownloadError::of(c.kind));
    }
    // Checked once after the loop, so a trace left by any of the five cases would show here. The
    // request count proves that the decision was made without the network.
    EXPECT_TRUE(store->failures().isEmpty());
    EXPECT_TRUE(store->downloadingIDs().isEmpty());
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ComponentDownloadStoreTest, APdfFromThePlatformIsStreamedNamedAndRecorded)
{
    auto store = open();
    // Attached before the download starts, otherwise the signal for the key going in would be
    // missed and the count would be 1.
    QSignalSpy downloading(store.get(), &ComponentDownloadStore::downloadingIDsChanged);
    ASSERT_TRUE(download(*store, component(12, platform(QStringLiteral("/files/components/12.pdf"))), 4).ok());
    EXPECT_EQ(downloading.count(), 2); // in, then out
    ASSERT_EQ(store->records().size(), 1);
    // A copy, because it is used again below after the file has been deleted.
    const DownloadedComponentRecord record = store->records().at(0);
    EXPECT_EQ(record.id(), QStringLiteral("4-12"));
    EXPECT_EQ(record.localFilename, QStringLiteral("12.pdf")); // from "Lecture 12.PDF"
    EXPECT_EQ(record.lernitTitle, QStringLiteral("Lernit 4"));
    EXPECT_EQ(record.byteCount, demo::demoPdf(12).size());
    // The clock stands at 15.250 seconds and the record holds 15: fractions are cut off, so the
    // value in memory equals the one that comes back from the list, which is written in whole
    // seconds.
    EXPECT_EQ(record.downloadedAt, QDateTime(QDate(2025, 3, 1), QTime(8, 30, 15), Qt::UTC));
    EXPECT_EQ(readFile(file(QStringLiteral("12.pdf"))), demo::demoPdf(12));
    EXPECT_EQ(store->localURL(record), QUrl::fromLocalFile(file(QStringLiteral("12.pdf"))));
    EXPECT_EQ(entries(root() + QStringLiteral("/Files")), QStringList({"12.pdf"})); // no temporary left
    EXPECT_FALSE(store->progress(record.id()));

    const QJsonArray list = QJsonDocument::fromJson(readFile(root() + QStringLiteral("/downloads.json"))).array();
    ASSERT_EQ(list.size(), 1);
    // QJsonObject returns its keys sorted, so this pins the set of fields in the saved format and
    // not the order they were written in. Renaming one would make lists already on disk
    // unreadable.
    EXPECT_EQ(list.at(0).toObject().keys(),
        QStringList({"byteCount", "component", "downloadedAt", "lernitID", "lernitTitle", "localFilename"}));
    EXPECT_EQ(list.at(0)[QStringLiteral("downloadedAt")].toString(), QStringLiteral("2025-03-01T08:30:15Z"));

    // Recorded: returns at once without a request, even when the file has gone since.
    QFile::remove(file(QStringLiteral("12.pdf")));
    // The server counts requests over its whole life, so the check compares before and after
    // instead of expecting zero.
    const int requests = server.requestCount();
    ASSERT_TRUE(download(*store, component(12, platform(QStringLiteral("/files/components/12.pdf"))), 4).ok());
    EXPECT_EQ(server.requestCount(), requests);
    // The record still exists but its file does not: localURL looks at the disk each time, and a
    // caller must be ready for no value.
    EXPECT_EQ(store->localURL(record), std::nullopt);

    // The next start drops the record whose file has gone and rewrites the list.
    auto again = open();
    EXPECT_TRUE(again->records().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(root() + QStringLiteral("/downloads.json"))).array().size(), 0);
}

TEST_F(ComponentDownloadStoreTest, TheTokenGoesToThePlatformOnlyAndNeverToStorage)
{
    // Without the token the platform refuses: the rule is what attaches it.
    auto refusing = open([](const QUrl &) { return false; });
    // The rule says no even for the platform, so the request goes out bare and the route answers
    // 401. The failure is then kept under "1-12" with the same text as the returned error.
    const auto refused = download(*refusing, component(12, platform(QStringLiteral("/files/components/12.pdf"))));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), QStringLiteral("The download returned HTTP 401."));
    EXPECT_EQ(refusing->failures().value(QStringLiteral("1-12")), QStringLiteral("The download returned HTTP 401."));

    // The storage host answers 400 to any Authorization header: the redirect hop carries none.
    QDir(root()).removeRecursively();
    // The folder was cleared so that this store starts without anything from the one before.
    auto store = open();
    ASSERT_TRUE(download(*store, component(21, platform(QStringLiteral("/files/storage-redirect/21")))).ok());
    EXPECT_EQ(readFile(file(QStringLiteral("21.pdf"))), demo::demoPdf(21));

    // A client that forwarded the header would have been refused by storage.
    QDir(root()).removeRecursively();
    // Clearing the folder is essential here: with record "1-21" still in the list the download
    // would return success without a request, and the 400 would never be seen.
    auto careless = open([](const QUrl &) { return true; });
    const auto forwarded = download(*careless, component(21, platform(QStringLiteral("/files/storage-redirect/21"))));
    ASSERT_FALSE(forwarded.ok());
    EXPECT_EQ(forwarded.error(), ComponentDownloadError::server(400));
}

// Follows one renewal from end to end: the first token gets a 401, the source is told which token
// was rejected and supplies another, and the same request is sent once more.
TEST_F(ComponentDownloadStoreTest, ARefusedTokenIsRenewedOnceAndTheDownloadGoesAgainWithTheNewOne)
{
    // The platform takes only the renewed token; storage behind its redirect takes none.
    std::mutex mutex;
    // Filled on a server thread and read on the test's thread, hence the lock on both sides. The
    // order of entries is the order of the requests.
    std::vector<std::string> seen;
    server.get("/api/renewing/61.pdf", [&](const httplib::Request &request, httplib::Response &response) {
        const std::string authorization = request.get_header_value("Authorization");
        {
            std::lock_guard lock(mutex);
            seen.push_back(authorization);
        }
        if (authorization != "Bearer renewed-token") {
            response.status = 401;
            return;
        }
        // The redirect leads to the host that refuses Authorization headers, so a successful
        // download also proves that the retried request drops the new token on the second hop.
        response.status = 302;
        response.set_header("Location", storage(QStringLiteral("/storage/61.pdf?X-Amz-Signature=demo")).toStdString());
    });
    tokens.setRenewed(QStringLiteral("renewed-token"));
    auto store = open();
    const auto result = download(*store, component(61, platform(QStringLiteral("/api/renewing/61.pdf"))));
    ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
    EXPECT_EQ(readFile(file(QStringLiteral("61.pdf"))), demo::demoPdf(61));
    EXPECT_EQ(tokens.rejections(), QStringList {token});
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen, (std::vector<std::string> {"Bearer access-token-1", "Bearer renewed-token"}));
    }

    // A renewed token refused again ends the download with that 401; nothing renews twice.
    tokens.setRenewed(QStringLiteral("still-refused"));
    server.get("/api/refusing.pdf", server.status(401, "{}"));
    // The source now hands out "renewed-token" from the start. That is refused, "still-refused" is
    // tried and refused as well, and the download stops there.
    const auto twice = download(*store, component(63, platform(QStringLiteral("/api/refusing.pdf"))));
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error(), ComponentDownloadError::server(401));
    // One entry for each renewal, not for each 401: "still-refused" was turned down too but is
    // absent, because its refusal asked for no further token.
    EXPECT_EQ(tokens.rejections(), (QStringList {token, QStringLiteral("renewed-token")}));
    EXPECT_EQ(store->failures().value(QStringLiteral("1-63")), QStringLiteral("The download returned HTTP 401."));
}

TEST_F(ComponentDownloadStoreTest, ASignedOutLearnerGetsTheAccountsSentenceAndNothingStarts)
{
    // Declared before the store so that it outlives the store that points to it.
    test::FixedTokenSource signedOut(std::nullopt);
    auto store = open();
    store->setAccessTokenSource(&signedOut);
    QSignalSpy downloading(store.get(), &ComponentDownloadStore::downloadingIDsChanged);
    const auto result = download(*store, component(12, platform(QStringLiteral("/files/components/12.pdf"))));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ComponentDownloadError::Kind::Account);
    EXPECT_EQ(result.error().message(),
        account::AccountError(account::VarnelAuthenticationError::unauthenticated()).message());
    // Being signed out is a matter of the account and not of this component, so it is not kept as
    // a failure of the item. The key does not even enter downloadingIDs, which is why the spy
    // counts 0.
    EXPECT_TRUE(store->failures().isEmpty());
    EXPECT_EQ(downloading.count(), 0);
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ComponentDownloadStoreTest, FailuresAreKeptUnderTheKeyAndLeaveNothingBehind)
{
    using Kind = ComponentDownloadError::Kind;
    // The first URL is HTTPS and passes the check at the start; only the redirect target is plain
    // HTTP. The same rule must therefore hold for each hop, or a download could fall back to an
    // unencrypted connection.
    server.get("/files/insecure-redirect",
        server.redirect(QStringLiteral("http://localhost:%1/files/x.pdf").arg(server.port()).toStdString()));
    auto store = open();
    const struct
    {
        QString path;
        std::optional<ComponentDownloadError> error; // none: a transport failure
    } cases[] = {
        {QStringLiteral("/files/missing"), ComponentDownloadError::server(404)},
        {QStringLiteral("/files/empty"), ComponentDownloadError::of(Kind::EmptyFile)},
        {QStringLiteral("/files/insecure-redirect"), ComponentDownloadError::of(Kind::UnsupportedURL)},
        {QStringLiteral("/files/dropped"), std::nullopt}, // declares 1 MiB, closes after 64 KiB
    };
    // Incremented before use, so the cases run as 31 to 34 and each has a key of its own. The
    // texts checked after the loop rely on this: 31 is the 404 and 32 the empty file.
    qint64 id = 30;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto result = download(*store, component(++id, platform(c.path)));
        ASSERT_FALSE(result.ok());
        if (c.error)
            EXPECT_EQ(result.error(), *c.error);
        else {
            EXPECT_EQ(result.error().kind, Kind::Transport);
            // The learner's words first, the network's reason below.
            const QStringList lines = result.error().message().split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 2) << result.error().message().toStdString();
            // The expected sentence is taken from the shared error table and not spelled out, so
            // rewording it there does not break this test.
            EXPECT_EQ(lines[0],
                core::TransportErrorText::of(
                    {core::HttpError::Kind::Transport, QNetworkReply::RemoteHostClosedError, {}})
                    .sentence);
            EXPECT_FALSE(lines[1].isEmpty());
        }
        EXPECT_FALSE(result.error().message().isEmpty());
        EXPECT_EQ(store->failures().value(QStringLiteral("1-%1").arg(id)), result.error().message());
        EXPECT_TRUE(store->downloadingIDs().isEmpty());
        EXPECT_TRUE(store->records().isEmpty());
        // Holds for the dropped transfer as well, although part of its body had arrived. The
        // trickling test below, where the response carries an ETag, expects the partial file to
        // stay.
        EXPECT_TRUE(entries(root() + QStringLiteral("/Files")).isEmpty());
    }
    EXPECT_EQ(store->failures().value(QStringLiteral("1-31")), QStringLiteral("The download returned HTTP 404."));
    EXPECT_EQ(store->failures().value(QStringLiteral("1-32")), QStringLiteral("Varnel returned an empty file."));
    // With no successful download there was nothing to record, so the list was not created at all.
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/downloads.json")));
}

// A server that sends the start of a file, then a byte every half second: the low-speed rule ends
// the download, its bytes stay, and the next attempt asks for the rest only.
TEST_F(ComponentDownloadStoreTest, ATricklingDownloadFailsKeepsItsBytesAndResumes)
{
    // The pattern repeats every 23 bytes, which does not divide the burst: byte 4096 is 'c' (4096
    // % 23 = 2) while byte 0 is 'a'. A resume that appended the file from its beginning again, or
    // from a wrong offset, would not match.
    std::string made(16 * 1024, '\0');
    for (size_t i = 0; i < made.size(); ++i)
        made[i] = char('a' + i % 23);
    const std::string &body = made;
    constexpr size_t burst = 4096;
    // Shared with the server's threads, which may still be trickling into a closed connection
    // when the test ends.
    struct Seen
    {
        // Set before the route is installed and only read afterwards, so it needs no lock; the
        // mutex is for the list of requests.
        std::string body;
        std::mutex mutex;
        std::vector<std::pair<std::string, std::string>> asked; // Range and If-Range of each request
    };
    const auto seen = std::make_shared<Seen>();
    seen->body = made;
    test::HttpsTestServer *const peer = &server;
    server.get("/files/slow.pdf", [seen, peer](const httplib::Request &request, httplib::Response &response) {
        {
            const std::lock_guard lock(seen->mutex);
            // A missing header reads as an empty string, which is what the first request is
            // expected to leave here.
            seen->asked.emplace_back(request.get_header_value("Range"), request.get_header_value("If-Range"));
        }
        response.set_header("ETag", "\"v1\"");
        if (request.has_header("Range")) {
            response.set_content(seen->body, "application/octet-stream"); // the server answers the range
            return;
        }
        // The full 16384 bytes are announced, then the provider is called repeatedly with the
        // offset reached so far. Calls below 4096 send the rest of the burst at once; later ones
        // send a single byte each.
        response.set_content_provider(seen->body.size(), "application/octet-stream",
            [seen, peer](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset < burst)
                    return sink.write(seen->body.data() + offset, burst - offset);
                // A false from either side ends the response. At two bytes per second the
                // remaining 12288 bytes would take over an hour and a half, so the client has to
                // be the one to give up.
                return peer->pause(500ms) && sink.write(seen->body.data() + offset, 1);
            });
    });
    ComponentDownloadStore::Environment environment;
    environment.clock = [] { return fixedNow; };
    environment.mayCarryToken = [](const QUrl &) { return false; };
    // Two bytes per second is far below this limit, and one second of it is enough, which keeps
    // the test short.
    environment.minimumBytesPerSecond = 1024;
    environment.lowSpeedTime = 1s;
    // Built directly because open() has no way to pass the speed limits. No token source is set;
    // the rule above refuses the token for every URL.
    ComponentDownloadStore store(&session, root(), environment);
    const catalogue::LernitComponent slow = component(77, storage(QStringLiteral("/files/slow.pdf")));

    const auto failed = download(store, slow);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, ComponentDownloadError::Kind::Transport);
    EXPECT_EQ(failed.error().transportKind, ComponentDownloadError::Transport::TimedOut);
    EXPECT_TRUE(failed.error().message().contains(QStringLiteral("less than 1024 bytes per second")))
        << failed.error().message().toStdString();
    EXPECT_TRUE(failed.error().message().startsWith(
        core::TransportErrorText::of({core::HttpError::Kind::TimedOut, QNetworkReply::TimeoutError, {}}).sentence
        + QLatin1Char('\n')));
    EXPECT_EQ(store.failures().value(QStringLiteral("1-77")), failed.error().message());
    EXPECT_TRUE(store.downloadingIDs().isEmpty());
    EXPECT_TRUE(store.records().isEmpty());
    const QStringList kept = entries(root() + QStringLiteral("/Files"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.at(0).endsWith(QStringLiteral(".partial")));
    const QByteArray part = readFile(file(kept.at(0)));
    // The exact length depends on how many single bytes came through before the cut, so only its
    // bounds are fixed. The comparison with the start of the body then shows that what was kept is
    // usable.
    ASSERT_GE(part.size(), qsizetype(burst));
    ASSERT_LT(part.size(), qsizetype(body.size()));
    EXPECT_EQ(part, QByteArray::fromStdString(body.substr(0, size_t(part.size()))));

    // If 4097 bytes were kept, this attempt asks for "bytes=4097-", receives the other 12287 and
    // appends them.
    ASSERT_TRUE(download(store, slow).ok());
    EXPECT_EQ(readFile(file(QStringLiteral("77.pdf"))), QByteArray::fromStdString(body));
    EXPECT_EQ(entries(root() + QStringLiteral("/Files")), QStringList({"77.pdf"}));
    // The size of the whole file, not of the part fetched by the second attempt.
    EXPECT_EQ(store.records().at(0).byteCount, qint64(body.size()));
    EXPECT_FALSE(store.failures().contains(QStringLiteral("1-77")));
    const std::lock_guard lock(seen->mutex);
    ASSERT_EQ(seen->asked.size(), 2u);
    EXPECT_EQ(seen->asked[0], std::make_pair(std::string(), std::string()));
    EXPECT_EQ(seen->asked[1].first, "bytes=" + std::to_string(part.size()) + "-");
    // If-Range ties the request to the version the kept bytes came from: had the file changed, the
    // server would answer with all of it instead of a tail that does not fit.
    EXPECT_EQ(seen->asked[1].second, "\"v1\"");
}

TEST_F(ComponentDownloadStoreTest, ServerChosenNamesNeverLeaveTheFilesFolder)
{
    // The expected names show the rule: the stem is always the component's id, and only the
    // extension may come from the server, in lower case. An extension of 300 letters is dropped
    // whole, not shortened. The name with a NUL is given its length of 7, since a plain literal
    // would end after the 'a'.
    const struct
    {
        QByteArray name;
        QString local;
    } cases[] = {
        {"../../x", QStringLiteral("40")},
        {"../../../../tmp/evil.PDF", QStringLiteral("41.pdf")},
        {"/etc/cron.d/job.sh", QStringLiteral("42.sh")},
        {QByteArray("a\0b.pdf", 7), QStringLiteral("43.pdf")},
        {"x." + QByteArray(300, 'a'), QStringLiteral("44")},
        {"..", QStringLiteral("45")},
    };
    auto store = open();
    for (const auto &c : cases) {
        // The id is read back from the expected name, "41.pdf" giving 41, so the table needs no
        // column for it.
        const qint64 id = c.local.section(QLatin1Char('.'), 0, 0).toLongLong();
        QUrl url(platform(QStringLiteral("/files/named")));
        // Percent-encoding carries slashes and the NUL byte through the query unchanged; the URL
        // is then kept fully encoded when it becomes a string.
        url.setQuery(QStringLiteral("name=") + QString::fromLatin1(c.name.toPercentEncoding()));
        ASSERT_TRUE(download(*store, component(id, url.toString(QUrl::FullyEncoded))).ok()) << c.local.toStdString();
        EXPECT_EQ(store->record(1, id)->localFilename, c.local);
    }
    QStringList expected;
    for (const auto &c : cases)
        expected << c.local;
    expected.sort();
    EXPECT_EQ(entries(root() + QStringLiteral("/Files")), expected);
    // Looks for strays above the store's folder: a file written through "../" would appear as a
    // second entry here or in the folder checked next.
    EXPECT_EQ(entries(base.path()), QStringList({"VarnelOffline"}));
    EXPECT_EQ(entries(root()), QStringList({"Files", "downloads.json"}));
}

TEST_F(ComponentDownloadStoreTest, ALargeFileStreamsWithProgressAndAGoesOnlyOncePerKey)
{
    // The odd 17 bytes make the last block a short one, so a loop that handles only full blocks
    // would fail on the size.
    constexpr qint64 size = 8 * 1024 * 1024 + 17;
    auto store = open();
    QList<double> fractions;
    // The signal carries just the key; the numbers are fetched from the store while the signal is
    // being handled. A fraction exists only if the total size is known.
    QObject::connect(store.get(), &ComponentDownloadStore::progressChanged, [&](const QString &key) {
        if (const auto progress = store->progress(key); progress && progress->fraction())
            fractions << *progress->fraction();
    });
    const auto big = component(50, platform(QStringLiteral("/files/large/%1").arg(size)));
    // Not awaited yet: the transfer counts as running as soon as the call returns, and the next
    // checks depend on that.
    auto first = store->download(big, 2, QStringLiteral("Big"));
    // The same key while the first runs returns at once.
    EXPECT_TRUE(store->downloadingIDs().contains(QStringLiteral("2-50")));
    // Success here means "already under way", not "file is ready"; only the first task tells when
    // the file is complete.
    EXPECT_TRUE(test::await(store->download(big, 2, QStringLiteral("Big"))).ok());
    ASSERT_TRUE(test::await(std::move(first)).ok());
    EXPECT_EQ(server.requestCount(), 1);

    // Several rising steps show that the body was written as it came in. A single jump to 1.0
    // would mean it had been held in memory.
    ASSERT_GE(fractions.size(), 3);
    EXPECT_TRUE(std::is_sorted(fractions.cbegin(), fractions.cend()));
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    const QString path = file(QStringLiteral("50"));
    ASSERT_EQ(QFileInfo(path).size(), size);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    qint64 offset = 0;
    bool same = true;
    while (!written.atEnd() && same) {
        const QByteArray chunk = written.read(1 << 20);
        // The position in the file is the chunk's offset plus i, so the first byte of the second 1
        // MiB chunk is compared with byte 1048576. Stopping at the first difference yields one
        // failure instead of millions.
        for (qsizetype i = 0; i < chunk.size() && same; ++i)
            same = chunk.at(i) == demo::demoLargeByte(quint64(offset + i));
        offset += chunk.size();
    }
    EXPECT_TRUE(same);
}

TEST_F(ComponentDownloadStoreTest, RemovingKeepsAFileAnotherRecordStillUses)
{
    auto store = open();
    // Both lernits use component 60, and the local name depends on the component alone, so records
    // "1-60" and "2-60" point to the same "60.pdf".
    const auto shared = component(60, platform(QStringLiteral("/files/components/60.pdf")));
    ASSERT_TRUE(download(*store, shared, 1).ok());
    ASSERT_TRUE(download(*store, shared, 2).ok());
    ASSERT_EQ(store->records().size(), 2);
    EXPECT_EQ(store->records().at(0).lernitID, 2); // most recent first

    // The file may go only with the last record that names it. Deleting it here would leave the
    // other lernit with a record it cannot open.
    ASSERT_TRUE(store->remove(*store->record(1, 60)).ok());
    const auto other = store->record(2, 60);
    ASSERT_TRUE(other);
    EXPECT_TRUE(store->localURL(*other)); // still there
    ASSERT_TRUE(store->remove(*other).ok());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("60.pdf"))));
    EXPECT_TRUE(store->records().isEmpty());

    ASSERT_TRUE(store->removeAll().ok());
    EXPECT_FALSE(QDir(root()).exists());
    ASSERT_TRUE(store->removeAll().ok()); // no folder: still fine
}

TEST_F(ComponentDownloadStoreTest, StartKeepsUnrecordedFilesAndMovesADamagedListAside)
{
    auto store = open();
    ASSERT_TRUE(download(*store, component(70, platform(QStringLiteral("/files/components/70.pdf")))).ok());
    // Two leftovers with different fates at the next start: the unknown "99.bin" stays, as it may
    // be of value, while the unfinished ".partial" is cleared away.
    writeFile(file(QStringLiteral("99.bin")), "not recorded");
    writeFile(file(QStringLiteral(".dead.partial")), "half a download");
    auto again = open();
    EXPECT_EQ(again->records().size(), 1);
    EXPECT_EQ(entries(root() + QStringLiteral("/Files")), QStringList({"70.pdf", "99.bin"}));

    // One unreadable record: the list is moved aside whole and nothing is pruned.
    QByteArray list = readFile(root() + QStringLiteral("/downloads.json"));
    // Still valid JSON, but the record now lacks a required field. This reaches the check of
    // single records and not just the parser.
    list.replace("\"byteCount\"", "\"byteCounts\"");
    writeFile(root() + QStringLiteral("/downloads.json"), list);
    // With a readable list the missing file would cost the record its place. Here it must change
    // nothing, because the quarantined copy has to stay byte for byte as it was.
    QFile::remove(file(QStringLiteral("70.pdf")));
    auto damaged = open();
    const QString aside = QStringLiteral("downloads.corrupt-%1.json").arg(fixedNow.toMSecsSinceEpoch());
    EXPECT_EQ(damaged->quarantinedList(), aside);
    EXPECT_TRUE(damaged->records().isEmpty());
    EXPECT_EQ(readFile(root() + QLatin1Char('/') + aside), list);
    // A store that has set its list aside is fully usable: the new download starts a fresh
    // downloads.json and does not touch the quarantined one.
    ASSERT_TRUE(download(*damaged, component(71, platform(QStringLiteral("/files/components/71.pdf")))).ok());
    EXPECT_EQ(readFile(root() + QLatin1Char('/') + aside), list);
    EXPECT_EQ(open()->records().size(), 1);

    // A list naming a file outside the folder is damaged too: nothing is opened or deleted there.
    writeFile(base.filePath(QStringLiteral("outside.pdf")), "keep me");
    list = readFile(root() + QStringLiteral("/downloads.json"));
    // Seen from Files, three steps up lead through Components and VarnelOffline to the temporary
    // folder, exactly where the file above was written. The path is real, so opening or deleting
    // through it would succeed if names were not checked.
    list.replace("\"71.pdf\"", "\"../../../outside.pdf\"");
    writeFile(root() + QStringLiteral("/downloads.json"), list);
    auto tampered = open();
    EXPECT_TRUE(tampered->records().isEmpty());
    // Only the presence of a name is asserted: the clock has not moved, and a quarantined list
    // from earlier in this test is still on disk.
    EXPECT_TRUE(tampered->quarantinedList());
    EXPECT_EQ(readFile(base.filePath(QStringLiteral("outside.pdf"))), "keep me");
}

// A file that cannot be deleted is a failure the learner sees; the record is gone for good (the
// list was written first) and removeAll deletes what is left.
TEST_F(ComponentDownloadStoreTest, AFileThatCannotBeDeletedIsReportedAndTheRecordStaysGone)
{
    auto store = open();
    ASSERT_TRUE(download(*store, component(80, platform(QStringLiteral("/files/components/80.pdf")))).ok());
    ASSERT_TRUE(download(*store, component(81, platform(QStringLiteral("/files/components/81.pdf")))).ok());
    // A copy, since the record leaves the store while its file name is still needed.
    const DownloadedComponentRecord blocked = *store->record(1, 80);
    // A non-empty folder where the file was: deleting it fails even for root.
    ASSERT_TRUE(QFile::remove(file(blocked.localFilename)));
    writeFile(file(blocked.localFilename) + QStringLiteral("/inside"), "bytes");
    // Created after both downloads so that it counts the removal alone.
    QSignalSpy records(store.get(), &ComponentDownloadStore::recordsChanged);

    const core::Result<void, core::FileError> removed = store->remove(blocked);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().path, file(blocked.localFilename));
    EXPECT_FALSE(removed.error().reason.isEmpty());
    EXPECT_FALSE(store->record(1, 80));
    // The listeners are told even though remove returns an error, because the list did change. A
    // caller must not take the error to mean that the record is still there.
    EXPECT_EQ(records.count(), 1);
    EXPECT_FALSE(open()->record(1, 80)); // the list on disk no longer has it
    EXPECT_TRUE(QFileInfo::exists(file(blocked.localFilename) + QStringLiteral("/inside")));

    // A file already gone is no failure.
    const DownloadedComponentRecord gone = *store->record(1, 81);
    ASSERT_TRUE(QFile::remove(file(gone.localFilename)));
    ASSERT_TRUE(store->remove(gone).ok());
    EXPECT_TRUE(store->records().isEmpty());

    // Clears the whole folder with its contents, which is how the blocked entry, no longer named
    // by any record, finally goes.
    ASSERT_TRUE(store->removeAll().ok());
    EXPECT_FALSE(QDir(root()).exists());
}
