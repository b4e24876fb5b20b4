// Kills a process that works through a 40-batch deck summary at random moments, many times over,
// and checks after every kill what a fresh start of the app finds: a job file that loads without
// being set aside and is offered for resuming as paused, a conversation that holds the summary at
// most once; and that the run resuming it sends no batch whose reply had reached the file. A job
// that finishes before the kills run out is followed by another; the last run is left to finish,
// and every job's summary is then in the conversation exactly once.

#include "SummaryRunSupport.h"
#include "ai/summaries/JobState.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace {

using ai::conversations::AIMessage;
using ai::summaries::JobState;
using ai::summaries::PageCoverage;
using ai::summaries::SummaryBatch;
using ai::summaries::SummaryJob;
namespace jobfiles = ai::summaries::jobfiles;

// VARNEL_KILL_COUNT sets the number of kills for a longer run (20 by default);
// VARNEL_KILL_SEED repeats the random choices of an earlier run (the timing is the machine's).
int killCount()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("VARNEL_KILL_COUNT", &ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : 20;
}

quint32 killSeed()
{
    bool ok = false;
    const uint fromEnvironment = qEnvironmentVariable("VARNEL_KILL_SEED").toUInt(&ok);
    return ok ? fromEnvironment : QRandomGenerator::system()->generate();
}

constexpr int deckPages = 80; // two pages a batch: 40 batches
constexpr int waitMs = 60'000;

// QProcess::waitForFinished answers false for a process whose end an earlier wait already saw.
bool ended(QProcess &child)
{
    return child.state() == QProcess::NotRunning || child.waitForFinished(waitMs);
}

struct Helper
{
    QString supportRoot;
    QString deck;
    QString serverURL;
    QString authority;

    // Starts the helper and reads its first line.
    std::unique_ptr<QProcess> start(const QStringList &mode, QByteArray &output) const
    {
        auto child = std::make_unique<QProcess>();
        child->setProgram(QStringLiteral(AI_SUMMARY_KILL_HELPER));
        child->setArguments(QStringList {supportRoot, deck, serverURL, authority} + mode);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start();
        if (!child->waitForStarted(waitMs))
            return child;
        while (!output.contains('\n') && child->state() == QProcess::Running) {
            child->waitForReadyRead(waitMs);
            output += child->readAllStandardOutput();
        }
        output += child->readAllStandardOutput();
        return child;
    }
};

// What a fresh start of the app finds in the support root.
struct Found
{
    QString path; // the job file
    std::optional<SummaryJob> job; // the file as it reads
    QList<SummaryJob> offered; // the runner's resumable jobs of the conversation
    QList<AIMessage> questions; // deck summary questions in the conversation
    QList<AIMessage> answers; // summary answers of the job in the conversation
};

QStringList setAside(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files | QDir::Hidden);
}

Found look(const QString &supportRoot, const QUuid &jobID)
{
    Found found;
    ai::AITransport transport;
    ai::AIServices::Parts parts;
    parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
    parts.transport = &transport;
    parts.supportRoot = supportRoot;
    parts.cachesRoot = supportRoot + QStringLiteral("/caches");
    ai::AIServices services(std::move(parts));
    const QString directory = services.jobs().directory();
    found.path = jobfiles::jobFilePath(directory, summary_test::conversationID, jobID);
    found.job = jobfiles::load(found.path);
    found.offered = services.jobs().resumableJobs(summary_test::conversationID);
    EXPECT_FALSE(services.conversations().persistenceError().has_value());
    if (const std::optional<ai::conversations::AIConversation> conversation
        = services.conversations().conversation(summary_test::conversationID)) {
        for (const AIMessage &message : conversation->messages) {
            if (message.role == ai::AIRole::user && message.task == ai::summaries::requests::taskLabel())
                found.questions << message;
            if (message.kind == ai::conversations::MessageKind::summary(jobID))
                found.answers << message;
        }
    }
    EXPECT_EQ(setAside(jobfiles::conversationFolder(directory, summary_test::conversationID)), QStringList());
    EXPECT_EQ(setAside(QDir(directory).filePath(QStringLiteral("conversations"))), QStringList());
    return found;
}

bool finished(const SummaryJob &job)
{
    return job.state == JobState::complete || job.state == JobState::partial || job.state == JobState::failed;
}

// The checks every kill must pass; `before` is the job as the file read before the run, after
// `finishedJobs` others whose summaries are in the conversation.
void checkAfterKill(const Found &found, const SummaryJob &before, int finishedJobs)
{
    ASSERT_TRUE(found.job.has_value()) << "the job file does not load";
    const SummaryJob &job = *found.job;
    EXPECT_EQ(job.id, before.id);
    EXPECT_LE(found.answers.size(), 1);
    EXPECT_EQ(found.questions.size(), finishedJobs + found.answers.size());
    if (finished(job)) {
        EXPECT_EQ(job.state, JobState::complete);
        EXPECT_TRUE(found.offered.isEmpty());
        ASSERT_EQ(found.answers.size(), 1);
        EXPECT_EQ(job.resultMessageID, found.answers.first().id);
        return;
    }
    ASSERT_EQ(found.offered.size(), 1);
    EXPECT_EQ(found.offered.first().id, job.id);
    // Only a kill before the run's first save finds the job as planned.
    const JobState expected = job.state == JobState::planned ? JobState::planned : JobState::paused;
    EXPECT_EQ(found.offered.first().state, expected)
        << ai::summaries::rawValue(found.offered.first().state).toStdString();
    for (const SummaryBatch &batch : job.batches)
        EXPECT_NE(batch.state, SummaryBatch::State::running) << batch.id;
}

// Pages of the run's map requests whose batch was done in the file the run resumed from.
QList<int> resentDone(const QList<summary_run::Asked> &asked, int run, const SummaryJob &resumedFrom)
{
    QList<int> pages;
    for (const summary_run::Asked &request : asked) {
        if (request.run != run || request.reduce)
            continue;
        for (int page : request.pages) {
            if (resumedFrom.ledger.value(page, PageCoverage::pending) != PageCoverage::pending)
                pages << page;
        }
    }
    return pages;
}

struct Tally
{
    int kills = 0;
    int inMapPhase = 0; // the file had pending batches left
    int afterReduceSent = 0; // the killed run had sent its reduce request
    int answerBeforeJobSaved = 0; // the summary was in the conversation, the job not yet finished
    int lostWaves = 0; // the next run sent again batches the killed run had sent
    int savesCutShort = 0; // a job save's temporary file was left
};

qsizetype requestsOf(const QList<summary_run::Asked> &asked, int run)
{
    return std::count_if(
        asked.cbegin(), asked.cend(), [run](const summary_run::Asked &request) { return request.run == run; });
}

} // namespace

TEST(SummaryJobDurability, EveryKillLeavesAJobThatResumesWithoutSendingDoneBatchesAgain)
{
    test::HttpsTestServer server;
    summary_run::NotesProvider provider(server, {}, R"(/run/(\d+)/v1/chat/completions)");
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    Helper helper;
    helper.supportRoot = base.filePath(QStringLiteral("support"));
    helper.deck = base.filePath(QStringLiteral("deck.pdf"));
    helper.authority = base.filePath(QStringLiteral("ca.pem"));
    helper.serverURL = server.url(QStringLiteral("/")).toString().chopped(1);
    ASSERT_TRUE(test::TestPdf::writeDeck(helper.deck, summary_run::deck(deckPages)));
    {
        QFile file(helper.authority);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QSslCertificate &certificate : server.authorities())
            file.write(certificate.toPem());
    }

    // A new job in the conversation, planned by the helper (never killed while it plans).
    QByteArray output;
    const auto plan = [&]() -> std::optional<SummaryJob> {
        output.clear();
        std::unique_ptr<QProcess> planning = helper.start({QStringLiteral("plan")}, output);
        if (!ended(*planning) || output.trimmed() != QByteArray("P 40"))
            return std::nullopt;
        const Found found = look(helper.supportRoot, QUuid());
        return found.offered.size() == 1 ? std::optional<SummaryJob>(found.offered.first()) : std::nullopt;
    };
    std::optional<SummaryJob> first = plan();
    ASSERT_TRUE(first) << output.toStdString();
    SummaryJob before = *first;
    const QString jobFolder = jobfiles::conversationFolder(
        ai::AIFileStore::accountDirectory(helper.supportRoot, QStringLiteral("local")), before.conversationID);

    const quint32 seed = killSeed();
    std::printf("kill seed %u (VARNEL_KILL_SEED repeats it)\n", seed);
    QRandomGenerator random(seed);
    Tally tally;
    int run = 0;
    int jobs = 1;
    int finishedJobs = 0; // their summaries are in the conversation
    bool done = false;
    while (tally.kills < killCount()) {
        // A job finished before the kills ran out: the next one takes them.
        if (done) {
            ++finishedJobs;
            ++jobs;
            std::optional<SummaryJob> next = plan();
            ASSERT_TRUE(next) << output.toStdString();
            before = *next;
            done = false;
        }
        ++run;
        SCOPED_TRACE(run);
        // The kill lands after a random number of this run's requests (at most four waves, the
        // reduce request included) and a random while more: inside a request, a wave's save, the
        // finish.
        const qsizetype pendingBatches = std::count_if(before.batches.cbegin(), before.batches.cend(),
            [](const SummaryBatch &batch) { return batch.state == SummaryBatch::State::pending; });
        const qsizetype requests = random.bounded(0, int(std::min<qsizetype>(pendingBatches + 1, 8)) + 1);
        // The finish (source pack, conversation and index files, the job file) takes longer than
        // a map request's round.
        const bool afterTheReduceRequest = requests == pendingBatches + 1;
        const int extraMicroseconds = random.bounded(0, afterTheReduceRequest ? 400'000 : 40'000);
        output.clear();
        std::unique_ptr<QProcess> child = helper.start({QStringLiteral("run"), QString::number(run)}, output);
        ASSERT_EQ(output.left(1), QByteArray("R")) << output.toStdString();
        while (requestsOf(provider.asked(), run) < requests && child->state() == QProcess::Running)
            child->waitForFinished(1);
        QThread::usleep(extraMicroseconds);
        if (child->state() == QProcess::Running) {
            child->kill(); // SIGKILL
            ++tally.kills;
        }
        ASSERT_TRUE(ended(*child));
        output += child->readAllStandardOutput();

        // Before a runner is made for the folder again and tidies it.
        tally.savesCutShort
            += !QDir(jobFolder).entryList({QStringLiteral(".*.varnel-tmp-*")}, QDir::Files | QDir::Hidden).isEmpty();
        const Found found = look(helper.supportRoot, before.id);
        checkAfterKill(found, before, finishedJobs);
        if (::testing::Test::HasFailure())
            return;
        EXPECT_EQ(resentDone(provider.asked(), run, before), QList<int>());
        const QList<summary_run::Asked> asked = provider.asked();
        tally.afterReduceSent += std::any_of(asked.cbegin(), asked.cend(),
            [run](const summary_run::Asked &request) { return request.run == run && request.reduce; });
        tally.inMapPhase += found.job->hasUnfinishedPages();
        tally.answerBeforeJobSaved += !found.answers.isEmpty() && !finished(*found.job);
        before = *found.job;
        done = finished(before);
    }

    // The last run goes to its end.
    if (!done) {
        ++run;
        SCOPED_TRACE(run);
        output.clear();
        std::unique_ptr<QProcess> child = helper.start({QStringLiteral("run"), QString::number(run)}, output);
        ASSERT_EQ(output.left(1), QByteArray("R")) << output.toStdString();
        ASSERT_TRUE(ended(*child));
        output += child->readAllStandardOutput();
        ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0);
        EXPECT_TRUE(output.contains("\nE complete")) << output.toStdString();
        EXPECT_EQ(resentDone(provider.asked(), run, before), QList<int>());
    }

    const Found found = look(helper.supportRoot, before.id);
    checkAfterKill(found, before, finishedJobs);
    ASSERT_TRUE(found.job);
    EXPECT_EQ(found.job->state, JobState::complete);
    EXPECT_EQ(found.job->pagesWith(PageCoverage::summarised).size(), deckPages);
    // Every job's summary once, each after its own question.
    EXPECT_EQ(found.questions.size(), jobs);
    ASSERT_EQ(found.answers.size(), 1);
    EXPECT_EQ(found.job->resultMessageID, found.answers.first().id);
    EXPECT_EQ(found.answers.first().state, ai::conversations::AIMessageState::Complete);
    // A save cut short leaves its temporary file; the next start of the app removes it.
    EXPECT_EQ(
        QDir(jobFolder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System), QStringList());
    // Nothing is left to resume, and nothing more is sent.
    const qsizetype requests = provider.asked().size();
    output.clear();
    std::unique_ptr<QProcess> last = helper.start({QStringLiteral("run"), QString::number(++run)}, output);
    ASSERT_TRUE(ended(*last));
    EXPECT_EQ(output.trimmed(), QByteArray("N"));
    EXPECT_EQ(provider.asked().size(), requests);

    // Batches sent more than once: a kill between a wave's requests and its save loses the wave.
    const QList<summary_run::Asked> asked = provider.asked();
    tally.lostWaves = int(std::count_if(asked.cbegin(), asked.cend(), [](const summary_run::Asked &request) {
        return !request.reduce;
    })) - 40 * jobs;
    std::printf("%d kills over %d runs and %d jobs: %d in the map phase, %d after the reduce request, %d with the "
                "summary saved and the job not, %d in a job save; %d batches sent again, %lld requests in all\n",
        tally.kills, run, jobs, tally.inMapPhase, tally.afterReduceSent, tally.answerBeforeJobSaved,
        tally.savesCutShort, tally.lostWaves, qint64(asked.size()));
    server.stop();
}
