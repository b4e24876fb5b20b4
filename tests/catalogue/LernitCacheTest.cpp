/*
 * Checks how the catalogue is kept on disk as one JSON file: what is written, which files are
 * accepted back, how details merge into it and when it counts as fresh. Each test has its own
 * temporary folder; the file in it comes from the store or is written by the test, and is then
 * loaded through the store. A catalogue save replaces the list but carries over details stored for
 * the same ids, while a detail save only changes a usable file that already exists. The last test
 * sends the same operations through the coordinator, which must keep their order.
 */
#include "catalogue/LernitCache.h"

#include "JsonText.h"
#include "support/Await.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

// A whole second, because the file stores no fraction and a time with milliseconds would not
// compare equal after a load.
const QDateTime cacheFetchedAt(QDate(2025, 3, 1), QTime(8, 30), QTimeZone::utc());

// The instructor is the one field that differs between a plain list record and a detail here, so
// it shows whether a detail survived a save.
Lernit cachedLernit(qint64 id, std::optional<QString> instructor = std::nullopt)
{
    Lernit::Fields f;
    f.id = id;
    f.title = QStringLiteral("Lernit %1").arg(id);
    f.instructorName = std::move(instructor);
    return Lernit(std::move(f));
}

std::vector<qint64> cachedIds(const QList<Lernit> &lernits)
{
    std::vector<qint64> out;
    for (const Lernit &l : lernits)
        out.push_back(l.id());
    return out;
}

// The folder is declared before the cache because the cache is built from its path. Destruction
// runs the other way round, so the folder is deleted once the cache is gone.
class LernitCacheTest : public ::testing::Test
{
protected:
    QString path() const { return cache.diskStore()->filePath(); }

    // Adds this process's host to a text that starts with '{', so a file is refused for the defect
    // under test and not for its missing host.
    void write(const QByteArray &bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(savedForThisHost(bytes));
    }

    // A file that cannot be opened reads as empty, so use QFile::exists to tell a missing file
    // from an empty one.
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    LernitCacheDiskStore &store() { return *cache.diskStore(); }

    QTemporaryDir folder;
    LernitCache cache {LernitCache::defaultFreshnessInterval, folder.path()};
};

} // namespace

TEST_F(LernitCacheTest, TheFileLivesInTheGivenFolderUnderItsName)
{
    EXPECT_EQ(path(), QDir(folder.path()).filePath(QStringLiteral("varnel-lernits.json")));
    EXPECT_FALSE(QFile::exists(path())); // constructing touches nothing
}

TEST_F(LernitCacheTest, NoFile)
{
    EXPECT_EQ(store().load(), std::nullopt);
    // There is no catalogue to merge into, so the detail save succeeds without creating a file.
    // Only the catalogue save below does that.
    ASSERT_TRUE(store().saveDetail({cachedLernit(1, QStringLiteral("Ana"))}).ok());
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_TRUE(store().saveCatalog({cachedLernit(1)}, 1, CatalogCompleteness::Complete, cacheFetchedAt).ok());
    const auto payload = store().load();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->catalogFetchedAt, cacheFetchedAt);
    EXPECT_TRUE(payload->isComplete);
    EXPECT_EQ(payload->total, 1);
    EXPECT_EQ(cachedIds(payload->lernits), (std::vector<qint64> {1}));
}

TEST_F(LernitCacheTest, WrittenFormIsCompactWithTheCurrentKeysAndNoFraction)
{
    // The total of 40 is stored as given, not counted from the one record. The 750 ms are cut off,
    // not rounded up to the next second.
    ASSERT_TRUE(store().saveCatalog({cachedLernit(2)}, 40, CatalogCompleteness::Partial, cacheFetchedAt.addMSecs(750)).ok());
    const QByteArray bytes = read();
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject object = jsonValue(bytes.constData()).toObject();
    // QJsonObject returns its keys sorted, so this checks which keys exist and not their order in
    // the file.
    EXPECT_EQ(object.keys(), (QStringList {"catalogFetchedAt", "isComplete", "lernits", "platformHost", "total"}));
    EXPECT_EQ(object.value("platformHost").toString(), core::platformWebHost());
    EXPECT_EQ(object.value("catalogFetchedAt").toString(), QStringLiteral("2025-03-01T08:30:00Z"));
    EXPECT_EQ(object.value("isComplete"), QJsonValue(false));
    EXPECT_EQ(object.value("total"), QJsonValue(40));
    EXPECT_EQ(object.value("lernits").toArray().at(0).toObject().value("id"), QJsonValue(2));
}

// The demo platform's catalogue is never shown captioned with another host: a file saved for
// another host, or naming none, is no cache here, and stays until this host saves its own.
TEST_F(LernitCacheTest, AFileOfAnotherHostIsNoCacheAndStaysUntilThisHostSaves)
{
    // Has no opening brace: each text below supplies it, with or without a host in front. The
    // cases are no host, another host, and a host that is not a string.
    const QByteArray body = R"("catalogFetchedAt":"2025-03-01T08:30:00Z","isComplete":true,"lernits":[{"id":1}]})";
    const QList<QByteArray> texts {QByteArray("{").append(body),
        QByteArray(R"({"platformHost":"127.0.0.1:8443",)").append(body),
        QByteArray(R"({"platformHost":7,)").append(body)};
    for (const QByteArray &text : texts) {
        // Written directly, since write() would put this process's host into the text.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        EXPECT_FALSE(store().load()) << text.constData();
        LernitCache other(LernitCache::defaultFreshnessInterval, folder.path(), QStringLiteral("127.0.0.1:8443"));
        // A store made for the other host reads the same file, so the second text is refused above
        // for its host alone.
        EXPECT_EQ(other.diskStore()->load().has_value(), text.contains("8443")) << text.constData();
        ASSERT_TRUE(store().saveDetail({cachedLernit(1, QStringLiteral("Ada"))}).ok());
        EXPECT_EQ(read(), text) << "a detail save must not merge into another host's file";
    }
    ASSERT_TRUE(store().saveCatalog({cachedLernit(2)}, 1, CatalogCompleteness::Complete, cacheFetchedAt).ok());
    ASSERT_TRUE(store().load());
    EXPECT_EQ(cachedIds(store().load()->lernits), (std::vector<qint64> {2}));
}

TEST_F(LernitCacheTest, LegacySavedAtLoadsAsIncompleteAndIsWrittenBackInTheCurrentForm)
{
    // The old form has neither isComplete nor total. The total comes from the length of the list,
    // and completeness is taken as false, so the file is not fresh even one second after its date.
    write(R"({"savedAt":"2025-03-01T08:30:00Z","lernits":[{"id":1},{"id":2}]})");
    const auto payload = store().load();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->catalogFetchedAt, cacheFetchedAt);
    EXPECT_FALSE(payload->isComplete);
    EXPECT_EQ(payload->total, 2);
    EXPECT_FALSE(cache.isFresh(*payload, cacheFetchedAt.addSecs(1)));

    // No record changes, but a detail save rewrites a usable file, and that is enough to bring the
    // old form up to date.
    ASSERT_TRUE(store().saveDetail({}).ok());
    const QJsonObject rewritten = jsonValue(read().constData()).toObject();
    EXPECT_FALSE(rewritten.contains("savedAt"));
    EXPECT_EQ(rewritten.value("catalogFetchedAt").toString(), QStringLiteral("2025-03-01T08:30:00Z"));
    EXPECT_EQ(rewritten.value("isComplete"), QJsonValue(false));
    EXPECT_EQ(rewritten.value("total"), QJsonValue(2));
}

TEST_F(LernitCacheTest, UnusableFilesAreNoCacheAndStayUntilTheNextCatalogueSave)
{
    // One bad field or record is enough to refuse the file. A date needs the T, the Z and whole
    // seconds. The total may be absent, as in the old form, but must not be a text.
    const char *files[] = {
        R"({"lernits":[{"id":1}]})", // no date at all
        R"({"catalogFetchedAt":"2025-03-01T08:30:00.250Z","lernits":[{"id":1}]})", // fractional seconds
        R"({"catalogFetchedAt":"2025-03-01 08:30:00","lernits":[{"id":1}]})",
        R"({"catalogFetchedAt":"2025-03-01T08:30:00Z"})", // no list
        R"({"catalogFetchedAt":"2025-03-01T08:30:00Z","lernits":[{"id":1},{"id":"2"}]})",
        R"({"catalogFetchedAt":"2025-03-01T08:30:00Z","isComplete":"yes","lernits":[]})",
        R"({"catalogFetchedAt":"2025-03-01T08:30:00Z","total":"3","lernits":[]})",
        R"({"catalogFetchedAt":"2025-03-01T08:30:00Z","lernits":[{"id":1}])", // cut short
        "\xff\xfe garbage",
        "",
    };
    for (const char *content : files) {
        write(content);
        EXPECT_EQ(store().load(), std::nullopt) << content;
        // An unusable file is not an error for a detail save: it reports success and writes
        // nothing.
        ASSERT_TRUE(store().saveDetail({cachedLernit(1, QStringLiteral("Ana"))}).ok());
        EXPECT_EQ(read(), savedForThisHost(content)) << "a detail save must leave an unusable file alone";
    }
    ASSERT_TRUE(store().saveCatalog({cachedLernit(5)}, 1, CatalogCompleteness::Complete, cacheFetchedAt).ok());
    ASSERT_TRUE(store().load());
}

TEST_F(LernitCacheTest, ALargeFileReadsInOrderAndOneBadRecordAnywhereSpoilsIt)
{
    // Odd ids have an instructor and even ones do not, so records that were swapped or mixed up
    // while reading would not compare equal.
    QList<Lernit> many;
    for (qint64 id = 1; id <= 1300; ++id)
        many.push_back(cachedLernit(id, id % 2 ? std::optional<QString>(QStringLiteral("Ana")) : std::nullopt));
    ASSERT_TRUE(store().saveCatalog(many, many.size(), CatalogCompleteness::Complete, cacheFetchedAt).ok());
    const auto payload = store().load();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->lernits, many);

    // Record 1201 of 1300, far into the file, with an id that is not a number.
    QByteArray bytes = read();
    // The search relies on the compact form, with no space after the colon. The 9 characters
    // replaced are the key, the colon and the number; the comma stays.
    const qsizetype at = bytes.indexOf(R"("id":1201,)");
    ASSERT_GE(at, 0);
    bytes.replace(at, 9, R"("id":"1201")");
    write(bytes);
    EXPECT_EQ(store().load(), std::nullopt);
}

TEST_F(LernitCacheTest, CatalogueSaveKeepsTheGivenOrderAndStoredDetails)
{
    ASSERT_TRUE(store()
                    .saveCatalog({cachedLernit(1, QStringLiteral("Ana")), cachedLernit(2), cachedLernit(3)}, 3,
                        CatalogCompleteness::Complete, cacheFetchedAt)
                    .ok());
    // The newer list decides order and membership, so 3 comes before 1 and 2 is gone. Its record 1
    // has no instructor, and Ana is carried over from the file.
    ASSERT_TRUE(
        store().saveCatalog({cachedLernit(3), cachedLernit(1)}, 2, CatalogCompleteness::Complete, cacheFetchedAt.addSecs(60)).ok());
    const auto payload = store().load();
    ASSERT_TRUE(payload);
    EXPECT_EQ(cachedIds(payload->lernits), (std::vector<qint64> {3, 1}));
    EXPECT_EQ(payload->lernits.at(1).instructorName(), QStringLiteral("Ana"));
    EXPECT_EQ(payload->catalogFetchedAt, cacheFetchedAt.addSecs(60));
}

TEST_F(LernitCacheTest, DetailSaveMergesKnownIdsOnlyAndKeepsTheRestOfThePayload)
{
    ASSERT_TRUE(store().saveCatalog({cachedLernit(1), cachedLernit(2)}, 7, CatalogCompleteness::Partial, cacheFetchedAt).ok());
    // Read after the catalogue save, so the difference below counts the detail save alone.
    const int writes = store().writeCount();
    // Id 9 is not in the stored catalogue, so its detail is dropped and not appended.
    ASSERT_TRUE(store().saveDetail({cachedLernit(9, QStringLiteral("Nobody"))}).ok());
    EXPECT_EQ(store().writeCount(), writes + 1); // rewritten, unchanged
    EXPECT_EQ(cachedIds(store().load()->lernits), (std::vector<qint64> {1, 2}));

    // Of two details for one id the later counts.
    ASSERT_TRUE(store().saveDetail({cachedLernit(2, QStringLiteral("First")), cachedLernit(2, QStringLiteral("Second"))}).ok());
    const auto payload = store().load();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->lernits.at(1).instructorName(), QStringLiteral("Second"));
    EXPECT_EQ(payload->lernits.at(0).instructorName(), std::nullopt);
    EXPECT_EQ(payload->catalogFetchedAt, cacheFetchedAt);
    EXPECT_FALSE(payload->isComplete);
    EXPECT_EQ(payload->total, 7);
}

TEST_F(LernitCacheTest, Freshness)
{
    CatalogCachePayload payload;
    payload.catalogFetchedAt = cacheFetchedAt;
    payload.isComplete = true;
    // The default interval is six hours: 5 h 59 min is inside it, and exactly 6 h is already
    // outside.
    EXPECT_TRUE(cache.isFresh(payload, cacheFetchedAt.addSecs(5 * 3600 + 59 * 60)));
    EXPECT_FALSE(cache.isFresh(payload, cacheFetchedAt.addSecs(6 * 3600)));
    EXPECT_TRUE(cache.isFresh(payload, cacheFetchedAt.addSecs(-3600))); // fetched "in the future"
    // Completeness counts before age, so a partial catalogue is stale even after one minute.
    payload.isComplete = false;
    EXPECT_FALSE(cache.isFresh(payload, cacheFetchedAt.addSecs(60)));
}

TEST_F(LernitCacheTest, RemoveDeletesTheFileAndAMissingOneIsNoError)
{
    EXPECT_TRUE(store().remove().ok());
    ASSERT_TRUE(store().saveCatalog({cachedLernit(1)}, 1, CatalogCompleteness::Complete, cacheFetchedAt).ok());
    EXPECT_TRUE(store().remove().ok());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(LernitCacheTest, AWriteThatCannotHappenIsReportedAndLeavesNoFile)
{
    // The cache folder's place is taken by a file.
    const QString blocked = QDir(folder.path()).filePath(QStringLiteral("blocked"));
    QFile blocker(blocked);
    // A plain file where a folder is needed makes the save fail without relying on permissions,
    // which an administrator account may bypass.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LernitCacheDiskStore elsewhere(QDir(blocked).filePath(QStringLiteral("varnel-lernits.json")));
    const auto saved = elsewhere.saveCatalog({cachedLernit(1)}, 1, CatalogCompleteness::Complete, cacheFetchedAt);
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(elsewhere.load(), std::nullopt);
}

TEST_F(LernitCacheTest, TheCoordinatorRunsWorkInTheOrderItWasAskedFor)
{
    // Started together, not awaited in between: the load must see the save queued before it.
    auto save = cache.coordinator()->saveCatalog({cachedLernit(4)}, 1, CatalogCompleteness::Complete, cacheFetchedAt);
    // Depends on the catalogue save queued before it; run first, it would find no file and the
    // detail would be lost.
    auto detail = cache.coordinator()->saveDetail({cachedLernit(4, QStringLiteral("Ana"))});
    auto load = cache.coordinator()->load();
    EXPECT_TRUE(test::await(std::move(save)).ok());
    EXPECT_TRUE(test::await(std::move(detail)).ok());
    const auto payload = test::await(std::move(load));
    ASSERT_TRUE(payload);
    // Ana is there only if the order was save, detail, load. A load before the detail would show
    // no instructor, and one before the save no payload.
    EXPECT_EQ(payload->lernits.at(0).instructorName(), QStringLiteral("Ana"));
}
