// The offline library against real files in a temporary folder and real HTTPS cover fetches from
// the demo platform's cover route on the in-process test server.

#include "learning/OfflineLibrary.h"

#include "OfflineTestSupport.h"
#include "core/DetachedTasks.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoCatalogue.h"
#include "demo-platform/DemoFileRoutes.h"
#include "demo-platform/DemoRoutes.h"
#include "learning/ComponentDownloadStore.h"
#include "support/HttpsTestServer.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using learning::OfflineLibrary;
using namespace offline_test;
using namespace std::chrono_literals;

namespace {

const QByteArray twoRecords = R"([
  {"lernit": {"id": 7, "title": "Seven", "summary": "", "description": "", "image_url": "https://example.com/7.png"},
   "savedAt": "2024-05-01T10:00:00Z"},
  {"lernit": {"id": 9, "title": "Nine", "summary": "", "description": "", "image_url": "https://example.com/9.png"},
   "savedAt": "2024-05-02T10:00:00Z"}
])";

const QDateTime offlineNow = QDateTime(QDate(2025, 3, 1), QTime(8, 30, 15, 250), Qt::UTC);

class OfflineLibraryTest : public ::testing::Test
{
protected:
    OfflineLibraryTest()
    {
        demo::DemoCatalogueSettings settings;
        catalogue = std::make_shared<const demo::DemoCatalogue>(settings, server.url({}).toString());
        demo::installDemoRoutes(server.server(), catalogue, {}, [this](auto delay) { return server.pause(delay); });
        demo::installDemoFileRoutes(server.server(), server.url({}).toString());
        session.addTrustedAuthorities(server.authorities());
    }

    std::unique_ptr<OfflineLibrary> open()
    {
        return std::make_unique<OfflineLibrary>(&session, base.path(), [] { return offlineNow; });
    }
    QString root() const { return base.filePath(QStringLiteral("VarnelOffline")); }
    QString path(const QString &name) const { return root() + QLatin1Char('/') + name; }
    QString coverOn(qint64 id) { return server.url(QStringLiteral("/covers/%1.png").arg(id)).toString(); }

    QTemporaryDir base;
    test::HttpsTestServer server;
    std::shared_ptr<const demo::DemoCatalogue> catalogue;
    core::HttpClient session;
};

bool idle(const OfflineLibrary &library)
{
    return library.downloadingIDs().isEmpty();
}

} // namespace

TEST_F(OfflineLibraryTest, StartReadsTheListAndTidiesStrayFiles)
{
    writeFile(path(QStringLiteral("library.json")), twoRecords);
    writeFile(path(QStringLiteral("7-cover")), "\x89PNG bytes");
    writeFile(path(QStringLiteral("9-cover")), ""); // empty: deleted
    writeFile(path(QStringLiteral("11-cover")), "not saved"); // deleted
    writeFile(path(QStringLiteral("abc-cover")), "letters"); // not an id: stays
    writeFile(path(QStringLiteral("7-cover-1234.staging")), "half"); // deleted
    writeFile(path(QStringLiteral("notes.txt")), "other"); // stays
    const QByteArray before = readFile(path(QStringLiteral("library.json")));

    auto library = open();
    EXPECT_EQ(library->rootDirectory(), root());
    EXPECT_TRUE(library->isSaved(7));
    EXPECT_FALSE(library->isSaved(11));
    EXPECT_EQ(library->records().size(), 2);
    EXPECT_EQ(library->record(9)->savedAt, QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(library->coverIDs(), QSet<qint64>({7}));
    EXPECT_EQ(library->failedCoverIDs(), QSet<qint64>({9}));
    EXPECT_TRUE(library->downloadingIDs().isEmpty());
    EXPECT_EQ(library->coverURL(7), QUrl::fromLocalFile(path(QStringLiteral("7-cover"))));
    EXPECT_EQ(library->coverURL(-3).fileName(), QStringLiteral("-3-cover"));
    EXPECT_EQ(entries(root()), QStringList({"7-cover", "abc-cover", "library.json", "notes.txt"}));
    EXPECT_EQ(readFile(path(QStringLiteral("library.json"))), before); // nothing written at start
    EXPECT_EQ(server.requestCount(), 0); // no cover download at start
}

// A kill during a save leaves the temporary file of its atomic write; opening the offline folders
// removes those and nothing that merely looks like one.
TEST_F(OfflineLibraryTest, OpeningSweepsOurTemporaryFilesAndNothingElse)
{
    const QString components = path(QStringLiteral("Components"));
    const QString files = components + QStringLiteral("/Files");
    const struct
    {
        QString folder;
        QString name;
        bool ours;
    } cases[] = {
        {root(), QStringLiteral(".library.json.varnel-tmp-a1B2c3"), true},
        {root(), QStringLiteral(".7-cover-1234.staging.varnel-tmp-Zz9yY8"), true},
        {components, QStringLiteral(".downloads.json.varnel-tmp-Q1w2E3"), true},
        {files, QStringLiteral(".12.pdf.varnel-tmp-abcdef"), true},
        // A learner's files with similar names.
        {root(), QStringLiteral("library.json.varnel-tmp-a1B2c3"), false},
        {root(), QStringLiteral(".notes.varnel-tmp-abc12"), false},
        {root(), QStringLiteral(".notes.varnel-tmp-abc1234"), false},
        {root(), QStringLiteral(".notes.varnel-tmp-abc_12"), false},
        {components, QStringLiteral("..varnel-tmp-abcdef"), false},
        {files, QStringLiteral("12.pdf.varnel-tmp-abcdef"), false},
        {files, QStringLiteral("12.pdf"), false},
    };
    for (const auto &c : cases)
        writeFile(c.folder + QLatin1Char('/') + c.name, "bytes");
    // A folder with our temporary name is not a file we wrote.
    ASSERT_TRUE(QDir().mkpath(files + QStringLiteral("/.x.varnel-tmp-folder")));

    auto library = open();
    learning::ComponentDownloadStore downloads(&session, components);
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(c.folder + QLatin1Char('/') + c.name), !c.ours) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(files + QStringLiteral("/.x.varnel-tmp-folder")).isDir());
    EXPECT_EQ(readFile(files + QStringLiteral("/12.pdf")), QByteArray("bytes"));
}

// One bad record must not become an empty list that the next save writes over and the sweep acts on.
TEST_F(OfflineLibraryTest, ADamagedListIsMovedAsideAndItsCoversStay)
{
    const QByteArray cases[] = {
        "not json",
        "{}",
        "[1]",
        R"([{"lernit": {"id": 7, "title": "T", "summary": "", "description": ""}}])", // no savedAt
        R"([{"lernit": {"id": 7, "title": "T", "summary": "", "description": ""}, "savedAt": "2024-05-01T10:00:00.5Z"}])",
        R"([{"lernit": {"id": "x"}, "savedAt": "2024-05-01T10:00:00Z"}])",
    };
    const QString aside = QStringLiteral("library.corrupt-%1.json").arg(offlineNow.toMSecsSinceEpoch());
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.constData());
        QDir(root()).removeRecursively();
        writeFile(path(QStringLiteral("library.json")), bytes);
        writeFile(path(QStringLiteral("7-cover")), "bytes");
        auto library = open();
        EXPECT_TRUE(library->records().isEmpty());
        EXPECT_EQ(library->quarantinedList(), aside);
        EXPECT_EQ(readFile(path(aside)), bytes);
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("7-cover")))); // no sweep this launch
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("library.json"))));
        ASSERT_TRUE(library->save(lernit(3)).ok());
        const QJsonArray written = QJsonDocument::fromJson(readFile(path(QStringLiteral("library.json")))).array();
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written.at(0)[QStringLiteral("lernit")][QStringLiteral("id")].toInt(), 3);
        EXPECT_EQ(readFile(path(aside)), bytes);
    }
    // A second damaged list in the same millisecond gets the next free name.
    writeFile(path(QStringLiteral("library.json")), "still bad");
    auto library = open();
    EXPECT_EQ(
        library->quarantinedList(), QStringLiteral("library.corrupt-%1-1.json").arg(offlineNow.toMSecsSinceEpoch()));
}

TEST_F(OfflineLibraryTest, SavingWritesTheListAndTheCoverBytesAsReceived)
{
    auto library = open();
    QSignalSpy records(library.get(), &OfflineLibrary::recordsChanged);
    ASSERT_TRUE(library->save(lernit(42, coverOn(42))).ok());
    EXPECT_EQ(records.count(), 1);
    EXPECT_TRUE(library->downloadingIDs().contains(42));
    ASSERT_TRUE(waitUntil([&] { return idle(*library); }));
    EXPECT_EQ(library->coverIDs(), QSet<qint64>({42}));
    EXPECT_TRUE(library->failedCoverIDs().isEmpty());
    EXPECT_EQ(readFile(path(QStringLiteral("42-cover"))), demo::DemoCatalogue::coverImage(42));
    EXPECT_EQ(entries(root()), QStringList({"42-cover", "library.json"}));

    const QJsonDocument written = QJsonDocument::fromJson(readFile(path(QStringLiteral("library.json"))));
    ASSERT_TRUE(written.isArray());
    const QJsonObject entry = written.array().at(0).toObject();
    EXPECT_EQ(entry.keys(), QStringList({"lernit", "savedAt"}));
    EXPECT_EQ(entry[QStringLiteral("savedAt")].toString(), QStringLiteral("2025-03-01T08:30:15Z"));
    EXPECT_FALSE(written.object().contains(QStringLiteral("schemaVersion")));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("library.json"))).permissions() & 0x0077, 0);

    // Already saved: nothing changes and no cover download starts.
    const int requests = server.requestCount();
    ASSERT_TRUE(library->save(lernit(42, coverOn(42), QStringLiteral("Other"))).ok());
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(server.requestCount(), requests);

    // The next launch reads back what was saved.
    auto again = open();
    ASSERT_EQ(again->records().size(), 1);
    EXPECT_EQ(again->records(), library->records());
    EXPECT_EQ(again->coverIDs(), QSet<qint64>({42}));
}

TEST_F(OfflineLibraryTest, AFailedCoverLeavesNoFileAndIsMarked)
{
    server.get("/img/404", server.status(404, "missing"));
    server.get("/img/304", server.status(304));
    server.get("/img/empty", server.status(200, "", {}, "image/png"));
    server.get("/img/big", server.droppedBody("x", size_t(OfflineLibrary::maxCoverBytes) + 1));
    const QString cases[] = {
        server.url(QStringLiteral("/img/404")).toString(), server.url(QStringLiteral("/img/304")).toString(),
        server.url(QStringLiteral("/img/empty")).toString(),
        server.url(QStringLiteral("/files/page.html")).toString(), // HTML instead of an image
        server.url(QStringLiteral("/img/big")).toString(), // above the size cap
        QStringLiteral("http://127.0.0.1:%1/covers/1.png").arg(server.port()), // not https
        QStringLiteral("https:///covers/1.png"), // no host
    };
    qint64 id = 100;
    for (const QString &url : cases) {
        SCOPED_TRACE(url.toStdString());
        auto library = open();
        ASSERT_TRUE(library->save(lernit(++id, url)).ok());
        ASSERT_TRUE(waitUntil([&] { return idle(*library); }));
        EXPECT_TRUE(library->coverIDs().isEmpty());
        EXPECT_EQ(library->failedCoverIDs(), QSet<qint64>({id}));
        EXPECT_FALSE(QFile::exists(path(QString::number(id) + QStringLiteral("-cover"))));
        EXPECT_TRUE(entries(root()).filter(QStringLiteral(".staging")).isEmpty());
        ASSERT_TRUE(library->remove(id).ok());
    }
    // A Lernit without an image URL is saved and never marked failed.
    auto library = open();
    ASSERT_TRUE(library->save(lernit(5)).ok());
    EXPECT_TRUE(library->downloadingIDs().isEmpty());
    EXPECT_TRUE(library->failedCoverIDs().isEmpty());
}

TEST_F(OfflineLibraryTest, ALateCoverChangesNothingAfterRemovalOrClearing)
{
    const QByteArray png = demo::DemoCatalogue::coverImage(8);
    const std::string half = png.left(png.size() / 2).toStdString(), rest = png.mid(png.size() / 2).toStdString();
    // Each attempt's answer waits in the server until the removal has happened.
    const auto heldCover = [&](const std::string &gate) {
        const std::string path = "/img/" + gate;
        server.get(path, server.held(gate, server.slowBody({half, rest}, 10ms, "image/png")));
        return server.url(QString::fromStdString(path)).toString();
    };
    // Lets the held answer go and waits until it has ended in the server and the attempt has ended
    // in the library.
    const auto releaseAndSettle = [&](const std::string &gate) {
        server.release(gate);
        return waitUntil([&] {
            return server.heldAt(gate) == 0 && server.requestsInFlight() == 0
                && core::DetachedTasks::instance().running() == 0;
        });
    };

    for (const bool clearAll : {false, true}) {
        SCOPED_TRACE(clearAll ? "removeAll" : "remove");
        const std::string gate = clearAll ? "removeAll" : "remove";
        const QString slow = heldCover(gate);
        auto library = open();
        ASSERT_TRUE(library->save(lernit(8, slow)).ok());
        ASSERT_TRUE(library->downloadingIDs().contains(8));
        ASSERT_TRUE(waitUntil([&] { return server.heldAt(gate) == 1; }));
        ASSERT_TRUE((clearAll ? library->removeAll() : library->remove(8)).ok());
        EXPECT_TRUE(library->downloadingIDs().isEmpty());
        ASSERT_TRUE(releaseAndSettle(gate));
        EXPECT_TRUE(library->coverIDs().isEmpty());
        EXPECT_TRUE(library->failedCoverIDs().isEmpty());
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("8-cover"))));
        if (QDir(root()).exists()) {
            EXPECT_TRUE(entries(root()).filter(QStringLiteral(".staging")).isEmpty());
        }
    }

    // A removal and a new save while the first attempt still runs: only the new attempt counts.
    const QString slow = heldCover("superseded");
    auto library = open();
    ASSERT_TRUE(library->save(lernit(8, slow)).ok());
    ASSERT_TRUE(waitUntil([&] { return server.heldAt("superseded") == 1; }));
    ASSERT_TRUE(library->remove(8).ok());
    ASSERT_TRUE(library->save(lernit(8, coverOn(8))).ok());
    ASSERT_TRUE(waitUntil([&] { return idle(*library); }));
    ASSERT_TRUE(releaseAndSettle("superseded"));
    EXPECT_EQ(library->coverIDs(), QSet<qint64>({8}));
    EXPECT_EQ(readFile(path(QStringLiteral("8-cover"))), png);
}

TEST_F(OfflineLibraryTest, RefreshRemoveAndRemoveAll)
{
    auto library = open();
    ASSERT_TRUE(library->save(lernit(1)).ok());
    ASSERT_TRUE(library->save(lernit(2)).ok());
    EXPECT_EQ(library->records().at(0).lernit.id(), 2); // most recent first

    // Equal: nothing written (the deleted file is not recreated).
    QFile::remove(path(QStringLiteral("library.json")));
    ASSERT_TRUE(library->refresh(lernit(1)).ok());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("library.json"))));
    ASSERT_TRUE(library->refresh(lernit(99, {}, QStringLiteral("Not saved"))).ok());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("library.json"))));
    ASSERT_TRUE(library->refresh(lernit(1, {}, QStringLiteral("Renamed"))).ok());
    EXPECT_EQ(library->record(1)->lernit.title(), QStringLiteral("Renamed"));
    EXPECT_EQ(library->records().at(1).lernit.id(), 1); // in place
    EXPECT_EQ(open()->record(1)->lernit.title(), QStringLiteral("Renamed"));

    // remove of an unsaved id still writes the list, creating the folder.
    QDir(root()).removeRecursively();
    ASSERT_TRUE(library->remove(77).ok());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("library.json"))));

    writeFile(path(QStringLiteral("Components/Files/3.pdf")), "%PDF");
    ASSERT_TRUE(library->removeAll().ok());
    EXPECT_FALSE(QDir(root()).exists()); // the component downloads go too
    EXPECT_TRUE(library->records().isEmpty());
    ASSERT_TRUE(library->removeAll().ok()); // and again, with no folder
}

TEST_F(OfflineLibraryTest, AFailedWriteKeepsTheListAsItWas)
{
    auto library = open();
    ASSERT_TRUE(library->save(lernit(1)).ok());
    // A folder where the list's temporary file or the list itself must go makes every write fail.
    QFile::remove(path(QStringLiteral("library.json")));
    QDir().mkpath(path(QStringLiteral("library.json/blocked")));
    const auto before = library->records();
    core::Result<void, core::FileError> saved = library->save(lernit(2));
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(library->records(), before);
    EXPECT_FALSE(library->refresh(lernit(1, {}, QStringLiteral("New"))).ok());
    EXPECT_EQ(library->records(), before);
    EXPECT_FALSE(library->remove(1).ok());
    EXPECT_EQ(library->records(), before);
}

// A cover that cannot be deleted is a failure the learner sees, yet the record is gone for good
// (the list was written first) and the leftover is swept once it can be.
TEST_F(OfflineLibraryTest, ACoverThatCannotBeDeletedIsReportedAndSweptLater)
{
    auto library = open();
    ASSERT_TRUE(library->save(lernit(5)).ok());
    ASSERT_TRUE(library->save(lernit(6)).ok());
    // A non-empty folder where the cover goes: deleting it fails even for root.
    writeFile(path(QStringLiteral("5-cover/inside")), "bytes");
    QSignalSpy records(library.get(), &OfflineLibrary::recordsChanged);

    const core::Result<void, core::FileError> removed = library->remove(5);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().path, path(QStringLiteral("5-cover")));
    EXPECT_FALSE(removed.error().reason.isEmpty());
    EXPECT_FALSE(library->isSaved(5));
    EXPECT_EQ(records.count(), 1);
    EXPECT_FALSE(open()->isSaved(5)); // the list on disk no longer has it
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("5-cover/inside")))); // nothing else deleted

    // No cover at all is no failure.
    ASSERT_TRUE(library->remove(6).ok());

    // Once a plain file is what is left, the next start deletes it.
    QDir(path(QStringLiteral("5-cover"))).removeRecursively();
    writeFile(path(QStringLiteral("5-cover")), "left behind");
    library.reset();
    library = open();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("5-cover"))));
}
