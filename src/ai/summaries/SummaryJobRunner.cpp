/*
 * Keeps one summary job and the run that works on it. start() publishes and saves the job, then
 * launches a detached task; pause(), endRun() and dropJob() take that run away again. m_task holds
 * the cancel token of the current run, so it tells both whether a run exists and which one it is.
 * Job files are encoded on the calling thread and queued with copied values on m_writer, whose
 * single thread keeps saves, moves and clean-ups in call order. Loaded jobs pass through
 * resumable(), which decides whether they can be offered again.
 */
#include "SummaryJobRunner.h"

#include "ai/summaries/SummaryJobFiles.h"
#include "core/DetachedTasks.h"
#include "core/Publish.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace ai::summaries {

namespace {

constexpr qsizetype retryBatchPages = 10;

void writeJobFile(QString directory, QUuid conversationID, QUuid jobID, QByteArray bytes)
{
    core::discardResult(
        jobfiles::write(directory, conversationID, jobID, bytes), "a failed job save keeps the previous file");
}

void moveJobFile(QString directory, QUuid fromConversationID, QUuid jobID, QUuid toConversationID, QByteArray bytes)
{
    core::discardResult(jobfiles::move(directory, fromConversationID, jobID, toConversationID, bytes),
        "a failed move leaves the job where it was, offered again next time");
}

} // namespace

SummaryJobRunner::SummaryJobRunner(AIClient client, AIConnectionStore *connections, QString directory, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_connections(connections), m_directory(std::move(directory))
{
    m_writer.setMaxThreadCount(1);
    removeTemporaryFiles();
}

SummaryJobRunner::~SummaryJobRunner()
{
    // The task finds its runner gone at its next check; cancelling wakes it from any wait.
    if (m_task)
        m_task->cancel();
    m_writer.waitForDone();
}

void SummaryJobRunner::setDirectory(const QString &directory)
{
    // Saves already queued carry the old folder by value, so they still land there; only later
    // calls use the new one.
    m_directory = directory;
    removeTemporaryFiles();
}

void SummaryJobRunner::removeTemporaryFiles()
{
    // On the writer thread: after the saves already made (to this folder too, when an account
    // comes back), so no save is under way while its temporary files go.
    [[maybe_unused]] const QFuture<void> removed
        = QtConcurrent::run(&m_writer, &jobfiles::removeTemporaryFiles, m_directory);
}

void SummaryJobRunner::setClock(Clock now, MakeID makeID)
{
    m_now = std::move(now);
    m_makeID = std::move(makeID);
}

void SummaryJobRunner::setJob(std::optional<SummaryJob> job)
{
    core::publish(this, &SummaryJobRunner::jobChanged, m_job, std::move(job));
}

void SummaryJobRunner::setPhase(const QString &phase)
{
    core::publish(this, &SummaryJobRunner::phaseChanged, m_phase, phase);
}

void SummaryJobRunner::setRunning(bool running)
{
    core::publish(this, &SummaryJobRunner::isRunningChanged, m_isRunning, running);
}

void SummaryJobRunner::endRun(const core::CancelToken &cancel)
{
    // A run cancelled by pause() may get here after a new start(). Its token no longer equals
    // m_task, so it cannot clear the newer run or its running flag.
    if (!m_task || !(*m_task == cancel))
        return;
    m_task.reset();
    setRunning(false);
}

void SummaryJobRunner::start(SummaryJob job, QPointer<study::AIStudyContext> context,
    QPointer<conversations::AIConversationStore> conversations, const QList<int> &pagesToSkip)
{
    // Two tasks on one published job would each apply their replies over the other's.
    if (m_task)
        pause();
    // Only pending pages change, so finished or failed ones keep their result. A page missing from
    // the ledger is ignored, where operator[] would have added it.
    for (int page : pagesToSkip) {
        auto entry = job.ledger.find(page);
        if (entry != job.ledger.end() && entry.value() == PageCoverage::pending)
            entry.value() = PageCoverage::skippedByLearner;
    }
    job.state = JobState::running;
    // Publishing comes first because saveJob() encodes m_job and the run works on the published
    // job.
    setJob(std::move(job));
    saveJob();
    setRunning(true);
    const core::CancelToken cancel = core::DetachedTasks::instance().quitToken().child();
    // Set before runTask() is called: a QCoro task starts at once, so without a run loop it
    // reaches pause() before that call returns, and pause() must find the token to clear.
    m_task = cancel;
    core::startDetached(runTask(this, m_runLoop, RunInputs {std::move(context), std::move(conversations), cancel}));
}

// Static, with the loop passed by value: the coroutine holds its own copy, so it stays valid if
// the runner is destroyed or gets another loop meanwhile.
QCoro::Task<> SummaryJobRunner::runTask(QPointer<SummaryJobRunner> runner, RunLoop loop, RunInputs inputs)
{
    if (!runner || inputs.cancel.isCancelled())
        co_return;
    if (loop) {
        co_await loop(runner, std::move(inputs));
        co_return;
    }
    // No run loop to work through the job: it waits, paused, for one.
    runner->pause();
}

void SummaryJobRunner::pause()
{
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    if (m_job && (m_job->state == JobState::running || m_job->state == JobState::reducing)) {
        // Edited as a copy, so that setJob() still has the old value to compare with. Running
        // batches go back to pending because their replies will not be applied; the others keep
        // their state.
        SummaryJob paused = *m_job;
        paused.state = JobState::paused;
        for (SummaryBatch &batch : paused.batches) {
            if (batch.state == SummaryBatch::State::running)
                batch.state = SummaryBatch::State::pending;
        }
        setJob(std::move(paused));
        saveJob();
    }
    setRunning(false);
}

// With the job cleared, a later saveJob() returns early. The wait then blocks the caller until
// queued writes are done, so none can recreate a file after the caller deletes it.
void SummaryJobRunner::dropJob()
{
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    setJob(std::nullopt);
    setRunning(false);
    m_writer.waitForDone();
}

void SummaryJobRunner::retryFailedPages(
    QPointer<study::AIStudyContext> context, QPointer<conversations::AIConversationStore> conversations)
{
    if (m_task)
        pause();
    if (!m_job)
        return;
    // Copied only after pause(), which may have just changed the job's state and batches.
    SummaryJob job = *m_job;
    const QList<int> failed = job.pagesWith(PageCoverage::failed);
    if (failed.isEmpty())
        return;
    qint64 id = job.highestBatchID() + 1;
    // With 23 failed pages and a highest id of 7, this adds batches 8 and 9 with ten pages each
    // and batch 10 with three. The old failed batches stay in the list.
    for (qsizetype from = 0; from < failed.size(); from += retryBatchPages) {
        SummaryBatch batch;
        batch.id = id++;
        batch.pages = failed.mid(from, retryBatchPages);
        for (int page : std::as_const(batch.pages))
            job.ledger[page] = PageCoverage::pending;
        job.batches << std::move(batch);
    }
    start(std::move(job), std::move(context), std::move(conversations));
}

void SummaryJobRunner::saveJob()
{
    if (!m_job)
        return;
    // Encoding here fixes the content at this moment, so later changes to m_job cannot reach a
    // write that is still queued.
    core::Result<QByteArray, core::FileError> bytes = jobfiles::encode(*m_job);
    if (!bytes)
        return;
    // The future is not kept: a save that fails leaves the previous file, and the job in memory is
    // what the panel shows.
    [[maybe_unused]] const QFuture<void> written = QtConcurrent::run(
        &m_writer, &writeJobFile, m_directory, m_job->conversationID, m_job->id, std::move(bytes).value());
}

void SummaryJobRunner::waitForWrites()
{
    m_writer.waitForDone();
}

// Works on its own copy: the corrected state is returned, and the file keeps what it said until
// the next save.
std::optional<SummaryJob> SummaryJobRunner::resumable(SummaryJob job)
{
    // The app ended while the job worked.
    if (job.state == JobState::running || job.state == JobState::reducing)
        job.state = JobState::paused;
    if (job.state == JobState::paused || job.state == JobState::planned
        || (job.state == JobState::partial && job.hasUnfinishedPages()))
        return job;
    return std::nullopt;
}

std::optional<SummaryJob> SummaryJobRunner::loadResumableJob(const QString &path) const
{
    std::optional<SummaryJob> job = jobfiles::load(path, m_now);
    if (!job)
        return std::nullopt;
    return resumable(std::move(*job));
}

QList<SummaryJob> SummaryJobRunner::resumableJobs(const QUuid &conversationID) const
{
    QList<SummaryJob> jobs;
    for (SummaryJob &job : jobfiles::loadAll(m_directory, conversationID, m_now)) {
        if (std::optional<SummaryJob> offered = resumable(std::move(job)))
            jobs << std::move(*offered);
    }
    // Stable, so jobs with the same updatedAt stay in the order they were loaded.
    std::stable_sort(
        jobs.begin(), jobs.end(), [](const SummaryJob &a, const SummaryJob &b) { return a.updatedAt > b.updatedAt; });
    return jobs;
}

std::optional<SummaryJob> SummaryJobRunner::strandedJob(
    const ConversationScope &scope, const std::function<bool(const QUuid &)> &hasConversationFile) const
{
    if (!scope.lernitID)
        return std::nullopt;
    std::optional<SummaryJob> newest;
    for (const QUuid &conversationID : jobfiles::conversationsWithJobs(m_directory)) {
        // A conversation that has a file offers its own jobs through resumableJobs().
        if (hasConversationFile(conversationID))
            continue;
        for (SummaryJob &job : jobfiles::loadAll(m_directory, conversationID, m_now)) {
            if (job.componentRef.lernitID != *scope.lernitID || job.componentRef.componentID != scope.componentID)
                continue;
            std::optional<SummaryJob> offered = resumable(std::move(job));
            // Jobs from 09:00, 11:00 and 10:00 leave the 11:00 one; on a tie the first one found
            // stays.
            if (offered && (!newest || offered->updatedAt > newest->updatedAt))
                newest = std::move(offered);
        }
    }
    return newest;
}

void SummaryJobRunner::adoptJob(SummaryJob job, const QUuid &conversationID)
{
    if (m_task)
        return;
    // Kept before it is overwritten, because the move needs the old conversation to find the file.
    const QUuid from = job.conversationID;
    job.conversationID = conversationID;
    // Encoded before publishing, so a failure leaves both the published job and its file
    // untouched.
    core::Result<QByteArray, core::FileError> bytes = jobfiles::encode(job);
    if (!bytes)
        return;
    setJob(job);
    // Later saves use the new conversation's id and queue behind this move on the same thread.
    [[maybe_unused]] const QFuture<void> moved = QtConcurrent::run(
        &m_writer, &moveJobFile, m_directory, from, job.id, conversationID, std::move(bytes).value());
}

} // namespace ai::summaries
