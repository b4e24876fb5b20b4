// The learner's path on to a whole-deck summary, through the app as main() builds it and driven
// through its widgets only: signed in, the platform's 60-page lecture deck in the viewer and a
// Chat Completions connection made, "Summarise deck…" opens the plan sheet, Start runs the job,
// Pause lands while a map request is still unanswered, the app quits and starts again in the same
// folders, the reopened panel offers the paused job with the notes it had, and Resume finishes it.
// The provider writes a note for every page it is sent and holds the request with the last page
// until the test lets it go, so the pause always finds batches done and one in flight.

#include "DeckNotesProvider.h"
#include "LearnerPathFixture.h"
#include "LearnerPathSteps.h"
#include "account/AuthenticationStore.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobRunner.h"

#include <gtest/gtest.h>

using namespace apptest;
using Phase = account::AuthenticationStore::Phase;
using ai::summaries::JobState;
using ai::summaries::SummaryBatch;

namespace {

class LearnerPathSummary : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!path.ready())
            VARNEL_MISSING_PEER(path.whyNot.toStdString());
    }

    void TearDown() override
    {
        // A request still held would keep the provider's thread past the app.
        path.provider().release(DeckNotesProvider::gate);
    }

    void click(const QString &name) { steps.click(name); }
    void clickEnabled(const QString &name) { steps.clickEnabled(name); }
    void screenshot(const QString &name, QWidget *widget = nullptr) { steps.screenshot(name, widget); }
    ai::summaries::SummaryJobRunner &runner() { return steps.runner(); }
    qsizetype batchesIn(SummaryBatch::State state) { return steps.batchesIn(state); }

    std::string describeJob()
    {
        return "answered " + std::to_string(provider->requests()) + ", held "
            + std::to_string(path.provider().heldAt(DeckNotesProvider::gate)) + ", " + steps.describeJob();
    }

    // Declared before the app's peers: the provider's threads may still be in it until they stop.
    std::unique_ptr<DeckNotesProvider> provider;
    LearnerPathFixture path;
    LearnerPathSteps steps {path, QStringLiteral("learner-path-summary")};
};

} // namespace

TEST_F(LearnerPathSummary, ChatCompletionsDeckSummaryPausedAcrossRestart)
{
    provider = std::make_unique<DeckNotesProvider>(path.provider());
    ASSERT_NO_FATAL_FAILURE(steps.signInAndOpenDeck());
    ASSERT_NO_FATAL_FAILURE(steps.connectProvider());
    // Nothing asked first: the conversation holding the job is never saved before the quit.

    // 1. Summarise deck… from the panel's quick actions: the plan sheet, its plan, Start.
    ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("ai-quick-deck")));
    ASSERT_NE(path.waitFor(QStringLiteral("ai-deck-sheet")), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("ai-deck-prepare")));
    auto *start = path.waitFor(QStringLiteral("ai-deck-start"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, pathDeadline));
    // The estimate is laid out before the sheet is seen.
    auto *estimate = path.waitFor(QStringLiteral("ai-deck-estimate-pages"));
    ASSERT_NE(estimate, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return estimate->height() > 0; }, pathDeadline))
        << estimate->parentWidget()->height();
    settlePath();
    screenshot(QStringLiteral("1-plan-sheet"), path.find(QStringLiteral("ai-deck-sheet")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-deck-start")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("ai-deck-sheet")); }, pathDeadline));
    ASSERT_TRUE(runner().job().has_value());
    const QUuid jobID = runner().job()->id;
    const QUuid conversationID = runner().job()->conversationID;
    ASSERT_EQ(runner().job()->batches.size(), 3) << "the gate is for a job of two waves";

    // 2. The first wave's notes kept, the last batch waiting at the provider: Pause.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return batchesIn(SummaryBatch::State::done) == 2 && path.provider().heldAt(DeckNotesProvider::gate) == 1;
        },
        pathDeadline))
        << describeJob();
    EXPECT_TRUE(runner().isRunning());
    ASSERT_NE(path.waitFor(QStringLiteral("ai-deck-card")), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-deck-cancel-run")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !runner().isRunning() && runner().job() && runner().job()->state == JobState::paused; },
        pathDeadline));
    const qsizetype doneBeforeQuit = batchesIn(SummaryBatch::State::done);
    EXPECT_EQ(doneBeforeQuit, 2);
    EXPECT_EQ(batchesIn(SummaryBatch::State::pending), 1);

    // 3. Quit while paused and start again: the same deck, the panel, the job offered paused.
    path.closeApp();
    path.provider().release(DeckNotesProvider::gate);
    path.startApp();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return path.stores().authentication().phase() == Phase::signedIn; }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("home-continue-learning")));
    ASSERT_NO_FATAL_FAILURE(steps.studyFromLernitPage(true));
    if (!path.find(QStringLiteral("ask-ai-panel")))
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("component-ask-ai")));
    ASSERT_NE(path.waitFor(QStringLiteral("ai-deck-resume")), nullptr)
        << "current conversation "
        << (path.stores().aiServices().conversations().currentConversation()
                   ? path.stores().aiServices().conversations().currentConversation()->id.toString().toStdString()
                   : std::string("none"))
        << ", the job's " << conversationID.toString().toStdString() << ", resumable "
        << runner().resumableJobs(conversationID).size() << ", " << describeJob();
    ASSERT_TRUE(runner().job().has_value());
    ASSERT_TRUE(path.stores().aiServices().conversations().currentConversation().has_value());
    // The deck's conversation opened now took the job over.
    EXPECT_NE(path.stores().aiServices().conversations().currentConversation()->id, conversationID);
    EXPECT_EQ(runner().job()->conversationID, path.stores().aiServices().conversations().currentConversation()->id);
    EXPECT_EQ(runner().job()->id, jobID);
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_EQ(batchesIn(SummaryBatch::State::done), doneBeforeQuit);
    EXPECT_FALSE(runner().isRunning());
    screenshot(QStringLiteral("2-paused-card"), path.find(QStringLiteral("ai-deck-card")));
    // A question saves the conversation, and with it the job's place for every later start.
    ASSERT_NO_FATAL_FAILURE(steps.askQuestion(DeckNotesProvider::answerText));
    EXPECT_TRUE(path.stores().aiServices().conversations().hasConversationFile(runner().job()->conversationID));
    EXPECT_EQ(runner().resumableJobs(runner().job()->conversationID).size(), 1);

    // 4. Resume: only the batch left and the reduce go out, and the summary lands in the conversation.
    const int requestsBeforeResume = provider->requests();
    ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("ai-deck-resume")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !runner().isRunning() && runner().job() && runner().job()->state == JobState::complete; },
        pathDeadline))
        << describeJob();
    EXPECT_EQ(provider->requests() - requestsBeforeResume, 2);
    const auto &conversation = path.stores().aiServices().conversations().currentConversation();
    ASSERT_TRUE(conversation.has_value());
    ASSERT_EQ(conversation->messages.size(), 4);
    EXPECT_EQ(conversation->messages.last().kind, ai::conversations::MessageKind::summary(jobID));
    EXPECT_EQ(conversation->messages.last().state, ai::conversations::AIMessageState::Complete);
    settlePath();
    screenshot(QStringLiteral("3-summary"), path.find(QStringLiteral("ask-ai-panel")));
}
