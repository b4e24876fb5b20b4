#pragma once

// SummaryJobRunner: owns the deck summary job of the current account. It publishes the job, a
// one-line phase text and a running flag for the Ask-AI panel and the plan sheet; plans jobs from
// the open deck; stores and reloads job files (see SummaryJobFiles.h); and starts, pauses, resumes
// and retries the one run task that works through a job.
//
// The run task holds the runner weakly and runs the run loop handed in with setRunLoop(); without
// one it ends at once and leaves the job paused. At most one run task exists: start() and
// retryFailedPages() while a task runs pause it first, so two tasks never work on one job.
//
// Thread: GUI thread; job files are written on the runner's own writer thread, which first removes
// from the folder the runner is made for (or pointed at) the temporary files of saves a kill cut
// short. Ownership: the connection store is borrowed and must outlive the runner; the run task
// keeps only guarded pointers to the runner, the study context and the conversation store.
// Signals: jobChanged, phaseChanged, isRunningChanged, each only on a real change. Cancels: pause()
// cancels the run task (so does quitting the app); plan() stops reading pages at its next yield
// when its token is cancelled and plans the pages read so far.

#include "ai/client/AIClient.h"
#include "ai/client/ConversationScope.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnection.h"
#include "ai/practice/SummaryStyle.h"
#include "ai/summaries/JobLimits.h"
#include "ai/summaries/SummaryJob.h"
#include "ai/summaries/SummaryPlan.h"
#include "core/CancelToken.h"
#include "study/viewer/AIStudyContext.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace ai {
class AIConnectionStore;
}

namespace ai::summaries {

class SummaryJobRunner : public QObject
{
    Q_OBJECT
public:
    using Plan = SummaryPlan;
    using Clock = std::function<QDateTime()>;
    using MakeID = std::function<QUuid()>;
    // What a run task works with; the run loop re-checks the guarded pointers after every wait.
    struct RunInputs
    {
        QPointer<study::AIStudyContext> context;
        QPointer<conversations::AIConversationStore> conversations;
        core::CancelToken cancel;
    };
    // The body of a run task: it works through the runner's published job and ends the run with
    // endRun(cancel) unless it stops because it was cancelled.
    using RunLoop = std::function<QCoro::Task<>(QPointer<SummaryJobRunner> runner, RunInputs inputs)>;

    SummaryJobRunner(AIClient client, AIConnectionStore *connections, QString directory, QObject *parent = nullptr);
    // Cancels a run task still working and waits for the saves made; the job is left as last saved.
    ~SummaryJobRunner() override;

    const std::optional<SummaryJob> &job() const { return m_job; }
    const QString &phase() const { return m_phase; }
    bool isRunning() const { return m_isRunning; }
    const QString &directory() const { return m_directory; }
    const AIClient &client() const { return m_client; }
    AIConnectionStore *connections() const { return m_connections; }
    bool hasRunTask() const { return m_task.has_value(); }

    // Points the runner at another account's AI folder (the services clear the job after it).
    void setDirectory(const QString &directory);
    void setClock(Clock now, MakeID makeID);
    // The runner's clock and identifier maker, for the run loop's stamps and new messages.
    QDateTime now() const { return m_now(); }
    QUuid makeID() const { return m_makeID(); }
    void setRunLoop(RunLoop loop) { m_runLoop = std::move(loop); }

    // Plans a job over pages first…last of the context's deck (clamped to it) for the connection's
    // model of `tier`. None without a source extractor, when the clamped range is empty, or when
    // the context goes away while the pages are read.
    QCoro::Task<std::optional<Plan>> plan(int first, int last, practice::SummaryStyle style, AIConnection connection,
        AIModelTier tier, QPointer<study::AIStudyContext> context, QUuid conversationID, JobLimits limits,
        core::CancelToken cancel = {});

    // Pending pages of `pagesToSkip` become skipped, the job is published and saved as running,
    // and a run task starts. A task still running is paused first.
    void start(SummaryJob job, QPointer<study::AIStudyContext> context,
        QPointer<conversations::AIConversationStore> conversations, const QList<int> &pagesToSkip = {});
    // Cancels the run task; a running or reducing job becomes paused with its running batches
    // pending again, published and saved. Any other job is left as it is.
    void pause();
    // Ends the run task and forgets the job without saving it, once the saves already made have
    // landed: its conversation is being deleted, and its file must not come back.
    void dropJob();
    // Failed pages go back to pending in new batches of at most 10 (ids after the highest) and the
    // job starts again. Nothing happens without a job or without failed pages.
    void retryFailedPages(
        QPointer<study::AIStudyContext> context, QPointer<conversations::AIConversationStore> conversations);

    // The conversation's jobs that can be resumed (paused, planned, or partial with unfinished
    // pages; a file saved while running or reducing reads as paused), newest `updatedAt` first.
    QList<SummaryJob> resumableJobs(const QUuid &conversationID) const;
    // The newest resumable job of the component `scope` studies (its Lernit and component) left in
    // the folder of a conversation with no file: a summary started in a conversation that was still
    // empty, and the app closed before its answer came. No conversation would offer it again.
    // `hasConversationFile` tells the conversations that have a file (whatever is in it).
    std::optional<SummaryJob> strandedJob(
        const ConversationScope &scope, const std::function<bool(const QUuid &)> &hasConversationFile) const;
    // Publishes `job` as a job of `conversationID` and moves its file into that conversation's
    // folder on the writer thread (see jobfiles::move). Not while a run task works on a job.
    void adoptJob(SummaryJob job, const QUuid &conversationID);
    // One job file read as above; none when it is not resumable or does not load.
    std::optional<SummaryJob> loadResumableJob(const QString &path) const;
    // Writes the published job to its file: encoded here, written in order on the runner's own
    // writer thread (the flush to disk takes longer than a frame). Failures leave the previous file
    // and are not reported.
    void saveJob();
    // Blocks until every save made so far has landed (before the job folders are removed).
    void waitForWrites();

    // For the run loop: publishes a changed job, sets the phase line, and ends the run of `cancel`
    // (not running, no task) unless another run has taken its place.
    void setJob(std::optional<SummaryJob> job);
    void setPhase(const QString &phase);
    void endRun(const core::CancelToken &cancel);

Q_SIGNALS:
    void jobChanged();
    void phaseChanged();
    void isRunningChanged();

private:
    static QCoro::Task<> runTask(QPointer<SummaryJobRunner> runner, RunLoop loop, RunInputs inputs);
    static std::optional<SummaryJob> resumable(SummaryJob job);
    void setRunning(bool running);
    void removeTemporaryFiles();

    AIClient m_client;
    AIConnectionStore *m_connections;
    QString m_directory;
    std::optional<SummaryJob> m_job;
    QString m_phase;
    bool m_isRunning = false;
    std::optional<core::CancelToken> m_task;
    RunLoop m_runLoop;
    Clock m_now = &QDateTime::currentDateTimeUtc;
    MakeID m_makeID = &QUuid::createUuid;
    // One thread: the saves of a job land in the order they were made.
    QThreadPool m_writer;
};

} // namespace ai::summaries
