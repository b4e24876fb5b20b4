// Rules shared by the three learning files: load outcomes, moving damaged files aside, the
// blocked state, failed saves, error texts and the JSON forms of identifiers.

#include "LearningTestSupport.h"
#include "StoreTraits.h"
#include "learning/LearningFolder.h"
#include "learning/LearningJson.h"
#include "learning/LearningPersistenceError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace learning;
using namespace learning::test;

TEST(LearningPersistenceError, TextsAreExact)
{
    using E = LearningPersistenceError;
    // Each row pairs an error with its complete sentence. unsupportedSchemaVersion takes the
    // version found first and the highest supported one second: (3, 2) reads "schema 3" and "up to
    // schema 2". The rows with -12000 and 10420 also pin down that numbers are written without
    // digit grouping.
    const struct
    {
        E error;
        QString text;
    } cases[] = {
        {E::corruptManifestQuarantined(QStringLiteral("learning.corrupt-1700000000000.json")),
            QStringLiteral("The damaged learning manifest was preserved as learning.corrupt-1700000000000.json.")},
        {E::corruptManifestCouldNotBeQuarantined(QStringLiteral("bad; quarantine failed: denied")),
            QStringLiteral("The damaged learning manifest could not be preserved: bad; quarantine failed: denied")},
        {E::unsupportedSchemaVersion(3, 2),
            QStringLiteral("Study data uses schema 3, but this app supports up to schema 2.")},
        {E::unsupportedSchemaVersion(-12000, 1),
            QStringLiteral("Study data uses schema -12000, but this app supports up to schema 1.")},
        {E::manifestReadFailed(QStringLiteral("m")), QStringLiteral("The learning manifest could not be read: m")},
        {E::drawingReadFailed(10420, QStringLiteral("m")),
            QStringLiteral("The drawing for Lernit 10420 could not be read: m")},
        {E::migrationFailed(QStringLiteral("m")), QStringLiteral("Study data could not be upgraded safely: m")},
        {E::writeFailed(QStringLiteral("m")), QStringLiteral("Study data could not be saved: m")},
        {E::rollbackFailed(QStringLiteral("m")),
            QStringLiteral("Study data could not be restored after a failed save: m")},
        {E::writesBlocked(), QStringLiteral("Study data is read-only until its persistence error is resolved.")},
    };
    // Compared as lists of code points; the expected text is added so that a failure stays
    // readable.
    for (const auto &c : cases)
        EXPECT_EQ(c.error.message().toUcs4(), c.text.toUcs4()) << c.text.toStdString();

    // Equality covers the kind as well as the detail, and both version numbers. The store tests
    // below depend on this when they compare a whole persistenceError() with an expected one.
    EXPECT_EQ(E::writeFailed(QStringLiteral("a")), E::writeFailed(QStringLiteral("a")));
    EXPECT_NE(E::writeFailed(QStringLiteral("a")), E::rollbackFailed(QStringLiteral("a")));
    EXPECT_NE(E::unsupportedSchemaVersion(3, 2), E::unsupportedSchemaVersion(3, 1));
}

TEST(LearningJson, IdentifiersAreWrittenUpperCaseAndReadInEitherCase)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"));
    EXPECT_EQ(json::uuidText(uuid), QStringLiteral("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
    EXPECT_EQ(json::parseUuid(u"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"), uuid);
    EXPECT_EQ(json::parseUuid(u"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"), uuid);
    // Only the plain hyphenated form is accepted. The rejected ones are, in order, in braces
    // (which QUuid itself would take), without hyphens, one digit short, with a letter that is not
    // hexadecimal, and empty.
    for (const char16_t *bad : {u"{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}", u"6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b",
             u"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4", u"6g1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b", u""})
        EXPECT_FALSE(json::parseUuid(bad).has_value()) << QString::fromUtf16(bad).toStdString();
}

TEST(LearningFolder, LivesUnderTheGivenOrTheApplicationDataFolder)
{
    // A given base gets the subfolder appended. Without one the folder depends on the machine, so
    // only its ending can be checked.
    EXPECT_EQ(learningRootDirectory(QStringLiteral("/base")), QStringLiteral("/base/VarnelLearning"));
    EXPECT_TRUE(learningRootDirectory(std::nullopt).endsWith(QStringLiteral("/VarnelLearning")));
}

// Runs the same rules against each store kind; Traits supplies the file name, the list key, the
// written version and the operations. All stores made in one test share one folder and one manual
// clock, so a second make() stands for the next launch of the app.
template <class Traits> class LearningFileRules : public ::testing::Test
{
protected:
    QString root() const { return QDir(m_base.path()).filePath(QStringLiteral("VarnelLearning")); }
    QString manifest() const { return QDir(root()).filePath(Traits::fileName()); }
    // The name a damaged file is expected to get: stem, clock time in milliseconds, optional
    // suffix. With the stem "learning", the time 1700000000000 and the suffix "-1" it is
    // learning.corrupt-1700000000000-1.json. It reads the clock when called, so call it before the
    // clock moves on from the load being checked.
    QString quarantineName(const QString &suffix = {}) const
    {
        return Traits::stem() + QStringLiteral(".corrupt-") + QString::number(m_clock.now().toMSecsSinceEpoch())
            + suffix + QStringLiteral(".json");
    }
    // The tests look at errors and counts right after this call, so Traits::make has to return a
    // store that has finished loading.
    std::unique_ptr<typename Traits::Store> make() const { return Traits::make(m_base.path(), m_clock); }
    // Builds a file by hand in the layout the stores write: the list first, then schemaVersion.
    // The list text goes in unchecked, so a test can pass one of the wrong type or with broken
    // records.
    QByteArray envelope(qint64 version, const QByteArray &list = "[]") const
    {
        return QByteArray("{\"" + Traits::listKey().toUtf8() + "\":" + list
            + ",\"schemaVersion\":" + QByteArray::number(version) + "}");
    }

    QTemporaryDir m_base;
    ManualClock m_clock;
};

using StoreKinds = ::testing::Types<BookmarkStoreTraits, PositionStoreTraits, LearningStoreTraits>;
// Each test below runs once per store kind. The fixture is a template, so its members are reached
// through this->.
TYPED_TEST_SUITE(LearningFileRules, StoreKinds);

TYPED_TEST(LearningFileRules, MissingFileGivesAnEmptyWritableStoreAndCreatesNothing)
{
    auto store = this->make();
    EXPECT_EQ(TypeParam::count(*store), 0);
    EXPECT_FALSE(store->persistenceError().has_value());
    EXPECT_FALSE(store->writesAreBlocked());
    // Loading alone must not create even the folder; the first change does that.
    EXPECT_FALSE(QFileInfo::exists(this->root()));

    ASSERT_TRUE(TypeParam::change(*store, 1).ok());
    EXPECT_TRUE(QFileInfo(this->manifest()).isFile());
    // The learner's own data: only the owner may read it.
    EXPECT_EQ(QFileInfo(this->manifest()).permissions() & 0x0077, 0);
    // In Qt's permission flags 0x0077 covers read, write and execute for the group and for others.
    // The folder is held to the same rule as the file.
    EXPECT_EQ(QFileInfo(this->root()).permissions() & 0x0077, 0);
    const QByteArray written = readFile(this->manifest());
    // Pins the exact layout: compact JSON, the list key first, the version last and no newline
    // after the closing brace.
    EXPECT_TRUE(written.startsWith(QByteArray("{\"" + TypeParam::listKey().toUtf8() + "\":[{")));
    EXPECT_TRUE(
        written.endsWith(QByteArray("],\"schemaVersion\":" + QByteArray::number(TypeParam::writtenVersion()) + "}")));
    EXPECT_EQ(TypeParam::count(*this->make()), 1);
}

TYPED_TEST(LearningFileRules, DamagedFilesAreMovedAsideAndTheStoreContinuesEmpty)
{
    // The cases go from bytes that are not JSON to valid JSON of the wrong shape. All of them must
    // end the same way, so one unreadable record is enough to move the whole file aside.
    const QByteArray damaged[] = {
        "not json at all",
        this->envelope(TypeParam::writtenVersion(), "[{\"clientID\":\"6F1C2A3B-4D5E-4F60-8A7B").left(40), // truncated
        "[1,2,3]",
        "{\"" + TypeParam::listKey().toUtf8() + "\":[]}", // no schemaVersion
        "{\"schemaVersion\":\"1\",\"" + TypeParam::listKey().toUtf8() + "\":[]}", // version of the wrong type
        this->envelope(TypeParam::writtenVersion(), "{}"), // list of the wrong type
        this->envelope(TypeParam::writtenVersion(), "[{\"lernitID\":5}]"), // record without required keys
        "{\"schemaVersion\":1}", // no list
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        // A new millisecond gives each case an unused quarantine name. Otherwise the second case
        // would find the first one's name taken and get the suffix "-1".
        this->m_clock.advanceMs(1);
        writeFile(this->manifest(), bytes);
        auto store = this->make();
        const QString name = this->quarantineName();
        EXPECT_EQ(store->persistenceError(), LearningPersistenceError::corruptManifestQuarantined(name));
        EXPECT_EQ(store->persistenceErrorText(),
            QStringLiteral("The damaged learning manifest was preserved as ") + name + QStringLiteral("."));
        EXPECT_FALSE(store->writesAreBlocked());
        EXPECT_EQ(TypeParam::count(*store), 0);
        EXPECT_FALSE(QFileInfo::exists(this->manifest()));
        // The moved file keeps its bytes exactly, so nothing the learner had is lost by starting
        // empty.
        EXPECT_EQ(readFile(QDir(this->root()).filePath(name)), bytes);

        // The next change writes a fresh file holding only that change; the error stays.
        ASSERT_TRUE(TypeParam::change(*store, 7).ok());
        EXPECT_EQ(store->persistenceError(), LearningPersistenceError::corruptManifestQuarantined(name));
        auto reloaded = this->make();
        // A store made afterwards reads the fresh file and reports no error, so the quarantine
        // notice lasts only as long as the store that did the moving.
        EXPECT_EQ(TypeParam::count(*reloaded), 1);
        EXPECT_FALSE(reloaded->persistenceError().has_value());
        QFile::remove(this->manifest());
    }
}

TYPED_TEST(LearningFileRules, ATakenQuarantineNameGetsANumericSuffixAndNothingIsOverwritten)
{
    // The clock stands still here, so every round wants the same name: round 0 gets it plain,
    // round 1 gets "-1" and round 2 gets "-2".
    for (int round = 0; round < 3; ++round) {
        writeFile(this->manifest(), "damaged " + QByteArray::number(round));
        auto store = this->make();
        const QString suffix = round == 0 ? QString() : QStringLiteral("-%1").arg(round);
        EXPECT_EQ(store->persistenceError(),
            LearningPersistenceError::corruptManifestQuarantined(this->quarantineName(suffix)));
    }
    // The contents show which round each file came from, and that no later move replaced an
    // earlier one.
    EXPECT_EQ(readFile(QDir(this->root()).filePath(this->quarantineName())), QByteArray("damaged 0"));
    EXPECT_EQ(
        readFile(QDir(this->root()).filePath(this->quarantineName(QStringLiteral("-1")))), QByteArray("damaged 1"));
    EXPECT_EQ(
        readFile(QDir(this->root()).filePath(this->quarantineName(QStringLiteral("-2")))), QByteArray("damaged 2"));
}

TYPED_TEST(LearningFileRules, AnUnacceptedVersionBlocksEveryChangeAndLeavesTheFileUntouched)
{
    // One above the written version stands for a file from a newer app; zero and negative numbers
    // are refused in the same way and not treated as damage.
    for (qint64 version : {TypeParam::writtenVersion() + 1, qint64(0), qint64(-3), qint64(40)}) {
        SCOPED_TRACE(version);
        // The record has none of the expected keys. The outcome must still be the unsupported
        // version and not a damaged file, so the version has to be judged before the records are
        // read.
        const QByteArray bytes = this->envelope(version, "[{\"future\":true}]");
        writeFile(this->manifest(), bytes);
        auto store = this->make();
        const LearningPersistenceError expected
            = LearningPersistenceError::unsupportedSchemaVersion(version, TypeParam::writtenVersion());
        EXPECT_EQ(store->persistenceError(), expected);
        EXPECT_TRUE(store->writesAreBlocked());
        const auto refused = TypeParam::change(*store, 1);
        ASSERT_FALSE(refused.ok());
        // The refused change returns the error that caused the block, not the general
        // writesBlocked one.
        EXPECT_EQ(refused.error(), expected);
        EXPECT_EQ(TypeParam::count(*store), 0);
        EXPECT_EQ(readFile(this->manifest()), bytes);
        // The file is alone in its folder: no copy was moved aside and no temporary file was left
        // by the refused change.
        EXPECT_EQ(filesIn(this->root()), QStringList {TypeParam::fileName()});

        // Only the reset ends the blocked state.
        ASSERT_TRUE(TypeParam::reset(*store).ok());
        EXPECT_FALSE(store->writesAreBlocked());
        EXPECT_FALSE(store->persistenceError().has_value());
        // The reset takes the unaccepted file out of the way, and only then can a change write a
        // new one.
        EXPECT_FALSE(QFileInfo::exists(this->manifest()));
        EXPECT_TRUE(TypeParam::change(*store, 1).ok());
        QFile::remove(this->manifest());
    }
}

TYPED_TEST(LearningFileRules, AFolderInPlaceOfTheFileIsMovedAsideAndWritesGoOn)
{
    // Creates a folder under the file's own name. The file put inside makes it non-empty, so it
    // can't be replaced or removed as an empty folder could.
    ASSERT_TRUE(QDir().mkpath(this->manifest()));
    writeFile(QDir(this->manifest()).filePath(QStringLiteral("inside")), "kept");
    auto store = this->make();
    const QString name = this->quarantineName();
    EXPECT_EQ(store->persistenceError(), LearningPersistenceError::corruptManifestQuarantined(name));
    EXPECT_FALSE(store->writesAreBlocked());
    EXPECT_EQ(TypeParam::count(*store), 0);
    // The folder and what it holds are kept under the damaged file's name.
    const QString movedAside = QDir(this->root()).filePath(name);
    EXPECT_TRUE(QFileInfo(movedAside).isDir());
    EXPECT_EQ(readFile(QDir(movedAside).filePath(QStringLiteral("inside"))), QByteArray("kept"));

    // The next change writes a new file, which the next launch reads without complaint.
    ASSERT_TRUE(TypeParam::change(*store, 1).ok());
    EXPECT_TRUE(QFileInfo(this->manifest()).isFile());
    auto reloaded = this->make();
    EXPECT_FALSE(reloaded->persistenceError().has_value());
    EXPECT_EQ(TypeParam::count(*reloaded), 1);
}

TYPED_TEST(LearningFileRules, AFailedMoveAsideBlocks)
{
    // Every name the move may take is already in use.
    writeFile(QDir(this->root()).filePath(this->quarantineName()), "earlier");
    // Together with the plain name above, the suffixes "-1" to "-999" use up all 1000 names the
    // store tries at this clock time. If the store ever tried more, this loop would have to grow
    // with it, or the move would succeed.
    for (int n = 1; n < 1000; ++n)
        writeFile(QDir(this->root()).filePath(this->quarantineName(QStringLiteral("-%1").arg(n))), "earlier");
    writeFile(this->manifest(), "damaged");
    auto store = this->make();
    ASSERT_TRUE(store->persistenceError().has_value());
    EXPECT_EQ(store->persistenceError()->kind(), LearningPersistenceError::Kind::CorruptManifestCouldNotBeQuarantined);
    // The detail joins two reasons: what was wrong with the file, and after the separator why the
    // move failed.
    EXPECT_TRUE(store->persistenceError()->detail().contains(QStringLiteral("; quarantine failed: ")));
    EXPECT_TRUE(store->writesAreBlocked());
    // The damaged file stays where it is as the only copy. The block keeps the next save from
    // overwriting it, which is why the change below has to fail.
    EXPECT_EQ(readFile(this->manifest()), QByteArray("damaged"));
    EXPECT_EQ(readFile(QDir(this->root()).filePath(this->quarantineName())), QByteArray("earlier"));
    EXPECT_FALSE(TypeParam::change(*store, 1).ok());
    EXPECT_EQ(readFile(this->manifest()), QByteArray("damaged"));
}

TYPED_TEST(LearningFileRules, AFailedSaveKeepsThePreviousListAndPublishesTheError)
{
    auto store = this->make();
    ASSERT_TRUE(TypeParam::change(*store, 1).ok());
    const qsizetype countBefore = TypeParam::count(*store);

    // A folder in the way makes the atomic replacement fail.
    QFile::remove(this->manifest());
    // While loading, such a folder is moved aside; during a save it is left in place and the save
    // fails.
    ASSERT_TRUE(QDir().mkpath(this->manifest()));
    int errorSignals = 0;
    QObject::connect(store.get(), &LearningFileStore::persistenceErrorChanged, [&] { ++errorSignals; });
    const auto failed = TypeParam::change(*store, 2);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), LearningPersistenceError::Kind::WriteFailed);
    EXPECT_EQ(store->persistenceError(), failed.error());
    // One failed save gives exactly one signal, with the error published and also returned to the
    // caller.
    EXPECT_EQ(errorSignals, 1);
    // The list in memory goes back to what it was before the change, so it never shows an entry
    // that was not saved. A failed write does not block the store either.
    EXPECT_EQ(TypeParam::count(*store), countBefore);
    EXPECT_FALSE(store->writesAreBlocked());

    // Writes go on; the error stays published until the reset.
    QDir(this->manifest()).removeRecursively();
    ASSERT_TRUE(TypeParam::change(*store, 3).ok());
    EXPECT_EQ(store->persistenceError(), failed.error());
    // The file was deleted above, so this save writes the whole list from memory: changes 1 and 3,
    // but not the failed 2. That makes countBefore + 1, or 2 entries.
    EXPECT_EQ(TypeParam::count(*this->make()), countBefore + 1);
}

TYPED_TEST(LearningFileRules, IdentifiersAreWrittenUpperCaseAndLowerCaseOnesAreRead)
{
    auto store = this->make();
    ASSERT_TRUE(TypeParam::change(*store, 1).ok());
    const QByteArray written = readFile(this->manifest());
    EXPECT_TRUE(written.contains("\"clientID\":\"00000000-0000-4000-8000-000000000001\""));
    // The identifier written above has no letters, so its case could not be seen. This swaps in
    // lower-case hexadecimal letters and keeps the length and the hyphens, so it still parses.
    writeFile(this->manifest(), QByteArray(written).replace("4000-8000", "4abc-8def"));
    // Makes sure the replacement found its text; without it the checks below would run on an
    // unchanged file.
    EXPECT_TRUE(readFile(this->manifest()).contains("4abc-8def"));
    auto reloaded = this->make();
    EXPECT_FALSE(reloaded->persistenceError().has_value());
    EXPECT_EQ(TypeParam::count(*reloaded), 1);
    ASSERT_TRUE(TypeParam::change(*reloaded, 2).ok());
    // Change 2 saves the whole list again, so the record loaded in lower case is written back in
    // upper case.
    EXPECT_TRUE(readFile(this->manifest()).contains("4ABC-8DEF"));
}
