// The learning records, their file in both versions, the drawing files and the learning store.

#include "learning/LearningStore.h"

#include "LearningTestSupport.h"
#include "support/Await.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace learning;
using namespace learning::test;

namespace {

// Builds one version 2 record with its keys in alphabetical order. The revision also marks the
// record: revision 3 gives a clientID ending in 13 and the note "r3", so the identifier keeps its
// length for revisions 0 to 89. Extra text goes in after updatedAt and must start with its own
// comma.
QByteArray recordJson(qint64 lernitID, qint64 revision, double updatedAt, const QByteArray &extra = {})
{
    // updatedAt passes through QByteArray::number(double), which keeps six significant digits.
    // Small values such as 50 stay exact, while 1700000010 would become 1.7e+09.
    return "{\"clientID\":\"00000000-0000-4000-8000-0000000000" + QByteArray::number(10 + revision)
        + "\",\"createdAt\":1,\"isBookmarked\":false,\"lernitID\":" + QByteArray::number(lernitID)
        + ",\"revision\":" + QByteArray::number(revision) + ",\"status\":\"notStarted\",\"typedNote\":\"r"
        + QByteArray::number(revision) + "\",\"updatedAt\":" + QByteArray::number(updatedAt) + extra + "}";
}

// Joins the records with commas, where an empty list means the first one needs no separator. The
// records keep the order given, which lets a test control which of two duplicates comes first.
QByteArray learningFile(qint64 version, const QList<QByteArray> &records)
{
    QByteArray list;
    for (const QByteArray &record : records)
        list += (list.isEmpty() ? "" : ",") + record;
    return "{\"records\":[" + list + "],\"schemaVersion\":" + QByteArray::number(version) + "}";
}

} // namespace

// Each test gets a fresh temporary folder and clock. The stores a test makes share both but not
// their memory, so a second make() acts like a restart: whatever it knows, it has read from disk.
class LearningStoreTest : public ::testing::Test
{
protected:
    // The store is given the base folder and adds this subfolder itself. It does not exist until
    // something is saved, so tests can use its absence as proof that nothing was written.
    QString root() const { return QDir(m_base.path()).filePath(QStringLiteral("VarnelLearning")); }
    QString manifest() const { return QDir(root()).filePath(QStringLiteral("learning.json")); }
    // The older layout, with one fixed name per Lernit. Drawings saved by saveNote get a new name
    // each time, so those have to be looked up with namedDrawing.
    QString drawing(qint64 lernitID) const
    {
        return QDir(root()).filePath(QStringLiteral("drawings/%1.drawing").arg(lernitID));
    }
    // The drawing file the list names for the Lernit (empty when it names none).
    QString namedDrawing(qint64 lernitID) const
    {
        // Asks the list on disk, not the store, so the answer is what a restart would find. A
        // record without a drawingFile key yields an empty name and is passed over.
        const QJsonArray records = recordsInFile();
        for (const QJsonValue &r : records) {
            const QString name = r[QStringLiteral("drawingFile")].toString();
            if (r[QStringLiteral("lernitID")].toInteger() == lernitID && !name.isEmpty())
                return QDir(root()).filePath(QStringLiteral("drawings/") + name);
        }
        return {};
    }
    // Hidden files are included so that leftovers starting with a dot show up as well. A missing
    // drawings folder gives an empty list.
    QStringList drawingFiles() const
    {
        return QDir(QDir(root()).filePath(QStringLiteral("drawings"))).entryList(QDir::Files | QDir::Hidden);
    }
    // The constructor returns before the file is read, so this waits for loading to finish.
    // Without the wait a test could look at records and errors that have not arrived yet.
    std::unique_ptr<LearningStore> make()
    {
        auto store = std::make_unique<LearningStore>(m_base.path(), m_clock.clock(), sequentialIdentifiers());
        ::test::await(store->whenLoaded());
        return store;
    }
    // Parses the raw file without the store's own reader, so that a mistake shared by its reading
    // and writing cannot hide. Bytes that are not JSON give an empty array.
    QJsonArray recordsInFile() const
    {
        return QJsonDocument::fromJson(readFile(manifest())).object().value(QStringLiteral("records")).toArray();
    }

    // Deletes the folder when the fixture goes. The stores are locals of the test bodies, so they
    // are destroyed before that.
    QTemporaryDir m_base;
    // Stands still until a test advances it, so stamps can be compared exactly. It starts at
    // 1700000000, the base of the stamps expected below.
    ManualClock m_clock;
};

TEST_F(LearningStoreTest, MarkingANewLernitOpenedCreatesItsRecord)
{
    auto store = make();
    int changes = 0;
    // Connected after make() has returned, so the publication that ends loading is not counted.
    QObject::connect(store.get(), &LearningStore::recordsChanged, [&] { ++changes; });
    ASSERT_TRUE(::test::await(store->markOpened(1042)).ok());
    const LernitLearningRecord r = *store->record(1042);
    EXPECT_EQ(r.createdAt, m_clock.now());
    EXPECT_EQ(r.updatedAt, m_clock.now());
    EXPECT_EQ(r.lastOpenedAt, m_clock.now());
    EXPECT_EQ(r.revision, 1);
    EXPECT_EQ(r.clientID, identifier(1));
    EXPECT_EQ(r.status, LernitLearningStatus::NotStarted);
    EXPECT_EQ(changes, 1);
    // A second store reads the file back, which shows that every field of the record survives the
    // trip through JSON.
    EXPECT_EQ(make()->records(), store->records());
    // Opening again at the very same instant is no change.
    EXPECT_TRUE(::test::await(store->markOpened(1042)).ok());
    EXPECT_EQ(store->record(1042)->revision, 1);
}

// Each call asks for the value a missing record already stands for: no bookmark, not started, no
// note. The store must compare before it creates, or browsing would fill the list with empty
// records.
TEST_F(LearningStoreTest, ChangesThatChangeNothingCreateNothing)
{
    auto store = make();
    ASSERT_TRUE(::test::await(store->setBookmarked(1, false)).ok());
    ASSERT_TRUE(::test::await(store->setStatus(2, LernitLearningStatus::NotStarted)).ok());
    ASSERT_TRUE(::test::await(store->saveNote(3, QString(), std::nullopt)).ok());
    // An empty byte array means no drawing, just as nullopt does, so neither call has anything to
    // store.
    ASSERT_TRUE(::test::await(store->saveNote(4, QString(), QByteArray())).ok());
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root()));
}

TEST_F(LearningStoreTest, EachMutationStampsItsOwnFieldsOnce)
{
    auto store = make();
    ASSERT_TRUE(::test::await(store->setBookmarked(5, true)).ok());
    // Ten seconds between the changes give each stamp its own value: bookmark at 1700000000,
    // status at 1700000010, note and drawing at 1700000020. A stamp set by the wrong change would
    // show.
    m_clock.advance(10);
    ASSERT_TRUE(::test::await(store->setStatus(5, LernitLearningStatus::InProgress)).ok());
    m_clock.advance(10);
    ASSERT_TRUE(::test::await(store->saveNote(5, QStringLiteral("note"), QByteArray("ink"))).ok());
    const LernitLearningRecord r = *store->record(5);
    EXPECT_EQ(r.revision, 3); // the note save counts once for text and drawing
    EXPECT_EQ(r.bookmarkUpdatedAt, at(1700000000));
    EXPECT_EQ(r.statusUpdatedAt, at(1700000010));
    EXPECT_EQ(r.noteUpdatedAt, at(1700000020));
    EXPECT_EQ(r.drawingUpdatedAt, at(1700000020));
    EXPECT_EQ(r.updatedAt, at(1700000020));
    EXPECT_EQ(r.createdAt, at(1700000000));
    EXPECT_FALSE(r.lastOpenedAt.has_value());
    EXPECT_EQ(store->recordsWithStatus(LernitLearningStatus::InProgress).size(), 1);
    EXPECT_TRUE(store->recordsWithStatus(LernitLearningStatus::Completed).isEmpty());

    // A general mutation adds no stamp of its own, and cannot make the record another one.
    m_clock.advance(10);
    // Changes the note but also tries to turn the record into Lernit 6 with another client
    // identifier. The store must keep both identities, or record 5 would vanish and one that
    // nobody created would appear. The lambda leaves the revision alone, so it stays at 3.
    const auto appendToNote = [](LernitLearningRecord &record, const QDateTime &) {
        record.typedNote += QStringLiteral("!");
        record.lernitID = 6;
        record.clientID = identifier(50);
        return true;
    };
    ASSERT_TRUE(::test::await(store->mutate(5, appendToNote)).ok());
    EXPECT_EQ(store->record(5)->revision, 3);
    EXPECT_EQ(store->record(5)->typedNote, QStringLiteral("note!"));
    EXPECT_EQ(store->record(5)->clientID, identifier(1));
    EXPECT_FALSE(store->record(6).has_value());
}

TEST_F(LearningStoreTest, SnapshotsAreStoredWithoutCountingAsAChange)
{
    auto store = make();
    catalogue::Lernit::Fields fields;
    fields.id = 77;
    fields.title = QStringLiteral("<b>Linear</b> Maps &amp; Matrices");
    fields.summary = QStringLiteral("<p>Summary</p>");
    fields.description = QStringLiteral("Description");
    fields.image = QStringLiteral("covers/77.png");
    fields.imageURL = QUrl(QStringLiteral("https://varnel.example/covers/77.png"));
    fields.instructorName = QStringLiteral(" Dr. Ada ");
    fields.canonicalURL = QUrl(QStringLiteral("https://varnel.example/lernit/77"));
    fields.quizURLs = {QUrl(QStringLiteral("https://varnel.example/quiz/77"))};
    ASSERT_TRUE(::test::await(store->saveSnapshot(catalogue::Lernit(fields))).ok());
    // A record created by a snapshot starts at revision 0, whereas one created by markOpened
    // starts at 1. The revision counts what the learner did, not what was copied from the
    // catalogue.
    EXPECT_EQ(store->record(77)->revision, 0);
    EXPECT_EQ(store->record(77)->lernitSnapshot, LernitSnapshot::of(catalogue::Lernit(fields)));

    // Rebuilt without web address and address lists, with display texts derived from the fields.
    const std::optional<catalogue::Lernit> saved = make()->savedLernit(77);
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->canonicalURL().has_value());
    EXPECT_TRUE(saved->quizURLs().isEmpty());
    EXPECT_TRUE(saved->brevixURLs().isEmpty());
    EXPECT_EQ(saved->displayTitle(), QStringLiteral("Linear Maps & Matrices"));
    EXPECT_EQ(saved->instructorName(), QStringLiteral(" Dr. Ada "));
    catalogue::Lernit::Fields plain = fields;
    plain.canonicalURL.reset();
    plain.quizURLs.clear();
    EXPECT_EQ(*saved, catalogue::Lernit(plain));
    // Two ways to have no saved Lernit: 78 has no record at all, while 79 has a record from being
    // opened but no snapshot in it.
    EXPECT_FALSE(store->savedLernit(78).has_value());
    ASSERT_TRUE(::test::await(store->markOpened(79)).ok());
    EXPECT_FALSE(store->savedLernit(79).has_value());

    // The store works from memory and does not notice the replaced file. If saving the same
    // snapshot again wrote anything, the marker would be gone.
    writeFile(manifest(), "marker");
    ASSERT_TRUE(::test::await(store->saveSnapshot(catalogue::Lernit(fields))).ok());
    EXPECT_EQ(readFile(manifest()), QByteArray("marker"));

    // With the clock moved on, a wrongly set updatedAt would read 1700000060. The changed title
    // does reach the disk, since a new store can load it in place of the marker, but neither
    // revision nor updatedAt moves.
    m_clock.advance(60);
    fields.title = QStringLiteral("New title");
    ASSERT_TRUE(::test::await(store->saveSnapshot(catalogue::Lernit(fields))).ok());
    EXPECT_EQ(store->record(77)->revision, 0);
    EXPECT_EQ(store->record(77)->updatedAt, at(1700000000));
    EXPECT_EQ(make()->record(77)->lernitSnapshot->title, QStringLiteral("New title"));
}

// The snapshot walk hands every changed copy over at once: one change, one write, one publication.
TEST_F(LearningStoreTest, ManySnapshotsAreOneChangeAndOneWrite)
{
    const auto lernit = [](qint64 id, const QString &title) {
        catalogue::Lernit::Fields fields;
        fields.id = id;
        fields.title = title;
        return catalogue::Lernit(fields);
    };
    auto store = make();
    ASSERT_TRUE(::test::await(store->setBookmarked(1, true)).ok());
    // Lernit 2 gets its snapshot beforehand, so that the batch below holds one copy that brings
    // nothing new.
    ASSERT_TRUE(::test::await(store->saveSnapshot(lernit(2, QStringLiteral("Two")))).ok());
    const LernitLearningRecord first = *store->record(1);
    int changes = 0;
    QObject::connect(store.get(), &LearningStore::recordsChanged, [&] { ++changes; });
    m_clock.advance(60);

    // 2 is unchanged; 1 changes twice (the later copy wins); 3 is created.
    const auto stored
        = ::test::await(store->saveSnapshots({lernit(2, QStringLiteral("Two")), lernit(1, QStringLiteral("One")),
            lernit(3, QStringLiteral("Three")), lernit(1, QStringLiteral("One, later"))}));
    ASSERT_TRUE(stored.ok());
    // Counts records, not copies: four copies go in, Lernit 2 is unchanged and the two copies for
    // Lernit 1 count once, which leaves 1 and 3.
    EXPECT_EQ(*stored, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store->record(1)->lernitSnapshot->title, QStringLiteral("One, later"));
    EXPECT_EQ(store->record(1)->revision, first.revision); // a copy is not a change of the learner's
    EXPECT_EQ(store->record(1)->updatedAt, first.updatedAt);
    EXPECT_EQ(store->record(3)->revision, 0);
    EXPECT_EQ(store->records().size(), 3);
    EXPECT_EQ(make()->records(), store->records());

    // Nothing changed: nothing written, nothing published.
    writeFile(manifest(), "marker");
    const auto same = ::test::await(store->saveSnapshots({lernit(3, QStringLiteral("Three"))}));
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(*same, 0);
    EXPECT_EQ(readFile(manifest()), QByteArray("marker"));
    EXPECT_EQ(changes, 1);

    // A failed write stores none of them and keeps the error, as a single change does.
    const QList<LernitLearningRecord> before = store->records();
    // A folder in place of the file makes the save fail, because a file cannot be put over a
    // folder. Other tests below use the same means.
    QFile::remove(manifest());
    ASSERT_TRUE(QDir().mkpath(manifest()));
    const auto failed
        = ::test::await(store->saveSnapshots({lernit(3, QStringLiteral("New")), lernit(4, QStringLiteral("Four"))}));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), LearningPersistenceError::Kind::WriteFailed);
    EXPECT_EQ(store->persistenceError(), failed.error());
    // The batch is all or nothing: neither the new title for 3 nor the new record 4 stays in
    // memory. Writes are not blocked afterwards, so a later save may try again.
    EXPECT_EQ(store->records(), before);
    EXPECT_FALSE(store->writesAreBlocked());
    EXPECT_EQ(changes, 1);
}

TEST_F(LearningStoreTest, NotesWriteAndDeleteTheDrawingFileWithTheExactBytes)
{
    auto store = make();
    // The length is given because the zero bytes would otherwise end the string at once. The space
    // after \xff also matters: without it the d of "drawing" would be read as a further hex digit.
    const QByteArray ink("\x00\x01\xff drawing\n\r\x00", 14);
    ASSERT_TRUE(::test::await(store->saveNote(1042, QStringLiteral("first"), ink)).ok());
    const QString first = namedDrawing(1042);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("1042-")));
    EXPECT_EQ(readFile(first), ink);
    // Qt keeps each permission class in one hex digit, so 0x0077 covers group and others. Notes
    // and drawings are private to the user, and the folder must be as closed as the file.
    EXPECT_EQ(QFileInfo(first).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(root()).permissions() & 0x0077, 0);
    EXPECT_FALSE(readFile(manifest()).contains("pencilDrawingData"));

    // Changing only the text leaves the drawing file and its stamp alone.
    writeFile(first, "marker");
    m_clock.advance(5);
    ASSERT_TRUE(::test::await(store->saveNote(1042, QStringLiteral("second"), ink)).ok());
    EXPECT_EQ(namedDrawing(1042), first);
    EXPECT_EQ(readFile(first), QByteArray("marker"));
    EXPECT_EQ(store->record(1042)->drawingUpdatedAt, at(1700000000));
    EXPECT_EQ(store->record(1042)->noteUpdatedAt, at(1700000005));

    // A new drawing goes into a file of its own; the one it replaces goes once the list is written.
    m_clock.advance(5);
    ASSERT_TRUE(::test::await(store->saveNote(1042, QStringLiteral("second"), QByteArray("ink 2"))).ok());
    const QString second = namedDrawing(1042);
    EXPECT_NE(second, first);
    EXPECT_EQ(readFile(second), QByteArray("ink 2"));
    // Exactly one file is left, so the replaced drawing was deleted and no temporary file remains.
    EXPECT_EQ(drawingFiles(), QStringList {QFileInfo(second).fileName()});
    EXPECT_EQ(make()->record(1042)->pencilDrawingData, QByteArray("ink 2"));

    m_clock.advance(5);
    // Empty bytes remove the drawing. The removal is a change too and gets a stamp: three steps of
    // five seconds after 1700000000 make 1700000015.
    ASSERT_TRUE(::test::await(store->saveNote(1042, QStringLiteral("second"), QByteArray())).ok());
    EXPECT_TRUE(namedDrawing(1042).isEmpty());
    EXPECT_TRUE(drawingFiles().isEmpty());
    EXPECT_FALSE(store->record(1042)->pencilDrawingData.has_value());
    EXPECT_EQ(store->record(1042)->drawingUpdatedAt, at(1700000015));
}

// What a kill between writing a drawing and writing the list leaves: the list still names the
// drawing of its own save, whatever new file lies beside it.
TEST_F(LearningStoreTest, AKillBetweenTheDrawingAndTheListLeavesAMatchingPair)
{
    {
        // The inner block destroys this store before the folder is altered, so the next one starts
        // from the disk as it would after a kill.
        auto store = make();
        ASSERT_TRUE(::test::await(store->saveNote(7, QStringLiteral("note 1"), QByteArray("ink 1"))).ok());
        ASSERT_TRUE(::test::await(store->saveNote(8, QStringLiteral("eight"), QByteArray("ink 8"))).ok());
    }
    const QString saved = QFileInfo(namedDrawing(7)).fileName();
    const QString drawings = QDir(root()).filePath(QStringLiteral("drawings"));
    // The next save's drawing, written before the kill, and a replaced file whose deletion the
    // kill prevented; beside them files that are not the store's.
    writeFile(QDir(drawings).filePath(LearningDrawingFiles::newFileName(7)), "ink 2");
    writeFile(QDir(drawings).filePath(QStringLiteral("7.drawing")), "ink 0");
    writeFile(QDir(drawings).filePath(QStringLiteral("7.drawing.bak")), "learner's");
    writeFile(QDir(drawings).filePath(QStringLiteral("sketch-7.drawing")), "learner's");

    auto store = make();
    ASSERT_FALSE(store->persistenceError().has_value()) << store->persistenceErrorText().toStdString();
    EXPECT_EQ(store->record(7)->typedNote, QStringLiteral("note 1"));
    EXPECT_EQ(store->record(7)->pencilDrawingData, QByteArray("ink 1"));
    EXPECT_EQ(store->record(8)->pencilDrawingData, QByteArray("ink 8"));
    // The sweep removes files whose names have one of the store's own two forms and which no
    // record uses. The .bak and sketch files resemble them but match neither form, so they stay.
    QStringList expected {saved, QFileInfo(namedDrawing(8)).fileName(), QStringLiteral("7.drawing.bak"),
        QStringLiteral("sketch-7.drawing")};
    QStringList left = drawingFiles();
    expected.sort();
    left.sort();
    EXPECT_EQ(left, expected);
}

// With no list at all, loading gives an empty store without an error, and the sweep still runs. No
// record can name the drawing, so it goes, while notes.txt is left alone.
TEST_F(LearningStoreTest, AKillDuringTheFirstSaveLeavesNoDrawingBehind)
{
    const QString drawings = QDir(root()).filePath(QStringLiteral("drawings"));
    writeFile(QDir(drawings).filePath(LearningDrawingFiles::newFileName(7)), "ink");
    writeFile(QDir(drawings).filePath(QStringLiteral("notes.txt")), "learner's");
    auto store = make();
    EXPECT_FALSE(store->persistenceError().has_value());
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_EQ(drawingFiles(), QStringList {QStringLiteral("notes.txt")});
}

TEST_F(LearningStoreTest, ADrawingNameThatIsNotTheRecordsOwnIsDamage)
{
    const QString otherLernit = LearningDrawingFiles::newFileName(8);
    // A path that leaves the folder, a name of the older layout, a valid name that belongs to
    // Lernit 8, a name in the wrong case and an absolute path. The list is input from disk, so a
    // name must fit its own record before it is used as a path.
    const QString badNames[] = {QStringLiteral("../learning.json"), QStringLiteral("7.drawing"), otherLernit,
        LearningDrawingFiles::newFileName(7).toLower(), QStringLiteral("/tmp/7-x.drawing")};
    for (const QString &name : badNames) {
        SCOPED_TRACE(name.toStdString());
        // Every name starts from an empty folder, so what one pass leaves behind cannot affect the
        // next.
        QDir(root()).removeRecursively();
        writeFile(manifest(), learningFile(2, {recordJson(7, 1, 1, ",\"drawingFile\":\"" + name.toUtf8() + "\"")}));
        auto store = make();
        ASSERT_TRUE(store->persistenceError().has_value());
        EXPECT_EQ(store->persistenceError()->kind(), LearningPersistenceError::Kind::CorruptManifestQuarantined);
        EXPECT_TRUE(store->records().isEmpty());
    }
}

TEST_F(LearningStoreTest, RecentlyOpenedAndStatistics)
{
    auto store = make();
    EXPECT_EQ(store->statistics(), LearningStatistics {});
    // All three are opened at the same instant, so the order of the recent list depends on the tie
    // rules alone. The bookmark a second later moves 20 to the front, and 10 and 30 then tie on
    // both times and are ordered by number.
    ASSERT_TRUE(::test::await(store->markOpened(30)).ok());
    ASSERT_TRUE(::test::await(store->markOpened(20)).ok());
    ASSERT_TRUE(::test::await(store->markOpened(10)).ok());
    ASSERT_TRUE(::test::await(store->setStatus(10, LernitLearningStatus::InProgress)).ok());
    m_clock.advance(1);
    ASSERT_TRUE(::test::await(store->setBookmarked(20, true)).ok()); // same opening, later update
    ASSERT_TRUE(::test::await(store->saveNote(40, QStringLiteral(" \n\t\u2028 "), std::nullopt)).ok());
    ASSERT_TRUE(::test::await(store->saveNote(50, QStringLiteral("typed"), QByteArray("ink"))).ok());
    ASSERT_TRUE(::test::await(store->saveNote(60, QString(), QByteArray("ink"))).ok());
    ASSERT_TRUE(::test::await(store->setStatus(60, LernitLearningStatus::Completed)).ok());

    QList<qint64> order;
    for (const auto &r : store->recentlyOpened(10))
        order << r.lernitID;
    // Equal openings: the later update first, then the smaller Lernit.
    EXPECT_EQ(order, (QList<qint64> {20, 10, 30}));
    EXPECT_EQ(store->recentlyOpened(2).size(), 2);
    EXPECT_TRUE(store->recentlyOpened(0).isEmpty());

    // The records are 10, 20, 30, 40, 50 and 60, and the three status counts add up to 6. Record
    // 50 has text and a drawing but counts once as a note, so with record 60, which has just a
    // drawing, noteCount is 2.
    LearningStatistics expected;
    expected.recordCount = 6;
    expected.bookmarkedCount = 1;
    expected.notStartedCount = 4;
    expected.inProgressCount = 1;
    expected.completedCount = 1;
    expected.openedCount = 3;
    expected.typedNoteCount = 1; // the blank note is stored but not counted
    expected.drawingCount = 2;
    expected.noteCount = 2;
    EXPECT_EQ(store->statistics(), expected);
    EXPECT_EQ(store->record(40)->typedNote, QStringLiteral(" \n\t\u2028 "));
}

TEST_F(LearningStoreTest, TheFileIsSortedByLernitWhileMemoryKeepsTheOrderOfAdding)
{
    auto store = make();
    for (qint64 id : {30, 10, 20})
        ASSERT_TRUE(::test::await(store->setBookmarked(id, true)).ok());
    QList<qint64> held, inFile, loaded;
    for (const auto &r : store->records())
        held << r.lernitID;
    for (const QJsonValue &r : recordsInFile())
        inFile << r.toObject().value(QStringLiteral("lernitID")).toInteger();
    // The variable keeps the reloaded store alive while the loop goes through its records.
    const auto reloaded = make();
    for (const auto &r : reloaded->records())
        loaded << r.lernitID;
    EXPECT_EQ(held, (QList<qint64> {30, 10, 20}));
    EXPECT_EQ(inFile, (QList<qint64> {10, 20, 30}));
    EXPECT_EQ(loaded, (QList<qint64> {10, 20, 30}));

    // No null for what a record does not hold: the key is left out.
    const QJsonObject first = recordsInFile().first().toObject();
    // typedNote is present although it is empty: unlike the optional values it is required, and a
    // record without it counts as damaged when read.
    EXPECT_EQ(first.keys(),
        (QStringList {"bookmarkUpdatedAt", "clientID", "createdAt", "isBookmarked", "lernitID", "revision", "status",
            "typedNote", "updatedAt"}));
}

TEST_F(LearningStoreTest, DuplicateRecordsAreMergedOnLoad)
{
    // The higher revision wins first, even with the older update: for 7, revision 5 at 10 beats
    // revision 3 at 50. With equal revisions the later update wins, so 8 keeps the one at 20. For
    // 9 both are equal and the first in the file stays.
    writeFile(manifest(),
        learningFile(2,
            {recordJson(7, 3, 50), recordJson(7, 5, 10), recordJson(8, 4, 10), recordJson(8, 4, 20),
                recordJson(9, 4, 20), recordJson(9, 4, 20, ",\"lastOpenedAt\":5")}));
    auto store = make();
    ASSERT_FALSE(store->persistenceError().has_value());
    ASSERT_EQ(store->records().size(), 3);
    EXPECT_EQ(store->record(7)->revision, 5);
    EXPECT_EQ(store->record(8)->updatedAt, at(20));
    EXPECT_FALSE(store->record(9)->lastOpenedAt.has_value()); // full tie: the first in the file
}

TEST_F(LearningStoreTest, DamagedRecordsQuarantineTheWholeFile)
{
    // In turn: an unknown status, an incomplete snapshot, a version 1 drawing that is not base64,
    // and a missing required key. Each file is still valid JSON, so the damage has to be found
    // while reading the record.
    const QByteArray damaged[] = {
        learningFile(2, {recordJson(1, 1, 1).replace("notStarted", "paused")}),
        learningFile(2, {recordJson(1, 1, 1, ",\"lernitSnapshot\":{\"id\":1,\"title\":\"t\"}")}),
        learningFile(1, {recordJson(1, 1, 1, ",\"pencilDrawingData\":\"not base64!\"")}),
        learningFile(2, {recordJson(1, 1, 1).replace("\"typedNote\":\"r1\",", "")}),
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        // The folder is not cleared between passes, so each quarantine happens at a millisecond of
        // its own.
        m_clock.advanceMs(1);
        writeFile(manifest(), bytes);
        auto store = make();
        ASSERT_TRUE(store->persistenceError().has_value());
        EXPECT_EQ(store->persistenceError()->kind(), LearningPersistenceError::Kind::CorruptManifestQuarantined);
        EXPECT_TRUE(store->records().isEmpty());
    }
}

TEST_F(LearningStoreTest, SecondVersionDrawingsAreReadFromTheirFiles)
{
    // None of these records names a drawing file, so the loader looks for the older fixed name. An
    // empty file and a missing one both mean no drawing, and neither is an error.
    writeFile(manifest(), learningFile(2, {recordJson(1, 1, 1), recordJson(2, 1, 1), recordJson(3, 1, 1)}));
    writeFile(drawing(1), "ink one");
    writeFile(drawing(2), "");
    auto store = make();
    ASSERT_FALSE(store->persistenceError().has_value());
    EXPECT_EQ(store->record(1)->pencilDrawingData, QByteArray("ink one"));
    EXPECT_FALSE(store->record(2)->pencilDrawingData.has_value());
    EXPECT_FALSE(store->record(3)->pencilDrawingData.has_value());

    // Saved again, a drawing of the older layout moves to a file of its own; untouched, it stays.
    ASSERT_TRUE(::test::await(store->saveNote(1, QStringLiteral("n"), QByteArray("ink two"))).ok());
    ASSERT_TRUE(::test::await(store->setBookmarked(2, true)).ok());
    EXPECT_EQ(readFile(namedDrawing(1)), QByteArray("ink two"));
    EXPECT_FALSE(QFileInfo::exists(drawing(1)));
    auto reloaded = make();
    EXPECT_EQ(reloaded->record(1)->pencilDrawingData, QByteArray("ink two"));
    EXPECT_EQ(reloaded->records(), store->records());
}

TEST_F(LearningStoreTest, AnUnreadableDrawingBlocksWritesButKeepsTheRecords)
{
    const QByteArray file = learningFile(2, {recordJson(1, 1, 1), recordJson(2, 1, 1), recordJson(3, 1, 1)});
    writeFile(manifest(), file);
    writeFile(drawing(1), "ink one");
    // A folder under the drawing's name exists but cannot be read as a file. That differs from a
    // missing file, which would simply mean no drawing.
    ASSERT_TRUE(QDir().mkpath(drawing(2)));
    writeFile(drawing(3), "ink three");
    auto store = make();
    ASSERT_TRUE(store->persistenceError().has_value());
    EXPECT_EQ(store->persistenceError()->kind(), LearningPersistenceError::Kind::DrawingReadFailed);
    EXPECT_EQ(store->persistenceError()->lernitID(), 2);
    EXPECT_TRUE(
        store->persistenceErrorText().startsWith(QStringLiteral("The drawing for Lernit 2 could not be read: ")));
    EXPECT_TRUE(store->writesAreBlocked());
    ASSERT_EQ(store->records().size(), 3);
    EXPECT_EQ(store->record(1)->pencilDrawingData, QByteArray("ink one"));
    // Reading stops at the first failure, so record 3 is held without the drawing it has on disk.
    // This is why writes are blocked: the records in memory are not complete.
    EXPECT_FALSE(store->record(3)->pencilDrawingData.has_value()); // not looked at
    // A blocked change returns the very error that loading reported, so the caller learns the
    // cause and not just that saving is refused.
    EXPECT_EQ(::test::await(store->setBookmarked(1, true)).error(), *store->persistenceError());
    EXPECT_EQ(readFile(manifest()), file);
}

TEST_F(LearningStoreTest, AFirstVersionFileIsUpgraded)
{
    const QByteArray ink("\x01\x02\x03 pen", 7);
    // Version 1 keeps drawings as base64 inside the list. The upgrade moves them out to files with
    // the older fixed names, which is where version 2 looks when a record names no file.
    writeFile(manifest(),
        learningFile(
            1, {recordJson(2, 1, 1, ",\"pencilDrawingData\":\"" + ink.toBase64() + "\""), recordJson(3, 1, 1)}));
    // Record 3 has no drawing in the version 1 list, which decides. If this file survived the
    // upgrade, the next load would take it for the drawing of record 3.
    writeFile(drawing(3), "leftover");
    auto store = make();
    ASSERT_FALSE(store->persistenceError().has_value());
    EXPECT_EQ(store->record(2)->pencilDrawingData, ink);
    EXPECT_EQ(readFile(drawing(2)), ink);
    EXPECT_FALSE(QFileInfo::exists(drawing(3)));
    const QByteArray upgraded = readFile(manifest());
    EXPECT_TRUE(upgraded.endsWith("\"schemaVersion\":2}"));
    EXPECT_FALSE(upgraded.contains("pencilDrawingData"));
    EXPECT_EQ(make()->records(), store->records());
}

TEST_F(LearningStoreTest, AFailedUpgradeBlocksAndLeavesTheOldFile)
{
    const QByteArray file = learningFile(1, {recordJson(2, 1, 1, ",\"pencilDrawingData\":\"aW5r\"")});
    writeFile(manifest(), file);
    // A file of this name prevents the drawings folder from being created, so the upgrade fails
    // before the list may be replaced. The old list still holds the drawing, "aW5r" being base64
    // for "ink", so nothing is lost.
    writeFile(QDir(root()).filePath(QStringLiteral("drawings")), "a file where the folder belongs");
    auto store = make();
    ASSERT_TRUE(store->persistenceError().has_value());
    EXPECT_EQ(store->persistenceError()->kind(), LearningPersistenceError::Kind::MigrationFailed);
    EXPECT_TRUE(store->writesAreBlocked());
    // The drawing decoded from the old list stays readable in memory even though it could not be
    // moved to a file.
    EXPECT_EQ(store->record(2)->pencilDrawingData, QByteArray("ink"));
    EXPECT_EQ(readFile(manifest()), file);
}

TEST_F(LearningStoreTest, AFailedSaveRestoresTheRecordsAndThePreviousDrawing)
{
    auto store = make();
    ASSERT_TRUE(::test::await(store->saveNote(9, QStringLiteral("n"), QByteArray("old ink"))).ok());
    const QList<LernitLearningRecord> before = store->records();
    const QString oldInk = namedDrawing(9);
    QFile::remove(manifest());
    ASSERT_TRUE(QDir().mkpath(manifest())); // the manifest cannot be replaced
    // Counting starts after the first save, so zero at the end means that the failed save
    // published nothing.
    int changes = 0;
    QObject::connect(store.get(), &LearningStore::recordsChanged, [&] { ++changes; });

    const auto failed = ::test::await(store->saveNote(9, QStringLiteral("n"), QByteArray("new ink")));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), LearningPersistenceError::Kind::WriteFailed);
    EXPECT_EQ(store->persistenceError(), failed.error());
    EXPECT_EQ(store->records(), before);
    // The new drawing went into a file of its own, so undoing the save means deleting that file.
    // The old one was never touched and still matches the list.
    EXPECT_EQ(readFile(oldInk), QByteArray("old ink"));
    EXPECT_EQ(drawingFiles(), QStringList {QFileInfo(oldInk).fileName()});
    EXPECT_FALSE(store->writesAreBlocked());
    EXPECT_EQ(changes, 0);

    // A new drawing where there was none is deleted again.
    const auto second = ::test::await(store->saveNote(11, QString(), QByteArray("ink")));
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(drawingFiles(), QStringList {QFileInfo(oldInk).fileName()});
    EXPECT_FALSE(store->record(11).has_value());

    // The next save after the failure names its own file and loads as a pair.
    QDir(manifest()).removeRecursively();
    ASSERT_TRUE(::test::await(store->saveNote(9, QStringLiteral("m"), QByteArray("newer ink"))).ok());
    auto reloaded = make();
    EXPECT_EQ(reloaded->record(9)->typedNote, QStringLiteral("m"));
    EXPECT_EQ(reloaded->record(9)->pencilDrawingData, QByteArray("newer ink"));
}

TEST_F(LearningStoreTest, AFailedSaveNeverRewritesThePreviousDrawing)
{
    auto store = make();
    // 64 KiB is well above the limit of 4096 bytes set below, while "tiny" and its file fit under
    // it. Writing the old drawing back would therefore fail, whereas leaving it alone succeeds.
    const QByteArray large(64 * 1024, 'x');
    ASSERT_TRUE(::test::await(store->saveNote(9, QString(), large)).ok());
    const QString previous = namedDrawing(9);
    QFile::remove(manifest());
    ASSERT_TRUE(QDir().mkpath(manifest()));

    // Under a file-size limit that the large old drawing would exceed, were it written again.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error that the store can handle.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers just the soft limit. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failed = ::test::await(store->saveNote(9, QString(), QByteArray("tiny")));
    // The limit holds for the whole process, so it is lifted before the assertions: a failed
    // ASSERT leaves the test at once and would pass the limit on to the tests after it.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), LearningPersistenceError::Kind::WriteFailed);
    EXPECT_EQ(store->persistenceError(), failed.error());
    EXPECT_FALSE(store->writesAreBlocked());
    EXPECT_EQ(store->record(9)->pencilDrawingData, large);
    EXPECT_EQ(readFile(previous), large);
    EXPECT_EQ(drawingFiles(), QStringList {QFileInfo(previous).fileName()});
}

TEST_F(LearningStoreTest, ResetRemovesTheWholeFolder)
{
    auto store = make();
    ASSERT_TRUE(::test::await(store->saveNote(1, QStringLiteral("n"), QByteArray("ink"))).ok());
    // A file that the records do not know about. Reset deletes the folder as a whole and not file
    // by file, so this goes too.
    writeFile(QDir(root()).filePath(QStringLiteral("positions.json")), "{}");
    // This is the store's own reset(), called through the arrow. With a dot it would be the
    // pointer's reset() and destroy the store. The store stays usable here, and the next change
    // creates the folder again.
    ASSERT_TRUE(::test::await(store->reset()).ok());
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_TRUE(store->records().isEmpty());
    ASSERT_TRUE(::test::await(store->markOpened(2)).ok());
    EXPECT_TRUE(QFileInfo(manifest()).isFile());
}

TEST_F(LearningStoreTest, ConstructionReturnsBeforeTheFileIsReadAndPublishesTheRecordsAfterwards)
{
    writeFile(manifest(), learningFile(2, {recordJson(1, 1, 1), recordJson(2, 1, 1)}));
    // Constructed directly because make() would wait for loading. The signals can be connected
    // after construction since the results are delivered later, while await runs.
    LearningStore store(m_base.path(), m_clock.clock(), sequentialIdentifiers());
    EXPECT_FALSE(store.isLoaded());
    EXPECT_TRUE(store.records().isEmpty());
    int loaded = 0, changes = 0;
    QObject::connect(&store, &LearningStore::loadedChanged, [&] { ++loaded; });
    QObject::connect(&store, &LearningStore::recordsChanged, [&] { ++changes; });
    ::test::await(store.whenLoaded());
    EXPECT_TRUE(store.isLoaded());
    EXPECT_EQ(store.records().size(), 2);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(LearningStoreTest, AChangeIsPublishedOnlyAfterTheWriterHasSavedIt)
{
    auto store = make();
    int changes = 0;
    QObject::connect(store.get(), &LearningStore::recordsChanged, [&] { ++changes; });
    // The tasks are kept and not awaited yet, so that both changes are under way before either is
    // saved. They can only be moved, hence std::move when they are awaited.
    QCoro::Task<LearningStore::MutationResult> first = store->setBookmarked(5, true);
    QCoro::Task<LearningStore::MutationResult> second = store->setStatus(5, LernitLearningStatus::Completed);
    // Both calls returned without touching the published records or the file.
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(manifest()));
    EXPECT_EQ(changes, 0);

    ASSERT_TRUE(::test::await(std::move(first)).ok());
    ASSERT_TRUE(::test::await(std::move(second)).ok());
    // The second change built on the first, in call order, each one saved then published.
    EXPECT_EQ(changes, 2);
    const LernitLearningRecord r = *store->record(5);
    EXPECT_TRUE(r.isBookmarked);
    EXPECT_EQ(r.status, LernitLearningStatus::Completed);
    // If the second change had started from the records published when it was called, it would
    // have found none, and the bookmark would be lost with a revision of 1.
    EXPECT_EQ(r.revision, 2);
    EXPECT_EQ(make()->records(), store->records());
}

TEST_F(LearningStoreTest, AChangeQueuedBehindAFailedOneDoesNotCarryIt)
{
    auto store = make();
    ASSERT_TRUE(::test::await(store->setBookmarked(1, true)).ok());
    QFile::remove(manifest());
    ASSERT_TRUE(QDir().mkpath(manifest())); // the next save fails
    // Both changes are requested while the file cannot be replaced. The first must fail before the
    // folder is removed, and the second is then applied to the last saved records, which do not
    // contain Lernit 2.
    QCoro::Task<LearningStore::MutationResult> failing = store->setBookmarked(2, true);
    QCoro::Task<LearningStore::MutationResult> queued = store->setStatus(1, LernitLearningStatus::InProgress);
    EXPECT_FALSE(::test::await(std::move(failing)).ok());
    ASSERT_TRUE(QDir(manifest()).removeRecursively()); // the queued one can be saved
    ASSERT_TRUE(::test::await(std::move(queued)).ok());
    EXPECT_FALSE(store->record(2).has_value());
    EXPECT_EQ(make()->records(), store->records());
    EXPECT_EQ(store->records().size(), 1);
}

TEST_F(LearningStoreTest, ChangesWaitingWhenTheStoreIsDestroyedEndWithAnError)
{
    auto store = make();
    QCoro::Task<LearningStore::MutationResult> saving = store->setBookmarked(1, true);
    QCoro::Task<LearningStore::MutationResult> waiting = store->setBookmarked(2, true);
    // Destroys the store itself, unlike store->reset(). The two tasks outlive it and must still
    // finish, or whoever awaits them would hang.
    store.reset(); // waits for the save in progress
    const auto notSaved = ::test::await(std::move(waiting));
    ASSERT_FALSE(notSaved.ok());
    EXPECT_EQ(notSaved.error().kind(), LearningPersistenceError::Kind::WritesBlocked);
    // The save in progress reached the disk, but nobody is left to publish it.
    const auto unpublished = ::test::await(std::move(saving));
    ASSERT_FALSE(unpublished.ok());
    EXPECT_EQ(unpublished.error().kind(), LearningPersistenceError::Kind::WritesBlocked);
    // Both changes ended with the same error, yet the first is on disk. After the store is
    // destroyed this error means that a change was not published, not that it was not saved.
    const auto reloaded = make();
    EXPECT_TRUE(reloaded->record(1).has_value());
    EXPECT_FALSE(reloaded->record(2).has_value());
}
