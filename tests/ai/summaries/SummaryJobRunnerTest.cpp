// The runner's lifecycle over real job files: which saved jobs are offered again and in which
// order, start, pause and retry with their saves, and never two run tasks on one job.

#include "SummaryRunnerSupport.h"
#include "ai/summaries/SummaryTexts.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using namespace ai::summaries;
using summary_test::at;
using summary_test::pageRange;
using summary_test::sampleJob;

// Saves jobs into the fixture's folder, drives a runner over them, and compares the job it holds
// with the file on disk. The work itself is replaced by a WaitingLoop, which has to be set before
// start: its runs count tells how many tasks were begun and its live count how many have not
// ended, which is how a second task on a job would show. Where a batch must be half done, the test
// edits the job and hands it back through setJob.
class SummaryRunner : public summary_test::RunnerFixture
{
protected:
    SummaryJob saved(JobState state, qint64 updated, const std::function<void(SummaryJob &)> &edit = {})
    {
        SummaryJob job = sampleJob(pageRange(1, 4), 2, state);
        job.updatedAt = at(updated);
        if (edit)
            edit(job);
        EXPECT_TRUE(jobfiles::save(directory(), job).ok());
        return job;
    }
    QStringList folderEntries() const
    {
        // Hidden takes in temporary names that start with a dot, and System the FIFO, which a
        // plain Files listing leaves out.
        return QDir(jobfiles::conversationFolder(directory(), summary_test::conversationID))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

TEST_F(SummaryRunner, OffersPausedPlannedAndUnfinishedPartialJobsNewestFirst)
{
    const auto finishAll = [](SummaryJob &job) {
        for (int page : job.pages)
            job.ledger[page] = PageCoverage::summarised;
    };
    // The times do not follow the order of saving, so the order found below can only come from
    // updatedAt.
    const SummaryJob running = saved(JobState::running, 10);
    const SummaryJob reducing = saved(JobState::reducing, 40);
    const SummaryJob planned = saved(JobState::planned, 30);
    const SummaryJob paused = saved(JobState::paused, 20);
    const SummaryJob partial = saved(JobState::partial, 50, [](SummaryJob &job) {
        job.ledger[1] = PageCoverage::failed;
        job.ledger[2] = PageCoverage::summarised;
    });
    // Partial, yet each page is settled, so there is nothing to resume. It is newer than the
    // partial job that is offered, so it would stand before it in the list.
    saved(JobState::partial, 60, [&](SummaryJob &job) {
        finishAll(job);
        job.ledger[3] = PageCoverage::noContent;
        job.ledger[4] = PageCoverage::skippedByLearner;
    });
    saved(JobState::complete, 70, finishAll);
    // These two still have pending pages, but their state is final, so they are not offered.
    saved(JobState::failed, 80);
    saved(JobState::cancelled, 90);

    const QList<SummaryJob> offered = runner().resumableJobs(summary_test::conversationID);
    QList<QUuid> ids;
    QList<JobState> states;
    for (const SummaryJob &job : offered) {
        ids << job.id;
        states << job.state;
    }
    EXPECT_EQ(ids, QList<QUuid>({partial.id, reducing.id, planned.id, paused.id, running.id}));
    // running and reducing come back as paused, since no task is working on them any more; the
    // other states stay as saved.
    EXPECT_EQ(states,
        QList<JobState>({JobState::partial, JobState::paused, JobState::planned, JobState::paused, JobState::paused}));
    // Offering reads: the files keep what was saved.
    EXPECT_EQ(onDisk(running)->state, JobState::running);
    EXPECT_EQ(runner().loadResumableJob(fileOf(reducing))->state, JobState::paused);
    EXPECT_TRUE(runner().resumableJobs(QUuid::createUuid()).isEmpty());
}

TEST_F(SummaryRunner, ReadsOnlyJobNamedFilesAndSetsADamagedOneAsideOnce)
{
    const SummaryJob kept = saved(JobState::paused, 10);
    const QString folder = jobfiles::conversationFolder(directory(), summary_test::conversationID);
    const QString damaged = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    // None of these is an upper-case id followed by .json: a file already set aside, a leftover
    // temporary, a lower-case id and a plain name.
    const QStringList strays {
        kept.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".corrupt-1700000000000.json"),
        QStringLiteral(".") + damaged + QStringLiteral(".varnel-tmp-abc123"),
        kept.id.toString(QUuid::WithoutBraces) + QStringLiteral(".json"), QStringLiteral("notes.json")};
    // All hold the same broken text, but only the one with a job name is read, so only that one is
    // renamed.
    for (const QString &name : strays + QStringList {damaged})
        ASSERT_TRUE(core::writeFileAtomically(folder + u'/' + name, "{ not json").ok());
    // A good job saved under another job's name is not offered either.
    SummaryJob misnamed = sampleJob(pageRange(1, 2));
    ASSERT_TRUE(ai::AIFileStore::writeFile(
        folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"),
        *misnamed.toFileJson())
                    .ok());

    // A FIFO and a link under job names: neither blocks the listing nor is read through.
    const QString fifo = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    // Opening a FIFO for reading can wait without end for a writer, so it has to be ruled out
    // before a plain open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + u'/' + fifo).constData(), 0600), 0);
    QTemporaryDir elsewhere;
    const SummaryJob linked = sampleJob(pageRange(1, 2));
    // The target is a sound job of the same conversation under its right name, so being a link is
    // the only reason to pass over it.
    ASSERT_TRUE(jobfiles::save(elsewhere.path(), linked).ok());
    const QString linkName = linked.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    ASSERT_TRUE(QFile::link(
        jobfiles::jobFilePath(elsewhere.path(), linked.conversationID, linked.id), folder + u'/' + linkName));

    // The first listing renames the damaged file. The second must then take no notice of the
    // renamed one, and the count at the end shows that just one was set aside.
    for (int listing = 0; listing < 2; ++listing) {
        const QList<SummaryJob> offered = runner().resumableJobs(summary_test::conversationID);
        ASSERT_EQ(offered.size(), 1);
        EXPECT_EQ(offered.first().id, kept.id);
    }
    const QStringList entries = folderEntries();
    for (const QString &name : strays + QStringList {fifo, linkName})
        EXPECT_TRUE(entries.contains(name)) << name.toStdString();
    EXPECT_EQ(jobfiles::load(jobfiles::jobFilePath(elsewhere.path(), linked.conversationID, linked.id)), linked);
    EXPECT_FALSE(entries.contains(damaged));
    EXPECT_EQ(entries.filter(damaged.chopped(5) + QStringLiteral(".corrupt-")).size(), 1);
}

TEST_F(SummaryRunner, ARunnerForAFolderRemovesTheTemporaryFilesOfSavesCutShort)
{
    const auto temporaryOf = [](const QUuid &id) -> QString {
        return QStringLiteral(".") + id.toString(QUuid::WithoutBraces).toUpper()
            + QStringLiteral(".json.varnel-tmp-abc123");
    };
    const SummaryJob kept = saved(JobState::paused, 10);
    const QString folder = jobfiles::conversationFolder(directory(), summary_test::conversationID);
    // A conversation with no job at all, so the cleaning has to go through the conversation
    // folders and not just those with jobs.
    const QString otherFolder = jobfiles::conversationFolder(directory(), QUuid::createUuid());
    const QStringList left {
        folder + u'/' + temporaryOf(kept.id), otherFolder + u'/' + temporaryOf(QUuid::createUuid())};
    const QString stray = folder + QStringLiteral("/notes.json");
    for (const QString &path : left + QStringList {stray})
        ASSERT_TRUE(core::writeFileAtomically(path, "{ \"half\": ").ok());

    SummaryJobRunner restarted(runner().client(), runner().connections(), directory());
    // The cleaning may still be going on when the constructor returns, so the files are looked at
    // after this wait.
    restarted.waitForWrites();
    for (const QString &path : left)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(stray));
    EXPECT_EQ(onDisk(kept), kept);

    // The folder of the account switched to, likewise.
    QTemporaryDir account;
    const QString elsewhere
        = jobfiles::conversationFolder(account.path(), summary_test::conversationID) + u'/' + temporaryOf(kept.id);
    ASSERT_TRUE(core::writeFileAtomically(elsewhere, "{").ok());
    restarted.setDirectory(account.path());
    restarted.waitForWrites();
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

TEST_F(SummaryRunner, StartSkipsOnlyPendingPagesSavesRunningAndRunsOneTask)
{
    summary_test::WaitingLoop loop;
    runner().setRunLoop(loop.loop());
    SummaryJob job = sampleJob(pageRange(1, 6), 3);
    job.ledger[2] = PageCoverage::failed;
    QSignalSpy running(&runner(), &SummaryJobRunner::isRunningChanged);
    // Page 2 has failed already and keeps that state, page 3 is pending and becomes skipped, and
    // page 99 is not in the job, so no entry is made for it.
    runner().start(job, nullptr, nullptr, {2, 3, 99});

    ASSERT_TRUE(runner().job());
    EXPECT_EQ(runner().job()->state, JobState::running);
    EXPECT_EQ(runner().job()->ledger.value(2), PageCoverage::failed);
    EXPECT_EQ(runner().job()->ledger.value(3), PageCoverage::skippedByLearner);
    EXPECT_FALSE(runner().job()->ledger.contains(99));
    EXPECT_EQ(onDisk(job), runner().job());
    EXPECT_TRUE(runner().isRunning());
    EXPECT_EQ(running.size(), 1);
    EXPECT_EQ(*loop.runs, 1);
    EXPECT_EQ(runner().phase(), QString());
    EXPECT_EQ(runner().job()->updatedAt, job.updatedAt);

    // Pausing returns the running batch to pending, saves, and ends the task.
    SummaryJob working = *runner().job();
    working.batches[0].state = SummaryBatch::State::done;
    working.batches[1].state = SummaryBatch::State::running;
    runner().setJob(working);
    runner().pause();
    EXPECT_FALSE(runner().isRunning());
    EXPECT_FALSE(runner().hasRunTask());
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_EQ(runner().job()->batches[0].state, SummaryBatch::State::done);
    EXPECT_EQ(runner().job()->batches[1].state, SummaryBatch::State::pending);
    EXPECT_EQ(onDisk(job), runner().job());
    // The task may still be ending when pause returns, so the live count is read only after this
    // wait.
    EXPECT_TRUE(test::waitForDetachedWork());
    EXPECT_EQ(*loop.live, 0);
}

TEST_F(SummaryRunner, StartDuringARunPausesItFirst)
{
    summary_test::WaitingLoop loop;
    runner().setRunLoop(loop.loop());
    const SummaryJob first = sampleJob(pageRange(1, 4));
    const SummaryJob second = sampleJob(pageRange(1, 8));
    runner().start(first, nullptr, nullptr);
    runner().start(second, nullptr, nullptr);
    // The first task may still be ending when the second start returns, so this waits for the
    // count to settle at 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return *loop.live == 1; }, 5000));
    EXPECT_EQ(*loop.runs, 2);
    EXPECT_EQ(onDisk(first)->state, JobState::paused);
    EXPECT_EQ(runner().job()->id, second.id);
    EXPECT_TRUE(runner().isRunning());

    // A run that ends late never ends the run that took its place.
    runner().endRun(core::CancelToken());
    // The token given to endRun is a new one that belongs to no run, so it does not match the
    // current run and nothing is ended.
    EXPECT_TRUE(runner().isRunning());
}

TEST_F(SummaryRunner, ARunnerThatGoesEndsItsTask)
{
    summary_test::WaitingLoop loop;
    runner().setRunLoop(loop.loop());
    const SummaryJob job = sampleJob(pageRange(1, 4));
    runner().start(job, nullptr, nullptr);
    // The runner goes with the services, so runner() must not be called from here on; the file is
    // found from m_folder instead.
    m_services.reset();
    EXPECT_TRUE(test::waitForDetachedWork());
    EXPECT_EQ(*loop.live, 0);
    // Left as last saved: a later run offers it as paused.
    EXPECT_EQ(jobfiles::load(
                  jobfiles::jobFilePath(m_folder.filePath(QStringLiteral("support/local")), job.conversationID, job.id))
                  ->state,
        JobState::running);
}

TEST_F(SummaryRunner, PausingAJobThatIsNotWorkingOnlyStopsRunning)
{
    for (const JobState state : {JobState::planned, JobState::partial}) {
        runner().setJob(sampleJob(pageRange(1, 3), 25, state));
        runner().pause();
        EXPECT_FALSE(runner().isRunning());
        EXPECT_EQ(runner().job()->state, state);
        // No file at all: neither setJob nor a pause in these states saves.
        EXPECT_FALSE(onDisk(*runner().job()));
    }
}

TEST_F(SummaryRunner, WithoutARunLoopAStartedJobWaitsPaused)
{
    runner().setRunLoop({});
    const SummaryJob job = sampleJob(pageRange(1, 3));
    runner().start(job, nullptr, nullptr);
    EXPECT_FALSE(runner().isRunning());
    EXPECT_FALSE(runner().hasRunTask());
    // With nothing to do the work, the job is not left as running; it is saved as paused and can
    // be resumed later.
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_EQ(onDisk(job)->state, JobState::paused);
}

TEST_F(SummaryRunner, RetryPutsFailedPagesInBatchesOfTenAfterTheHighestId)
{
    summary_test::WaitingLoop loop;
    runner().setRunLoop(loop.loop());
    SummaryJob job = sampleJob(pageRange(1, 30), 10, JobState::partial);
    // The highest id now sits in the middle, so new ids must follow from it and not from the last
    // batch or the number of batches: the next is 6.
    job.batches[1].id = 5;
    job.batches[2].state = SummaryBatch::State::failed;
    job.requestsMade = 7;
    job.retriesUsed = 2;
    for (int page = 1; page <= 30; ++page)
        job.ledger[page] = page <= 23 ? PageCoverage::failed : PageCoverage::summarised;
    runner().setJob(job);
    runner().retryFailedPages(nullptr, nullptr);

    const SummaryJob &retried = *runner().job();
    ASSERT_EQ(retried.batches.size(), 6);
    // Old batches stay as they were, even the failed one; retried pages go into added batches.
    EXPECT_EQ(retried.batches.mid(0, 3), job.batches);
    const QList<qint64> ids {retried.batches[3].id, retried.batches[4].id, retried.batches[5].id};
    EXPECT_EQ(ids, QList<qint64>({6, 7, 8}));
    EXPECT_EQ(retried.batches[3].pages, pageRange(1, 10));
    // 23 failed pages make batches of 10, 10 and 3, so the last takes pages 21 to 23.
    EXPECT_EQ(retried.batches[5].pages, pageRange(21, 23));
    EXPECT_EQ(retried.pagesWith(PageCoverage::pending), pageRange(1, 23));
    // The counts go on from the earlier run, so a retry does not start them afresh.
    EXPECT_EQ(retried.requestsMade, 7);
    EXPECT_EQ(retried.retriesUsed, 2);
    EXPECT_EQ(retried.state, JobState::running);
    EXPECT_EQ(*loop.runs, 1);

    // Nothing failed: nothing changes and nothing starts.
    runner().pause();
    SummaryJob done = *runner().job();
    for (int page = 1; page <= 30; ++page)
        done.ledger[page] = PageCoverage::summarised;
    runner().setJob(done);
    runner().retryFailedPages(nullptr, nullptr);
    // Equality covers updatedAt too, so even the time has not moved.
    EXPECT_EQ(runner().job(), done);
    EXPECT_EQ(*loop.runs, 1);
    EXPECT_FALSE(runner().isRunning());
}

TEST_F(SummaryRunner, PublishesOnlyRealChanges)
{
    QSignalSpy jobs(&runner(), &SummaryJobRunner::jobChanged);
    QSignalSpy phases(&runner(), &SummaryJobRunner::phaseChanged);
    const SummaryJob job = sampleJob(pageRange(1, 3));
    runner().setJob(job);
    runner().setJob(job);
    runner().setPhase(texts::readingPages(4, 10));
    runner().setPhase(texts::readingPages(4, 10));
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_EQ(phases.size(), 1);
    EXPECT_EQ(runner().phase(), QStringLiteral("Reading pages \u2014 batch 4 of 10"));
    // setJob keeps the job in memory only; the file comes from this call.
    runner().saveJob();
    EXPECT_EQ(onDisk(job), job);
}

} // namespace
