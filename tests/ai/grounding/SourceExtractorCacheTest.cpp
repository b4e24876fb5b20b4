// The extraction cache file: where it lives, its exact form, and what a damaged, newer, foreign or
// provisional file does to an extractor.

#include "ExtractionTestSupport.h"
#include "ai/foundation/AIFileStore.h"
#include "support/Await.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using ai::grounding::ExtractionMethod;
using ai::grounding::ExtractionQuality;
using ai::grounding::PageExtract;
using ai::grounding::SourceExtractor;
using extraction_test::extractorFor;
using extraction_test::linesDeck;
using extraction_test::OpenDeck;

// Plants, reads back and rewrites the JSON file in which an extractor keeps its pages between
// runs. A case builds an extractor over a small deck and a private cache folder, then compares
// three things: the pages it returns, the bytes on disk and the names left in the folder. The deck
// and the planted files carry different texts, so the text of a page tells where it came from. A
// planted file has to be written before its extractor is made, and pool writes have to finish
// before the file is read.
constexpr char kFingerprint[] = "0123456789abcdef0123456789abcdef";

class SourceExtractorCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Page 2, for example, reads "Phloem carries sugar on page 2", which tells the pages apart
        // and differs from the texts planted in cache files.
        m_deck = extraction_test::writeDeck(m_decks, u"deck.pdf"_qs,
            linesDeck(3, [](int page) { return QStringList {u"Phloem carries sugar on page %1"_qs.arg(page)}; }));
    }

    QString cachePath(const QString &fingerprint = QString::fromLatin1(kFingerprint)) const
    {
        // Built by hand rather than taken from the extractor, so the tests pin the location as
        // well as the contents.
        return QDir(m_caches.path()).filePath(u"extracts/"_qs + fingerprint + u".json"_qs);
    }
    void writeCache(const QByteArray &bytes, const QString &fingerprint = QString::fromLatin1(kFingerprint)) const
    {
        // Opening a QFile for writing does not create missing folders, and the extracts folder
        // does not exist in a fresh cache folder.
        QDir().mkpath(QFileInfo(cachePath(fingerprint)).path());
        QFile file(cachePath(fingerprint));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray readCache(const QString &fingerprint = QString::fromLatin1(kFingerprint)) const
    {
        QFile file(cachePath(fingerprint));
        // An unreadable file gives empty bytes, so a comparison on the contents fails with a
        // message instead of stopping the run.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList movedAside() const
    {
        // A file moved aside stays in the same folder with ".corrupt-" in its name; a folder that
        // does not exist lists as empty.
        return QDir(QFileInfo(cachePath()).path()).entryList({u"*.corrupt-*.json"_qs}, QDir::Files);
    }

    // The test framework builds a new fixture for each case, so no cache file passes from one case
    // to the next. Members are destroyed in reverse order: the open deck goes before the folder
    // that holds its PDF.
    QTemporaryDir m_caches;
    QTemporaryDir m_decks;
    OpenDeck m_deck;
};

TEST_F(SourceExtractorCacheTest, TheFileHasSortedCompactMembersAndComesBackOnTheNextOpen)
{
    auto extractor = extractorFor(m_deck, QString::fromLatin1(kFingerprint), m_caches);
    EXPECT_EQ(extractor->cacheURL(), cachePath());
    ASSERT_EQ(test::await(extractor->extractPages(1, 3)).size(), 3);

    // Pins the bytes, not just the parsed value: keys sorted, no spaces, page numbers as string
    // keys. The page has no printed label, and its entry holds no member for one.
    const QByteArray expectedStart = R"({"pages":{"1":{"hasImages":false,"method":"textLayer","pageIndex":1,)"
                                     R"("quality":"good","text":"Phloem carries sugar on page 1"},"2":{)";
    EXPECT_TRUE(readCache().startsWith(expectedStart)) << readCache().constData();
    EXPECT_TRUE(readCache().endsWith(R"(},"schemaVersion":1})")) << readCache().constData();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // Group and others get no access at all, since the file holds the text of the user's document.
    EXPECT_EQ(QFileInfo(cachePath()).permissions() & others, QFile::Permissions());
    EXPECT_TRUE(QFileInfo(cachePath()).permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(QFileInfo::exists(QDir(m_caches.path()).filePath(u"CACHEDIR.TAG"_qs)));

    // Another deck under the same fingerprint: the pages come from the file, not from the PDF.
    const OpenDeck other = extraction_test::writeDeck(
        m_decks, u"other.pdf"_qs, linesDeck(3, [](int) { return QStringList {u"Something else entirely here"_qs}; }));
    // Page 2 of this deck says "Something else entirely here", so getting the Phloem line back
    // proves that the page was not read again.
    auto reopened = extractorFor(other, QString::fromLatin1(kFingerprint), m_caches);
    EXPECT_EQ(reopened->extract(2)->text, u"Phloem carries sugar on page 2"_qs);
}

TEST_F(SourceExtractorCacheTest, TheDefaultFolderIsTheAICachesRoot)
{
    // Created without a cache folder argument, unlike the extractors of the other cases, so the
    // path must fall back to the shared root.
    auto extractor = SourceExtractor::create(m_deck.document, QString::fromLatin1(kFingerprint), m_deck.structure);
    EXPECT_EQ(extractor->cacheURL(),
        QDir(ai::AIFileStore::cachesRoot())
            .filePath(u"extracts/"_qs + QString::fromLatin1(kFingerprint) + u".json"_qs));
}

// With movedAside false the file must still be at its own path after the extractor has looked at
// it.
struct DamagedCase
{
    const char *name;
    QByteArray file;
    bool movedAside;
};

TEST_F(SourceExtractorCacheTest, AFileThatDoesNotDecodeIsMovedAsideAndNotRead)
{
    // A valid entry whose text, "cached", is not in the deck. If a rejected file were used after
    // all, page 1 would show it.
    const QByteArray page = R"({"hasImages":false,"method":"ocr","pageIndex":1,"quality":"good","text":"cached"})";
    // The first six files break the form: cut off, a wrong key, a member left out, a wrong letter
    // case, an array for an object, no version. The last is well formed but has version 2, so it
    // is ignored and left in place rather than treated as damage.
    const QList<DamagedCase> cases {
        {"broken JSON", R"({"pages":{"1":)", true},
        {"a page key that is no number", R"({"schemaVersion":1,"pages":{"one":)" + page + "}}", true},
        {"a missing member",
            R"({"schemaVersion":1,"pages":{"1":{"hasImages":false,"method":"ocr","pageIndex":1,"text":"x"}}})", true},
        {"a method in another case",
            QByteArray(R"({"schemaVersion":1,"pages":{"1":)" + page + "}}").replace("\"ocr\"", "\"OCR\""), true},
        {"pages not an object", R"({"schemaVersion":1,"pages":[]})", true},
        {"no schema version", R"({"pages":{}})", true},
        {"a newer schema", R"({"schemaVersion":2,"pages":{"1":)" + page + "}}", false},
    };
    for (const DamagedCase &c : cases) {
        // Clears the files moved aside by the previous case; otherwise the second case would count
        // two of them.
        QDir(QFileInfo(cachePath()).path()).removeRecursively();
        writeCache(c.file);
        auto extractor = extractorFor(m_deck, QString::fromLatin1(kFingerprint), m_caches);
        EXPECT_EQ(extractor->extract(1)->text, u"Phloem carries sugar on page 1"_qs) << c.name;
        EXPECT_EQ(movedAside().size(), c.movedAside ? 1 : 0) << c.name;
        // Checks for a move and not a copy. It also shows that reading a single page writes no
        // file, or the path would exist again.
        EXPECT_EQ(QFileInfo::exists(cachePath()), !c.movedAside) << c.name;
        // The next write replaces whatever was there with this extractor's pages.
        extractor->saveCache();
        EXPECT_TRUE(readCache().endsWith(R"(,"schemaVersion":1})")) << c.name;
    }
}

TEST_F(SourceExtractorCacheTest, AnEntryFiledUnderAnotherPageIsDropped)
{
    // Key "2" holds an entry for page 1, so the two disagree and the entry is dropped. Key "01"
    // parses to 1 and agrees with its pageIndex, so it is accepted despite the leading zero.
    writeCache(
        R"({"schemaVersion":1,"unknown":true,"pages":{)"
        R"("2":{"hasImages":false,"method":"ocr","pageIndex":1,"quality":"good","text":"not page two"},)"
        R"("01":{"hasImages":true,"method":"ocr","pageIndex":1,"quality":"good","text":"page one","extra":0}}})");
    auto extractor = extractorFor(m_deck, QString::fromLatin1(kFingerprint), m_caches);
    // One bad entry costs that entry and not the file: nothing is moved aside and the good entry
    // is still used.
    EXPECT_EQ(movedAside(), QStringList());
    // The deck's page 1 has no picture, so hasImages true can only have come from the file, like
    // the text and the method.
    const PageExtract one {1, std::nullopt, u"page one"_qs, ExtractionQuality::Good, ExtractionMethod::Ocr, true};
    EXPECT_EQ(extractor->extract(1), one);
    EXPECT_EQ(extractor->extract(2)->text, u"Phloem carries sugar on page 2"_qs);
    // Unknown members are dropped on the next write.
    extractor->saveCache();
    EXPECT_FALSE(readCache().contains("unknown"));
    EXPECT_FALSE(readCache().contains("extra"));
    // The key is written back in its plain form, "1" and not "01".
    EXPECT_TRUE(readCache().contains(R"("1":{"hasImages":true)"));
}

TEST_F(SourceExtractorCacheTest, ARangesLateWriteNeverPutsBackAnOlderCache)
{
    auto extractor = extractorFor(m_deck, QString::fromLatin1(kFingerprint), m_caches);
    for (int page = 1; page <= 3; ++page)
        ASSERT_TRUE(extractor->extract(page));
    // Every pool thread waits, so the range's write (its only work on the pool here: a 3-page deck
    // has no repeated lines to find and its pages are kept) stays queued behind them.
    QThreadPool *pool = QThreadPool::globalInstance();
    // Both semaphores are captured by reference in the pool jobs, so they must outlive them; the
    // release and the wait for the pool below see to that.
    QSemaphore started;
    QSemaphore release;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
        });
    }
    // Returns once each blocker is really running. Without this wait a thread could still be free
    // to take the range's write early, and the order under test would not occur.
    started.acquire(threads);
    QCoro::Task<QList<PageExtract>> run = extractor->extractPages(1, 3);
    // Written at once, after the range made its own (older) snapshot.
    extractor->storeRecognizedText(u"recognised after the range's snapshot"_qs, 2);
    // Has to come before the await, because the queued write needs a free pool thread.
    release.release(threads);
    EXPECT_EQ(test::await(std::move(run)).size(), 3);
    // The older write may still be running until here; reading the file sooner could miss the
    // overwrite this case looks for.
    pool->waitForDone();
    EXPECT_TRUE(readCache().contains("recognised after the range's snapshot")) << readCache().constData();
}

TEST_F(SourceExtractorCacheTest, ProvisionalAndUnsafeFingerprintsKeepTheirPagesInMemory)
{
    // Planted under the very name that the first fingerprint would give, so page 1 would read "old
    // version" if the file were used.
    const QByteArray planted
        = R"({"schemaVersion":1,"pages":{"1":{"hasImages":false,"method":"ocr","pageIndex":1,"quality":"good","text":"old version"}}})";
    writeCache(planted, u"unfingerprinted-7"_qs);
    for (const QString &fingerprint : {u"unfingerprinted-7"_qs, u"../outside"_qs, u"a/b"_qs, QString(), u"x y"_qs}) {
        auto extractor = extractorFor(m_deck, fingerprint, m_caches);
        EXPECT_EQ(extractor->cacheURL(), QString()) << fingerprint.toStdString();
        EXPECT_EQ(extractor->extract(1)->text, u"Phloem carries sugar on page 1"_qs) << fingerprint.toStdString();
        // Storing text and running a range both write the cache for an ordinary fingerprint, so
        // this loop gives a stray write its chance. Page 2 must still be remembered as recognised.
        extractor->storeRecognizedText(u"recognised on the device, kept in memory"_qs, 2);
        EXPECT_EQ(test::await(extractor->extractPages(1, 3)).size(), 3);
        EXPECT_EQ(extractor->extract(2)->method, ExtractionMethod::Ocr) << fingerprint.toStdString();
    }
    // Same bytes as planted: the file was neither rewritten nor moved aside.
    EXPECT_EQ(readCache(u"unfingerprinted-7"_qs), planted);
    EXPECT_EQ(QDir(QFileInfo(cachePath()).path()).entryList(QDir::Files), QStringList {u"unfingerprinted-7.json"_qs});
    // This is where "../outside" would land if it were joined to the extracts folder unchecked.
    EXPECT_FALSE(QFileInfo::exists(QDir(m_caches.path()).filePath(u"outside.json"_qs)));
}

} // namespace
