// Summary runs through the map phase: waves, notes, splits, stop errors, rate limits, drops and
// the checks at the start of a run.

#include "SummaryRunSupport.h"

namespace {

using namespace ai::summaries;
using namespace summary_run;
using summary_test::pageRange;

// Drives the map phase from planned batches to a page ledger and checks which requests went out,
// in what grouping, and how the job ended. The plan sets the pages per batch and the concurrency,
// the runner sends a wave of batches and records the outcome of each page, and the notes then go
// to the reduce. The provider's rules decide which pages are answered, left out or refused. The
// fixture also logs every phase and the number of running batches at each job change, which is how
// the tests can see waves that are already over.
TEST_F(SummaryRun, ReadsTheDeckInWavesAndAddsTheSummaryToTheConversation)
{
    NotesProvider provider(server, {.noContent = {4}});
    open(deck(7, {4}));
    const SummaryJob planned = plan(connect(), 2);
    ASSERT_EQ(planned.batches.size(), 4);
    runToEnd(planned);

    EXPECT_EQ(provider.mapRequests(), (QList<QList<int>> {{1, 2}, {3, 4}, {5, 6}, {7}}));
    EXPECT_EQ(provider.reduceCount(), 1);
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(job.state, JobState::complete);
    // Four map requests and one reduce. The provider reports 100 prompt tokens for each, which
    // gives the 500 input tokens below.
    EXPECT_EQ(job.requestsMade, 5);
    EXPECT_EQ(job.ledger.value(4), PageCoverage::noContent);
    EXPECT_EQ(job.ledger.value(7), PageCoverage::summarised);
    EXPECT_EQ(job.usage.inputTokens, 500);
    EXPECT_EQ(firstWave(), 2);
    // The phase names the first batch of a wave. With two batches at a time the waves start at
    // batches 1 and 3.
    EXPECT_TRUE(phases.contains(QStringLiteral("Reading pages \u2014 batch 1 of 4")));
    EXPECT_TRUE(phases.contains(QStringLiteral("Reading pages \u2014 batch 3 of 4")));
    EXPECT_TRUE(phases.contains(QStringLiteral("Writing the summary")));
    EXPECT_EQ(runner().phase(), QStringLiteral("Summary complete"));
    EXPECT_FALSE(runner().hasRunTask());

    const QList<AIMessage> added = messages();
    ASSERT_EQ(added.size(), 2);
    const AIMessage &question = added[0];
    const AIMessage &answer = added[1];
    EXPECT_EQ(question.text, QStringLiteral("Summarise pages 1\u20137 (concise)"));
    EXPECT_EQ(question.attachmentLabels, QStringList {QStringLiteral("7 pages")});
    EXPECT_EQ(question.task, QStringLiteral("deckSummary"));
    EXPECT_EQ(answer.kind, ai::conversations::MessageKind::summary(job.id));
    EXPECT_EQ(answer.task, QStringLiteral("deckSummary"));
    EXPECT_EQ(answer.text, QStringLiteral("The deck in short, see [p1]."));
    EXPECT_EQ(answer.grounding, ai::grounding::GroundingBadge::CourseMaterial);
    // The provider's summary cites [p1], and that marker has to become a citation on the answer.
    ASSERT_EQ(answer.citations.size(), 1);
    EXPECT_EQ(answer.usage, job.usage); // the whole job's, not the final reply's
    EXPECT_EQ(answer.adaptationNotes, QStringList {job.coverageText()});
    EXPECT_EQ(job.resultMessageID, answer.id);
    const auto pack = store().currentConversation()->sourcePacks.value(*question.sourcePackID);
    EXPECT_EQ(pack.scopeDescription, QStringLiteral("Pages 1\u20137 of \u201CSorting\u201D (deck summary)"));
    EXPECT_EQ(onDisk()->state, JobState::complete);
}

TEST_F(SummaryRun, PagesLeftOutGoOnceMoreInSplitBatchesThenFail)
{
    NotesProvider provider(server, {.leftOutOnce = {3, 4, 5}, .leftOutAlways = {5}});
    open(deck(5));
    runToEnd(plan(connect(), 5));

    // The first reply lacks pages 3, 4 and 5. These three are split in half, rounded down, into
    // {3} and {4, 5}, and sent once more. Pages 1 and 2 already have notes and are not asked for
    // again.
    EXPECT_EQ(provider.mapRequests(), (QList<QList<int>> {{1, 2, 3, 4, 5}, {3}, {4, 5}}));
    const SummaryJob &job = *runner().job();
    // Two new batches went out, but they count as one retry of the batch they came from.
    EXPECT_EQ(job.retriesUsed, 1);
    ASSERT_EQ(job.batches.size(), 3);
    EXPECT_EQ(job.batches[1].id, 1);
    // The split batch takes over the attempt of its parent, so its own request is the second. That
    // is why page 5, left out again, fails and is not split further.
    EXPECT_EQ(job.batches[2].attempts, 2);
    EXPECT_EQ(job.ledger.value(4), PageCoverage::summarised);
    EXPECT_EQ(job.ledger.value(5), PageCoverage::failed);
    EXPECT_EQ(job.state, JobState::partial);
    EXPECT_EQ(runner().phase(), QStringLiteral("Partial summary"));
}

TEST_F(SummaryRun, AStopErrorWithNoNoteFailsTheJob)
{
    NotesProvider provider(server, {.unauthorised = {1, 2, 3, 4, 5, 6}});
    open(deck(6));
    runToEnd(plan(connect(), 2));
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(provider.asked().size(), 2); // the first wave, then nothing
    EXPECT_EQ(job.state, JobState::failed);
    EXPECT_EQ(runner().phase(), texts::noPageSummarised());
    // The third batch was never sent, hence no attempts, but it is marked failed so that its pages
    // do not look as if they were still to come.
    EXPECT_EQ(job.batches[2].state, SummaryBatch::State::failed);
    EXPECT_EQ(job.batches[2].attempts, 0);
    EXPECT_EQ(job.ledger.value(6), PageCoverage::failed);
    EXPECT_EQ(onDisk()->state, JobState::failed);
    // With no note there is nothing to summarise, so not even the question is added to the
    // conversation.
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SummaryRun, AStopErrorAfterSomeNotesStillReducesThem)
{
    // Page 3 is in the second batch of the first wave. Its 401 stops further map requests, but the
    // note batch {1, 2} got in the same wave is kept.
    NotesProvider provider(server, {.unauthorised = {3}});
    open(deck(6));
    runToEnd(plan(connect(), 2));
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(provider.mapRequests(), (QList<QList<int>> {{1, 2}, {3, 4}}));
    // The provider applies this rule to map requests only, so the reduce is answered and the job
    // can end as partial.
    EXPECT_EQ(provider.reduceCount(), 1);
    EXPECT_EQ(job.state, JobState::partial);
    EXPECT_EQ(runner().phase(), texts::partialSummary());
    EXPECT_EQ(job.batches[2].attempts, 0);
    EXPECT_EQ(job.ledger.value(6), PageCoverage::failed);
    EXPECT_EQ(job.ledger.value(2), PageCoverage::summarised);
}

TEST_F(SummaryRun, ARateLimitMakesEveryLaterWaveOneBatch)
{
    NotesProvider provider(server, {.rateLimited = {1}});
    open(deck(6));
    runToEnd(plan(connect(), 1, 3));

    EXPECT_EQ(provider.mapRequests().size(), 6 + 2); // the client's own two retries of the refused one
    EXPECT_EQ(firstWave(), 3);
    // After the first wave no publication shows more than one batch at work.
    const qsizetype afterFirstWave = runningPerPublish.indexOf(0, runningPerPublish.indexOf(3));
    // The search starts at the publication with three running batches and takes the first one
    // after it with none, which marks the end of the wave. A result of -1 would mean that the wave
    // never ended.
    ASSERT_GE(afterFirstWave, 0);
    for (qsizetype i = afterFirstWave; i < runningPerPublish.size(); ++i)
        EXPECT_LE(runningPerPublish[i], 1) << i;
    const SummaryJob &job = *runner().job();
    // The batch fails only after the client has used up its retries. The slower pace of the later
    // waves does not give it another turn.
    EXPECT_EQ(job.batches[0].state, SummaryBatch::State::failed);
    EXPECT_TRUE(job.batches[0].failureReason.has_value());
    EXPECT_EQ(job.ledger.value(1), PageCoverage::failed);
    EXPECT_EQ(job.state, JobState::partial);
}

TEST_F(SummaryRun, ADroppedReplyFailsOnlyItsBatch)
{
    NotesProvider provider(server, {.dropped = {3}});
    open(deck(4));
    runToEnd(plan(connect(), 2));
    const SummaryJob &job = *runner().job();
    // A body cut short is no stop error: the batch fails with a reason, the other one keeps its
    // notes, and the summary is still written.
    EXPECT_EQ(job.batches[1].state, SummaryBatch::State::failed);
    EXPECT_TRUE(job.batches[1].failureReason.has_value());
    EXPECT_EQ(job.ledger.value(3), PageCoverage::failed);
    EXPECT_EQ(job.ledger.value(1), PageCoverage::summarised);
    EXPECT_EQ(job.state, JobState::partial);
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(SummaryRun, TheRunStartChecksSendNothing)
{
    NotesProvider provider(server, {});
    open(deck(3));
    const ai::AIConnection connection = connect();
    const SummaryJob planned = plan(connection, 2);

    SummaryJob changed = planned;
    // The plan belongs to one version of the document. With another fingerprint its page numbers
    // may point at different content, so the job fails instead of pausing.
    changed.componentRef.contentFingerprint = QStringLiteral("another-version");
    runToEnd(changed);
    EXPECT_EQ(runner().job()->state, JobState::failed);
    EXPECT_EQ(runner().phase(), texts::documentChanged());
    EXPECT_EQ(onDisk()->state, JobState::failed);

    SummaryJob orphan = planned;
    orphan.connectionID = QUuid::createUuid();
    runToEnd(orphan);
    // A missing connection only pauses the job, and so does missing consent below, because both
    // can be put right without making a new plan.
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_EQ(runner().phase(), texts::connectionRemoved());

    // The connection now points at a host nobody agreed to.
    ai::AIConnection moved = connection;
    // The server is the same, but the host name in the address is new. Consent goes with the
    // destination, so what was agreed for the old address does not carry over when the connection
    // is saved under the same ID.
    moved.baseURL = QUrl(QStringLiteral("https://localhost:%1/v1").arg(server.port()));
    ASSERT_TRUE(services->connections().save(moved, QStringLiteral("sk-test-123456"), {}).ok());
    runToEnd(planned);
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_EQ(runner().phase(), texts::consentMissing());
    EXPECT_EQ(onDisk()->state, JobState::paused);

    // Checked once at the end, this covers the planning and all three starts.
    EXPECT_TRUE(provider.asked().isEmpty());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SummaryRun, APauseDuringAWaveDropsItsRepliesAndResumeSendsThemAgain)
{
    NotesProvider provider(server, {.gate = "map"});
    open(deck(4));
    const SummaryJob planned = plan(connect(), 2, 1);
    runner().start(planned, m_deck->context.get(), &store());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldAt("map") == 1; }, 30'000));
    runner().pause();
    server.release("map");
    ASSERT_TRUE(test::waitForDetachedWork());
    EXPECT_EQ(runner().job()->state, JobState::paused);
    // Replies that arrive after a pause are thrown away, so the request is not counted and its
    // batch goes back to pending, in memory and on disk. A viewer that closes during a wave is
    // different: there the replies are kept.
    EXPECT_EQ(runner().job()->requestsMade, 0);
    EXPECT_EQ(runner().job()->batches[0].state, SummaryBatch::State::pending);
    EXPECT_EQ(onDisk()->requestsMade, 0);

    runToEnd(*runner().job());
    EXPECT_EQ(provider.mapRequests(), (QList<QList<int>> {{1, 2}, {1, 2}, {3, 4}}));
    EXPECT_EQ(runner().job()->state, JobState::complete);
    // The provider saw the first batch twice, but the job counts only requests whose replies it
    // used: two map requests and the reduce.
    EXPECT_EQ(runner().job()->requestsMade, 3);
}

} // namespace
