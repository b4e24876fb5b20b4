// Job files on disk: their place and exact form, what does not load (and is set aside or left
// alone), what is made sound on reading, and folders that are not ours.

#include "SummaryJobSamples.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/summaries/SummaryJobFiles.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ai::summaries;
using summary_test::pageRange;
using summary_test::sampleJob;

// Writes job files into a temporary folder, through jobfiles::save or as hand-edited JSON, then
// checks what jobfiles::load returns and what is left on disk. savedJob gives the fullest sample,
// while readFile and writeFile pass round the job code to see or replace the raw JSON, so writer
// and reader are held against fixed text and not just against each other. A refused file gives an
// empty result whatever the reason, so tests also look at the folder.
class SummaryJobFile : public testing::Test
{
protected:
    QString directory() const { return m_folder.path(); }
    QString conversationFolder() const
    {
        return jobfiles::conversationFolder(directory(), summary_test::conversationID);
    }

    // A full job with every optional field set and pages above 9, saved.
    SummaryJob savedJob()
    {
        SummaryJob job = sampleJob(pageRange(1, 12), 5);
        job.ledger[2] = PageCoverage::summarised;
        job.ledger[10] = PageCoverage::noContent;
        job.pageNotes.insert(2, QStringLiteral("[p2] Cells divide."));
        job.pageNotes.insert(10, QStringLiteral("NO_CONTENT"));
        job.batches[0].state = SummaryBatch::State::done;
        job.batches[0].attempts = 1;
        // Two values stay unset so the round trip covers absent ones too, and 0.25 has an exact
        // binary form, so comparing after reading does not hinge on rounding.
        job.batches[0].usage
            = ai::AIUsage {100, 20, std::nullopt, std::nullopt, 0.25, ai::AIUsage::Source::reported, 1};
        job.batches[1].state = SummaryBatch::State::failed;
        job.batches[1].failureReason = QStringLiteral("The provider is busy.");
        job.resultMessageID = QUuid::createUuid();
        EXPECT_TRUE(jobfiles::save(directory(), job).ok());
        return job;
    }

    QJsonObject readFile(const SummaryJob &job) const
    {
        QFile file(jobfiles::jobFilePath(directory(), job.conversationID, job.id));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void writeFile(const SummaryJob &job, const QJsonObject &object) const
    {
        // Content that the job code would not write can be put under the job's proper path this
        // way. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(
            ai::AIFileStore::writeFile(jobfiles::jobFilePath(directory(), job.conversationID, job.id), object).ok());
    }

    QTemporaryDir m_folder;
};

TEST_F(SummaryJobFile, LivesUnderTheConversationInUpperCaseAndReadsBackEqual)
{
    const SummaryJob job = savedJob();
    // Built by hand and not with jobFilePath, so a changed layout shows. QUuid gives lower case,
    // hence toUpper; on a case-sensitive file system the other spelling would be a different file.
    const QString expected = directory() + QStringLiteral("/jobs/6F9619FF-8B86-D011-B42D-00C04FC964FF/")
        + job.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    ASSERT_TRUE(QFileInfo::exists(expected)) << expected.toStdString();
    EXPECT_EQ(QFileInfo(expected).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(jobfiles::load(expected), job);
}

TEST_F(SummaryJobFile, WrittenCompactWithSortedKeysRawStringsAndDecimalPageKeys)
{
    const SummaryJob job = savedJob();
    const QByteArray bytes = *core::readWholeFile(jobfiles::jobFilePath(directory(), job.conversationID, job.id));
    EXPECT_FALSE(bytes.contains('\n'));
    // Keys are sorted at each level: batches comes first within the job, and job before
    // schemaVersion, so the version closes the file. The test with a hundred thousand batches
    // relies on this order to find its place.
    EXPECT_TRUE(bytes.startsWith("{\"job\":{\"batches\":[")) << bytes.left(40).toStdString();
    EXPECT_TRUE(bytes.endsWith(",\"schemaVersion\":1}"));
    // Sorted as text, so page 10 comes before page 2.
    EXPECT_TRUE(
        bytes.contains(R"("ledger":{"1":"pending","10":"noContent","11":"pending","12":"pending","2":"summarised")"));
    EXPECT_TRUE(bytes.contains(R"("pageNotes":{"10":"NO_CONTENT","2":"[p2] Cells divide."})"));
    EXPECT_TRUE(bytes.contains(R"("strategy":{"mapReduce":{"batchCount":3}})"));
    EXPECT_TRUE(bytes.contains(R"("createdAt":1700000000.25)"));

    const QJsonObject object = readFile(job).value(u"job").toObject();
    // Counts the optional resultMessageID, which savedJob sets; without it the key is left out, as
    // the single-page job below shows. A new stored field has to raise this number.
    EXPECT_EQ(object.keys().size(), 23);
    EXPECT_EQ(object.value(u"state").toString(), u"planned");
    EXPECT_EQ(object.value(u"style").toString(), u"concise");
    EXPECT_EQ(object.value(u"id").toString(), job.id.toString(QUuid::WithoutBraces).toUpper());
    const QJsonArray batches = object.value(u"batches").toArray();
    // An unset optional leaves its key out and is not written as null: the done batch has usage
    // but no failureReason, and the untouched third batch has neither.
    EXPECT_EQ(batches[0].toObject().keys(), QStringList({"attempts", "id", "pages", "state", "usage"}));
    EXPECT_EQ(batches[1].toObject().value(u"failureReason").toString(), u"The provider is busy.");
    EXPECT_EQ(batches[2].toObject().keys(), QStringList({"attempts", "id", "pages", "state"}));

    SummaryJob single = sampleJob({3});
    ASSERT_TRUE(jobfiles::save(directory(), single).ok());
    const QJsonObject singleObject = readFile(single).value(u"job").toObject();
    EXPECT_EQ(singleObject.value(u"strategy").toObject(), QJsonObject({{"singlePass", QJsonObject()}}));
    EXPECT_FALSE(singleObject.contains(u"resultMessageID"));
    EXPECT_EQ(jobfiles::load(jobfiles::jobFilePath(directory(), single.conversationID, single.id)), single);
}

// Each edit of a good file that must not load: the file is set aside under a ".corrupt-" name.
TEST_F(SummaryJobFile, DamagedFilesDoNotLoadAndAreSetAside)
{
    // The edits act on the job inside the wrapper, one to an otherwise good file, so a refusal can
    // only come from that edit.
    const std::vector<std::pair<const char *, std::function<void(QJsonObject &)>>> damages {
        {"no pageNotes", [](QJsonObject &j) { j.remove(u"pageNotes"); }},
        {"two-key strategy",
            [](QJsonObject &j) {
                j.insert(u"strategy",
                    QJsonObject {{"mapReduce", QJsonObject {{"batchCount", 3}}}, {"singlePass", QJsonObject()}});
            }},
        {"empty strategy", [](QJsonObject &j) { j.insert(u"strategy", QJsonObject()); }},
        {"unknown state", [](QJsonObject &j) { j.insert(u"state", QStringLiteral("finished")); }},
        {"unknown coverage",
            [](QJsonObject &j) {
                j.insert(u"ledger", QJsonObject {{"1", QStringLiteral("done")}});
            }},
        {"ledger key not a page",
            [](QJsonObject &j) {
                j.insert(u"ledger", QJsonObject {{"p1", "pending"}});
            }},
        {"page zero",
            [](QJsonObject &j) {
                // Page numbers start at 1. A zero refuses the file, whereas repeats and wrong
                // order are put right on reading.
                j.insert(u"pages", QJsonArray {0, 1});
            }},
        {"no limits key",
            [](QJsonObject &j) {
                // A missing limit is refused, while a present limit of 0 loads, as the test of
                // edited content shows.
                QJsonObject limits = j.value(u"limits").toObject();
                limits.remove(u"concurrency");
                j.insert(u"limits", limits);
            }},
    };
    for (const auto &[what, damage] : damages) {
        QTemporaryDir folder;
        const SummaryJob job = sampleJob(pageRange(1, 3));
        QJsonObject inner = *job.toJson();
        damage(inner);
        const QString path = jobfiles::jobFilePath(folder.path(), job.conversationID, job.id);
        ASSERT_TRUE(ai::AIFileStore::writeFile(path, {{"schemaVersion", 1}, {"job", inner}}).ok());
        EXPECT_EQ(jobfiles::load(path), std::nullopt) << what;
        EXPECT_FALSE(QFileInfo::exists(path)) << what;
        const QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files);
        ASSERT_EQ(left.size(), 1) << what;
        EXPECT_TRUE(left.first().contains(QStringLiteral(".corrupt-"))) << what;
    }
}

TEST_F(SummaryJobFile, NewerFilesAreLeftAloneAndAbsentResultIdLoads)
{
    SummaryJob job = sampleJob(pageRange(1, 3));
    QJsonObject file = *job.toFileJson();
    file.insert(u"schemaVersion", 2);
    writeFile(job, file);
    const QString path = jobfiles::jobFilePath(directory(), job.conversationID, job.id);
    EXPECT_EQ(jobfiles::load(path), std::nullopt);
    // load gives the same empty result as for damage, so the file's place is what tells the two
    // apart.
    EXPECT_TRUE(QFileInfo::exists(path));

    // A job of a newer version inside a wrapper of this one is left alone as well.
    job.schemaVersion = 2;
    writeFile(job, *job.toFileJson());
    EXPECT_EQ(jobfiles::load(path), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(path));

    job.schemaVersion = 1;
    writeFile(job, *job.toFileJson());
    EXPECT_EQ(jobfiles::load(path)->resultMessageID, std::nullopt);
}

TEST_F(SummaryJobFile, EditedContentIsMadeSoundWithoutLosingAPage)
{
    SummaryJob job = sampleJob(pageRange(1, 6), 2);
    QJsonObject inner = *job.toJson();
    // Out of order and with page 2 twice; reading sorts the list and drops the repeat.
    inner.insert(u"pages", QJsonArray {6, 2, 1, 3, 4, 5, 2});
    // A gap at page 5, an entry and a note for page 99 that is not selected.
    QJsonObject ledger = inner.value(u"ledger").toObject();
    ledger.remove(u"5");
    ledger.insert(u"99", QStringLiteral("failed"));
    inner.insert(u"ledger", ledger);
    inner.insert(u"pageNotes", QJsonObject {{"99", "stray"}, {"3", "kept"}});
    // Two batches with id 0, and one holding a page outside the job.
    QJsonArray batches = inner.value(u"batches").toArray();
    QJsonObject second = batches[1].toObject();
    // The first holder of an id keeps it. The batches come as 0, 0, 2, and the repeated one gets
    // 3, one above the highest in use, so the result is 0, 3, 2 in unchanged order.
    second.insert(u"id", 0);
    second.insert(u"pages", QJsonArray {3, 4, 77});
    batches[1] = second;
    inner.insert(u"batches", batches);
    QJsonObject limits = inner.value(u"limits").toObject();
    limits.insert(u"concurrency", 0);
    inner.insert(u"limits", limits);

    writeFile(job, {{"schemaVersion", 1}, {"job", inner}});
    const std::optional<SummaryJob> read
        = jobfiles::load(jobfiles::jobFilePath(directory(), job.conversationID, job.id));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pages, pageRange(1, 6));
    EXPECT_EQ(read->ledger.keys(), pageRange(1, 6));
    // The gap becomes pending, so the page still counts as work to do.
    EXPECT_EQ(read->ledger.value(5), PageCoverage::pending);
    EXPECT_EQ(read->pageNotes.keys(), QList<int>({3}));
    QList<qint64> ids;
    for (const SummaryBatch &batch : read->batches)
        ids << batch.id;
    EXPECT_EQ(ids, QList<qint64>({0, 3, 2}));
    EXPECT_EQ(read->batches[1].pages, QList<int>({3, 4}));
    // The stored limit stays as written; effectiveConcurrency raises it to 1 when asked.
    EXPECT_EQ(read->limits.concurrency, 0);
    EXPECT_EQ(read->limits.effectiveConcurrency(), 1);
}

TEST_F(SummaryJobFile, AHundredThousandBatchesLoad)
{
    // The file is written as text: the batches of a job this size are the point, not its encoding.
    const SummaryJob job = sampleJob(pageRange(1, 100), 100);
    QByteArray bytes = *ai::AIFileStore::encode(*job.toFileJson());
    QByteArray batches = "\"batches\":[";
    // The page runs from 1 to 100 over and over, id 0 on page 1 and id 99999 on page 100, so each
    // batch stays inside the job and nothing needs trimming.
    for (int id = 0; id < 100'000; ++id) {
        batches += "{\"attempts\":0,\"id\":" + QByteArray::number(id) + ",\"pages\":["
            + QByteArray::number(id % 100 + 1) + "],\"state\":\"pending\"},";
    }
    batches.back() = ']';
    // Each batch's page list ends in a bracket too, so the search for the end takes the bracket
    // followed by componentRef. Adding 1 takes in that bracket and leaves the comma after it in
    // place.
    const qsizetype from = bytes.indexOf("\"batches\":[");
    // The batches come first and "componentRef" next in the sorted job.
    bytes.replace(from, bytes.indexOf("],\"componentRef\"", from) + 1 - from, batches);
    const QString path = jobfiles::jobFilePath(directory(), job.conversationID, job.id);
    ASSERT_TRUE(core::writeFileAtomically(path, bytes).ok());

    const std::optional<SummaryJob> read = jobfiles::load(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->batches.size(), 100'000);
    // Ids start at 0 and are distinct, so none is renumbered. Comparing each id with all earlier
    // ones would take about five thousand million steps at this size.
    EXPECT_EQ(read->highestBatchID(), 99'999);
    EXPECT_EQ(read->pages, pageRange(1, 100));
}

TEST_F(SummaryJobFile, FoldersThatAreNotOursAreNeitherWrittenNorListed)
{
    const SummaryJob job = sampleJob(pageRange(1, 3));
    // Same id, other state: a save that went through the link would replace their file and show as
    // a difference.
    SummaryJob changed = job;
    changed.state = JobState::paused;
    // Another account's real job, reached through a link: as "jobs", then as the conversation folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(jobfiles::save(elsewhere.path(), job).ok());
    const QString theirs = jobfiles::jobFilePath(elsewhere.path(), job.conversationID, job.id);
    const QString jobs = jobfiles::jobsFolder(directory());
    for (const auto &[link, target] : {std::pair {jobs, jobfiles::jobsFolder(elsewhere.path())},
             std::pair {conversationFolder(), jobfiles::conversationFolder(elsewhere.path(), job.conversationID)}}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        ASSERT_TRUE(QFile::link(target, link));
        EXPECT_TRUE(jobfiles::loadAll(directory(), job.conversationID).isEmpty());
        EXPECT_FALSE(jobfiles::save(directory(), changed).ok());
        EXPECT_EQ(jobfiles::load(theirs), job);
        // Removes the link and not its target; the jobs name has to be free before the second
        // round makes a folder there.
        ASSERT_TRUE(QFile::remove(link));
    }

    // rmdir takes only an empty folder, so this also shows that the refused save left nothing in
    // it. The name is then free for a plain file.
    ASSERT_TRUE(QDir(directory()).rmdir(QStringLiteral("jobs")));
    ASSERT_TRUE(core::writeFileAtomically(jobs, "not a folder").ok());
    EXPECT_FALSE(jobfiles::save(directory(), job).ok());
    EXPECT_TRUE(jobfiles::loadAll(directory(), job.conversationID).isEmpty());
}

} // namespace
