// Summary runs through pauses, the reduce stage and the finish: groups, failed replies, the job's
// own conversation, a finish that survived a kill and a deleted conversation.

#include "SummaryRunSupport.h"

namespace {

using namespace ai::summaries;
using namespace summary_run;
using summary_test::pageRange;

// Runs whole jobs against the NotesProvider test server and checks what is left behind once the
// pages have been read: the job's state and phase, its file, and the question and answer in the
// conversation. The usual path is plan, runToEnd and then assertions on the runner, the store and
// the provider's record of requests. Tests that step in during a wave start the runner themselves,
// wait until the server holds a map request, act, and only then release it. Failures are set
// through the provider's rules, so which request is refused depends on the page numbers it
// carries.
TEST_F(SummaryRun, LongNotesAreReducedInGroupsAndAFailedGroupIsNamed)
{
    // Eight notes of 2000 characters exceed the budget of a window of 8192, so they are reduced in
    // pairs: 1–2, 3–4, 5–6 and 7–8. Refusing the group that holds page 3 therefore costs page 4 as
    // well.
    NotesProvider provider(server, {.failedGroup = {3}, .noteLength = 2000});
    open(deck(8));
    runToEnd(plan(connect(8192), 4));

    // Two map requests, four groups of two, one final request over three partial summaries.
    EXPECT_EQ(provider.mapRequests().size(), 2);
    EXPECT_EQ(provider.reduceCount(), 5);
    EXPECT_NE(provider.lastBody().find("Group summary of p7."), std::string::npos);
    const SummaryJob &job = *runner().job();
    // Two map requests, the three groups that succeeded and the final one. The refused group
    // reached the provider, which counts five reduces, but is not counted by the job.
    EXPECT_EQ(job.requestsMade, 2 + 3 + 1);
    EXPECT_EQ(job.state, JobState::partial);
    EXPECT_EQ(runner().phase(), texts::partialSummary());
    const AIMessage &answer = messages().at(1);
    EXPECT_EQ(answer.adaptationNotes, (QStringList {job.coverageText(), texts::pagesLeftOut(2, {3, 4})}));
    const auto pack = store().currentConversation()->sourcePacks.value(*answer.sourcePackID);
    // The source pack holds only pages whose notes reached the final request, so the answer cannot
    // cite page 3 or 4.
    EXPECT_EQ(pack.pageNumbers(), (QList<qint64> {1, 2, 5, 6, 7, 8}));
}

TEST_F(SummaryRun, WhenEveryGroupFailsNoFinalRequestGoesOut)
{
    NotesProvider provider(server, {.failedGroup = {1, 3, 5, 7}, .noteLength = 2000});
    open(deck(8));
    runToEnd(plan(connect(8192), 4));

    // Only the four group requests arrive. With no partial summary to combine, a final request
    // would have nothing to say.
    EXPECT_EQ(provider.reduceCount(), 4);
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(job.requestsMade, 2);
    EXPECT_EQ(job.state, JobState::partial);
    EXPECT_EQ(runner().phase(), texts::partialSummary());
    // The pages were read, so the learner still gets a question and an answer, the latter marked
    // as failed with the error of the refused groups. A job without any note adds no messages at
    // all.
    ASSERT_EQ(messages().size(), 2);
    const AIMessage &answer = messages().at(1);
    EXPECT_EQ(answer.state, ai::conversations::AIMessageState::Failed);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->kind, QStringLiteral("invalidCredentials"));
    EXPECT_TRUE(answer.text.isEmpty());
    const auto pack = store().currentConversation()->sourcePacks.value(*answer.sourcePackID);
    // The pack exists, so its ID on the answer can be looked up, but it is empty because no page
    // contributed.
    EXPECT_TRUE(pack.chunks.isEmpty());
}

TEST_F(SummaryRun, AViewerThatClosesDuringAWavePausesTheJob)
{
    NotesProvider provider(server, {.gate = "map"});
    open(deck(4));
    runner().start(plan(connect(), 2, 1), m_deck->context.get(), &store());
    // The request must be waiting at the server before the viewer goes away. Otherwise the context
    // could vanish before the wave was sent, and a different case would be tested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldAt("map") == 1; }, 30'000));
    m_deck->context.reset();
    server.release("map");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !runner().isRunning(); }, 30'000));
    ASSERT_TRUE(test::waitForDetachedWork());

    EXPECT_EQ(provider.mapRequests(), (QList<QList<int>> {{1, 2}}));
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(job.state, JobState::paused);
    EXPECT_EQ(runner().phase(), texts::deckNotOpen());
    EXPECT_EQ(job.ledger.value(1), PageCoverage::summarised); // the wave's replies were for this deck
    // Only the first batch was sent, as the concurrency is one. The second stays pending instead
    // of failed, so a later run can take it up.
    EXPECT_EQ(job.batches[1].state, SummaryBatch::State::pending);
    EXPECT_EQ(onDisk()->state, JobState::paused);
}

TEST_F(SummaryRun, AJobWhoseAnswerIsAlreadyInItsConversationEndsWithoutARequest)
{
    NotesProvider provider(server, {});
    open(deck(3));
    runToEnd(plan(connect(), 3));
    ASSERT_EQ(runner().job()->state, JobState::complete);
    const qsizetype asked = provider.asked().size();

    // As a run killed after the messages were saved, before the finished job was.
    SummaryJob unsaved = *runner().job();
    // The ID is kept before it is cleared from the copy, to show below that the runner finds the
    // existing answer again and does not add a second one.
    const QUuid answerID = *unsaved.resultMessageID;
    unsaved.state = JobState::paused;
    unsaved.resultMessageID.reset();
    runToEnd(unsaved);

    EXPECT_EQ(provider.asked().size(), asked);
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(runner().job()->state, JobState::complete);
    EXPECT_EQ(runner().job()->resultMessageID, answerID);
    EXPECT_EQ(onDisk()->resultMessageID, answerID);
}

TEST_F(SummaryRun, TheSummaryGoesToTheJobsConversationWhateverIsOpen)
{
    NotesProvider provider(server, {});
    open(deck(3));
    const SummaryJob planned = plan(connect(), 3);
    // The learner moved to another conversation while the job ran.
    store().newConversation(ai::grounding::scope(*m_deck->context));
    const QUuid other = store().currentConversation()->id;
    // Guards the test itself: if both IDs were equal, the checks below would prove nothing.
    ASSERT_NE(other, planned.conversationID);
    runToEnd(planned);

    // The run must neither switch the open conversation nor write into it. The summary is only
    // visible after the job's own conversation is opened.
    EXPECT_EQ(store().currentConversation()->id, other);
    EXPECT_TRUE(store().currentConversation()->messages.isEmpty());
    store().openConversation(planned.conversationID);
    ASSERT_TRUE(store().currentConversation());
    EXPECT_EQ(store().currentConversation()->id, planned.conversationID);
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages().at(1).kind, ai::conversations::MessageKind::summary(planned.id));
}

TEST_F(SummaryRun, APictureOnlyPageGoesWithItsImageToAModelThatTakesImages)
{
    NotesProvider provider(server, {});
    open(deck(2, {}, {2}));
    ai::AIConnection connection = connect(std::nullopt, true, ai::Tri::yes);
    // The consent for images is separate from the one for the destination, which connect has
    // already recorded. It is set on the copy that goes to plan.
    connection.consent.imagesAcceptedAt = summary_test::at(1'700'000'000);
    runToEnd(plan(connection, 2));

    ASSERT_EQ(provider.asked().size(), 2);
    const std::string map = provider.bodies().front();
    EXPECT_NE(map.find("SOURCE [p2] \u2014 Sorting, page 2"), std::string::npos);
    EXPECT_NE(map.find("(no readable text on this page)"), std::string::npos);
    EXPECT_NE(map.find("Image of page 2 [p2]:"), std::string::npos);
    EXPECT_NE(map.find("data:image/jpeg;base64,"), std::string::npos);
    // Page 1 has readable text, so its image is not sent.
    EXPECT_EQ(map.find("Image of page 1"), std::string::npos);
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(job.ledger.value(1), PageCoverage::summarised);
    EXPECT_EQ(job.ledger.value(2), PageCoverage::summarisedFromImage);
}

TEST_F(SummaryRun, DeletingTheJobsConversationStopsItForGood)
{
    NotesProvider provider(server, {.gate = "map"});
    open(deck(4));
    const SummaryJob planned = plan(connect(), 2, 1);
    runner().start(planned, m_deck->context.get(), &store());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldAt("map") == 1; }, 30'000));
    store().deleteConversation(planned.conversationID);
    server.release("map");
    ASSERT_TRUE(test::waitForDetachedWork());
    // A write still in progress could put the job file back after the deletion, so the writes have
    // to finish before the file is looked for.
    runner().waitForWrites();

    EXPECT_FALSE(runner().job());
    EXPECT_FALSE(runner().isRunning());
    EXPECT_EQ(provider.asked().size(), 1);
    // The path is built from the planned job because the runner has no job any more, which also
    // rules out onDisk here.
    EXPECT_FALSE(QFileInfo::exists(jobfiles::jobFilePath(runner().directory(), planned.conversationID, planned.id)));
    EXPECT_TRUE(runner().resumableJobs(planned.conversationID).isEmpty());
}

TEST_F(SummaryRun, AFailedFinalReplyEndsThePartialSummaryWithItsError)
{
    NotesProvider provider(server, {.failedFinal = true});
    open(deck(3));
    runToEnd(plan(connect(), 3));

    const SummaryJob &job = *runner().job();
    EXPECT_FALSE(job.hasUnfinishedPages());
    EXPECT_EQ(job.state, JobState::partial);
    // One map request and the final one: unlike a refused group, a refused final request is
    // counted.
    EXPECT_EQ(job.requestsMade, 2);
    // The phase says what the job says, not that the pages were all read.
    EXPECT_EQ(runner().phase(), texts::partialSummary());
    ASSERT_EQ(messages().size(), 2);
    const AIMessage &answer = messages().at(1);
    EXPECT_EQ(answer.state, ai::conversations::AIMessageState::Failed);
    EXPECT_EQ(answer.error->kind, QStringLiteral("invalidCredentials"));
    EXPECT_EQ(answer.grounding, ai::grounding::GroundingBadge::CourseMaterial);
    EXPECT_EQ(answer.usage, job.usage);
}

} // namespace
