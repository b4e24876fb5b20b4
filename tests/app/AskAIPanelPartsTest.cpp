// The Ask-AI panel's parts from above its floor, over the AI services built as the app builds them
// (temporary folders, keys in memory) with the real summary runner, whose run task here only waits
// for its pause: the runner's job as the deck-summary card sees it, the card's controls acting on
// the runner, offering a saved job, the plan sheet, and practice and flashcard bodies of answers.

#include "app/AskAIPanelParts.h"

#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/conversations/ConversationTestSupport.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/panel/DeckSummaryCard.h"
#include "ai/practice/PracticeJson.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobFiles.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "ai/summaries/SummaryJobSamples.h"
#include "ai/summaries/WaitingRunLoop.h"
#include "ai/summaries/views/FlashcardsView.h"
#include "ai/summaries/views/PracticeView.h"
#include "app/RunnerDeckSummaries.h"
#include "support/Settle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using ai::panel::DeckSummaryJob;
using ai::summaries::JobState;
using ai::summaries::PageCoverage;
using ai::summaries::SummaryJob;
using summary_test::sampleJob;

// Holds the services, the card's view of the runner and a study context for component 7. No test
// reaches a model, because the run loop set here replaces the real work.
class AskAIPanelParts : public ::testing::Test
{
protected:
    AskAIPanelParts()
    {
        ai::AIServices::Parts parts;
        parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
        parts.transport = &transport;
        parts.supportRoot = folder.filePath(QStringLiteral("support"));
        parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
        services = std::make_unique<ai::AIServices>(std::move(parts));
        // Set before any test calls start(), so that the first run already uses the waiting loop.
        runner().setRunLoop(waiting.loop());
        summaries = std::make_unique<app::RunnerDeckSummaries>(*services);
        catalogue::LernitComponent component;
        component.id = 7;
        component.type = QStringLiteral("pdf");
        study = std::make_unique<study::AIStudyContext>(study::ComponentStudyContext {}, component);
    }
    ~AskAIPanelParts() override
    {
        // Cancels the waiting loop, which has no other way to end; without this the wait below
        // could not succeed after a test that leaves a run going. Tests that never start a run
        // come here too, so pause() must accept an idle runner.
        runner().pause();
        EXPECT_TRUE(test::waitForDetachedWork());
    }

    ai::summaries::SummaryJobRunner &runner() const { return services->jobs(); }

    // Saved as the runner saves it, then no longer held.
    void saveOnly(const SummaryJob &job)
    {
        // saveJob() takes no job and writes the one held, so the job has to be handed over first.
        runner().setJob(job);
        runner().saveJob();
        // Saves land later than the call, so the file is awaited before the job is let go.
        runner().waitForWrites();
        runner().setJob(std::nullopt);
    }

    // The order of these members matters, as they are destroyed from the last to the first:
    // summaries refers to the services, and the services were given a pointer to the transport and
    // paths in this folder.
    QTemporaryDir folder;
    ai::AITransport transport;
    std::unique_ptr<ai::AIServices> services;
    // The loop handed to the runner shares these counters, so a task that is still ending can
    // count down whatever happens to this object.
    summary_test::WaitingLoop waiting;
    std::unique_ptr<app::RunnerDeckSummaries> summaries;
    std::unique_ptr<study::AIStudyContext> study;
};

TEST_F(AskAIPanelParts, TheCardSeesTheRunnersJobAsItsOwn)
{
    const struct
    {
        JobState state;
        DeckSummaryJob::State shown;
    } states[] = {
        {JobState::planned, DeckSummaryJob::State::planned},
        {JobState::running, DeckSummaryJob::State::running},
        {JobState::paused, DeckSummaryJob::State::paused},
        {JobState::reducing, DeckSummaryJob::State::reducing},
        {JobState::complete, DeckSummaryJob::State::complete},
        {JobState::partial, DeckSummaryJob::State::partial},
        {JobState::cancelled, DeckSummaryJob::State::cancelled},
        {JobState::failed, DeckSummaryJob::State::failed},
    };
    // Only the state differs between these jobs, so a state mapped to the wrong neighbour shows up
    // here.
    for (const auto &c : states)
        EXPECT_EQ(app::RunnerDeckSummaries::cardJob(sampleJob({1, 2, 3}, 1, c.state)).state, c.shown);

    // Twelve pages at four to a batch give three batches: 1 to 4, 5 to 8 and 9 to 12. The first
    // two are marked done and their pages summarised, and page 9 has failed, so the card must show
    // 2 of 3 finished with pages left over.
    SummaryJob job = sampleJob(summary_test::pageRange(1, 12), 4, JobState::partial);
    job.batches[0].state = ai::summaries::SummaryBatch::State::done;
    job.batches[1].state = ai::summaries::SummaryBatch::State::done;
    for (int page = 1; page <= 8; ++page)
        job.ledger[page] = PageCoverage::summarised;
    job.ledger[9] = PageCoverage::failed;
    const DeckSummaryJob card = app::RunnerDeckSummaries::cardJob(job);
    EXPECT_EQ(card.batchCount, 3);
    EXPECT_EQ(card.finishedBatchCount, 2);
    EXPECT_EQ(card.coverageText, job.coverageText());
    EXPECT_TRUE(card.hasUnfinishedPages);
    // Pages without content count as settled. The third batch is still not marked done, so the
    // flag follows the page ledger and not the batches.
    for (int page = 9; page <= 12; ++page)
        job.ledger[page] = PageCoverage::noContent;
    EXPECT_FALSE(app::RunnerDeckSummaries::cardJob(job).hasUnfinishedPages);

    QSignalSpy changed(summaries.get(), &ai::panel::DeckSummaries::changed);
    EXPECT_FALSE(summaries->job());
    runner().setJob(job);
    runner().setPhase(QStringLiteral("Partial summary"));
    // One signal for the job and one for the phase, both sent before the setters return, since no
    // event loop runs in between.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(summaries->job(), app::RunnerDeckSummaries::cardJob(job));
    EXPECT_EQ(summaries->phase(), QStringLiteral("Partial summary"));
    // Holding a job is not running it; only start() and the card's controls set a run going.
    EXPECT_FALSE(summaries->isRunning());
}

TEST_F(AskAIPanelParts, CancelPausesResumeRunsAgainAndRetrySendsTheFailedPages)
{
    // Three batches of ten pages, which the count after the retry builds on.
    const SummaryJob job = sampleJob(summary_test::pageRange(1, 30), 10, JobState::planned);
    runner().start(job, study.get(), &services->conversations());
    ASSERT_TRUE(summaries->isRunning());
    // Adding the card to the layout makes it a child of the window, which deletes it at the end of
    // the test.
    auto *card = new ai::panel::DeckSummaryCard(*summaries, study.get());
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->addWidget(card);
    window.show();
    // Handles pending events before the lookup, so the card has caught up with the runner's last
    // change. The button is searched again on each call instead of being kept across such changes.
    const auto button = [card](const char *name) {
        QApplication::processEvents();
        return card->findChild<QPushButton *>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(button("ai-deck-cancel-run")->isVisible());

    // Despite its name this button pauses: the job stays held in the paused state, so it can go on
    // later.
    QTest::mouseClick(button("ai-deck-cancel-run"), Qt::LeftButton);
    EXPECT_FALSE(runner().isRunning());
    ASSERT_TRUE(runner().job());
    EXPECT_EQ(runner().job()->state, JobState::paused);
    // The state on disk counts as much as the one in memory, because a later start of the app can
    // offer only what was saved.
    runner().waitForWrites();
    EXPECT_EQ(ai::summaries::jobfiles::load(
                  ai::summaries::jobfiles::jobFilePath(runner().directory(), job.conversationID, job.id))
                  ->state,
        JobState::paused);
    EXPECT_TRUE(card->isVisible());
    ASSERT_TRUE(button("ai-deck-resume")->isVisible());

    QTest::mouseClick(button("ai-deck-resume"), Qt::LeftButton);
    EXPECT_TRUE(runner().isRunning());
    EXPECT_EQ(runner().job()->state, JobState::running);
    // Resuming keeps the batches as they were and does not plan the pages anew.
    EXPECT_EQ(runner().job()->batches, job.batches);
    // The first run came from start() and the second from the resume button; a task counts itself
    // once its loop begins, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([this] { return *waiting.runs == 2; }));
    // Resume while running starts nothing more.
    summaries->resume(study.get());
    // The cancelled first loop may sleep up to 5 ms before it sees its token, so two can be live
    // for a moment. Once one is left, runs must still be 2; a third start would have raised it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return *waiting.live == 1; }));
    EXPECT_EQ(*waiting.runs, 2);

    // Stops the run before an edited copy of its job is put in its place.
    runner().pause();
    SummaryJob partial = *runner().job();
    partial.state = JobState::partial;
    // Page 4 lies in the first batch and page 17 in the second, so the failed pages come from
    // different batches.
    partial.ledger[4] = PageCoverage::failed;
    partial.ledger[17] = PageCoverage::failed;
    runner().setJob(partial);
    ASSERT_TRUE(button("ai-deck-retry")->isVisible());
    QTest::mouseClick(button("ai-deck-retry"), Qt::LeftButton);
    EXPECT_TRUE(runner().isRunning());
    // The three planned batches stay and the retry appends a fourth that holds just the two failed
    // pages, so pages already covered are not sent again.
    ASSERT_EQ(runner().job()->batches.size(), 4);
    EXPECT_EQ(runner().job()->batches.last().pages, QList<int>({4, 17}));
    EXPECT_TRUE(button("ai-deck-cancel-run")->isVisible());
}

TEST_F(AskAIPanelParts, TheNewestResumableJobIsOfferedOnlyWhenNoneIsHeld)
{
    SummaryJob older = sampleJob({1, 2, 3}, 3, JobState::paused);
    SummaryJob newer = sampleJob({4, 5, 6}, 3, JobState::running);
    newer.updatedAt = older.updatedAt.addSecs(60);
    SummaryJob finished = sampleJob({7, 8}, 2, JobState::complete);
    // The finished job has the latest time, 120 seconds after the oldest against 60 for the
    // running one, so picking by time alone would offer a job with nothing left to do.
    finished.updatedAt = older.updatedAt.addSecs(120);
    for (const SummaryJob &job : {older, newer, finished})
        saveOnly(job);

    // An unknown conversation gets nothing, even with three jobs on disk.
    summaries->offerResumable(QUuid::createUuid());
    EXPECT_FALSE(summaries->job());

    summaries->offerResumable(summary_test::conversationID);
    ASSERT_TRUE(runner().job());
    EXPECT_EQ(runner().job()->id, newer.id);
    // Saved while running: offered as paused, and not started.
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_FALSE(summaries->isRunning());

    // With the older job held, the same call must not swap in the newer one from disk, or the
    // learner would lose the job in view.
    runner().setJob(older);
    summaries->offerResumable(summary_test::conversationID);
    EXPECT_EQ(runner().job()->id, older.id);
}

TEST_F(AskAIPanelParts, ThePlanSheetOpensOverThePresenter)
{
    QWidget presenter;
    presenter.resize(700, 700);
    presenter.show();
    ai::AIConnection connection;
    connection.id = QUuid::createUuid();
    connection.name = QStringLiteral("Lab server");
    connection.baseURL = QUrl(QStringLiteral("https://models.example.org/v1"));
    connection.defaultModel = QStringLiteral("quick-model");
    // The call returns while the sheet is open, and the sheet deletes itself after closing, so a
    // guarded pointer is needed to watch it go.
    QPointer<QDialog> sheet
        = summaries->presentPlanSheet(study.get(), connection, ai::AIModelTier::everyday, &presenter);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("ai-deck-sheet"));
    EXPECT_EQ(sheet->parentWidget(), &presenter);
    // Blocks only the presenter's window and leaves the app's other windows usable.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());
    sheet->reject();
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return sheet.isNull(); }));
}

TEST_F(AskAIPanelParts, PracticeAndFlashcardAnswersGetTheirViews)
{
    ai::conversations::AIConversation conversation = conversationtest::conversation(1);
    ai::conversations::AIMessage answer = conversationtest::bareMessage(11, ai::AIRole::assistant);
    answer.kind = ai::conversations::MessageKind::practiceSet();
    answer.state = ai::conversations::AIMessageState::Complete;
    ai::practice::PracticeSet set;
    ai::practice::PracticeSet::Item item;
    item.id = QStringLiteral("q1");
    item.type = QStringLiteral("mcq");
    item.question = QStringLiteral("Which half is merged first?");
    item.options = QStringList {QStringLiteral("Left"), QStringLiteral("Right")};
    // Left is the right answer, while the test later chooses index 1, so the recorded attempt
    // cannot be mistaken for the solution.
    item.answerIndex = 0;
    set.items << item;
    answer.structured = ai::practice::PracticeJson::encoded(set);
    conversation.messages.append(answer);
    // Saved and opened before any choice is made: practiceAttempt() is asked by message and
    // question alone, with no conversation named.
    services->conversations().saveConversation(conversation);
    services->conversations().openConversation(conversation.id);

    const ai::panel::MessageBodies bodies = app::messageBodies(*services);
    QStringList opened;
    const auto opener = [&opened](const QString &marker) { opened << marker; };
    // The builder returns a widget without a parent, so the caller owns it; here the unique_ptr
    // deletes it.
    std::unique_ptr<QWidget> practice(bodies.practiceSet(answer, opener));
    auto *view = dynamic_cast<ai::summaries::views::PracticeView *>(practice.get());
    ASSERT_TRUE(view);
    // The learner's choice is recorded through the services' conversation store.
    view->choose(1);
    EXPECT_EQ(services->conversations().practiceAttempt(answer.id, QStringLiteral("q1")).chosenIndex, 1);

    ai::practice::Flashcards deck;
    deck.cards << ai::practice::Flashcards::Card {QStringLiteral("Merge"), QStringLiteral("Joins two sorted lists")};
    ai::conversations::AIMessage cards = answer;
    cards.kind = ai::conversations::MessageKind::flashcards();
    cards.structured = ai::practice::PracticeJson::encoded(deck);
    std::unique_ptr<QWidget> flashcards(bodies.flashcards(cards, opener));
    EXPECT_TRUE(dynamic_cast<ai::summaries::views::FlashcardsView *>(flashcards.get()));

    // What cannot be practised shows the message's text instead.
    ai::conversations::AIMessage broken = answer;
    const struct
    {
        const char *name;
        std::optional<QByteArray> payload;
    } payloads[] = {
        {"none", std::nullopt},
        {"not JSON", QByteArray("{\"items\": [")},
        {"wrong type", QByteArray("{\"items\": 3, \"cards\": 3}")},
        {"empty", QByteArray("{\"items\": [], \"cards\": []}")},
    };
    for (const auto &p : payloads) {
        broken.structured = p.payload;
        EXPECT_EQ(bodies.practiceSet(broken, opener), nullptr) << p.name;
        EXPECT_EQ(bodies.flashcards(broken, opener), nullptr) << p.name;
    }
    // Bodies that nobody filled in hold no builder, so a user of them must check before calling.
    EXPECT_EQ(ai::panel::MessageBodies {}.practiceSet, nullptr);
}

} // namespace

// A job is taken over only if its own conversation is not in the store and its component is that
// of the open conversation; among several such jobs the newest wins. The four jobs below each test
// one part of this rule.
TEST_F(AskAIPanelParts, AJobOfAConversationNeverSavedIsTakenOverByTheOpenConversationOfItsDeck)
{
    ai::conversations::AIConversationStore &store = services->conversations();
    ai::ConversationScope deck;
    deck.lernitID = 120;
    deck.componentID = 7;
    ai::ConversationScope otherComponent = deck;
    otherComponent.componentID = 8;

    // The summary was started in a new conversation; the app closed before its answer came.
    SummaryJob stranded = sampleJob({1, 2, 3, 4}, 2, JobState::running);
    stranded.conversationID = conversationtest::uuid(1);
    stranded.updatedAt = stranded.updatedAt.addSecs(60);
    SummaryJob olderStranded = sampleJob({5, 6}, 2, JobState::paused);
    olderStranded.conversationID = conversationtest::uuid(2);
    SummaryJob ofAnotherComponent = sampleJob({1, 2}, 2, JobState::paused);
    ofAnotherComponent.conversationID = conversationtest::uuid(3);
    ofAnotherComponent.componentRef.componentID = 8;
    // Newer than the stranded job by 60 seconds, and the saved conversation's job below by 120, so
    // going by time alone would pick one of these two instead.
    ofAnotherComponent.updatedAt = stranded.updatedAt.addSecs(60);
    // A saved conversation of the same deck keeps its own job.
    ASSERT_TRUE(store.appendToConversation(conversationtest::uuid(4), deck, {conversationtest::bareMessage(1)}, {}));
    SummaryJob ofASavedConversation = sampleJob({7, 8}, 2, JobState::paused);
    ofASavedConversation.conversationID = conversationtest::uuid(4);
    ofASavedConversation.updatedAt = stranded.updatedAt.addSecs(120);
    for (const SummaryJob &job : {stranded, olderStranded, ofAnotherComponent, ofASavedConversation})
        saveOnly(job);

    // For component 8 only one of the four jobs fits, and it must be taken although the saved
    // conversation's job is newer.
    store.newConversation(otherComponent);
    summaries->offerResumable(store.currentConversation()->id);
    ASSERT_TRUE(runner().job());
    EXPECT_EQ(runner().job()->id, ofAnotherComponent.id);
    // The takeover writes a file too, so it is awaited; then the job is released, because a held
    // job would keep the next offer from doing anything.
    runner().waitForWrites();
    runner().setJob(std::nullopt);

    store.newConversation(deck);
    const QUuid open = store.currentConversation()->id;
    summaries->offerResumable(open);
    ASSERT_TRUE(runner().job());
    EXPECT_EQ(runner().job()->id, stranded.id);
    // The job now belongs to the open conversation, while its id and batches stay, so work already
    // done is kept.
    EXPECT_EQ(runner().job()->conversationID, open);
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_EQ(runner().job()->batches, stranded.batches);
    EXPECT_FALSE(summaries->isRunning());

    // Its file moved: offered by its new conversation from now on, gone from the old folder.
    runner().waitForWrites();
    const QString directory = runner().directory();
    // Just the one job came along; the older stranded job of the same deck was not moved with it.
    EXPECT_EQ(runner().resumableJobs(open).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(ai::summaries::jobfiles::conversationFolder(directory, stranded.conversationID)));
    // The two jobs passed over keep their files in their own conversations' folders.
    EXPECT_TRUE(QFileInfo::exists(
        ai::summaries::jobfiles::jobFilePath(directory, olderStranded.conversationID, olderStranded.id)));
    EXPECT_TRUE(QFileInfo::exists(
        ai::summaries::jobfiles::jobFilePath(directory, ofASavedConversation.conversationID, ofASavedConversation.id)));
}
