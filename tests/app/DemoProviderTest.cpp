// The demo's stand-in AI provider, answered through the app's real AI services: the demo tutor of
// tools/demo-platform over HTTPS on loopback with the demo's own authority, a connection made from
// the demo preset as the connection editor makes it, a real deck in a real study context, and the
// real client, conversation store, citation check, practice parser and summary runner. Also: the
// preset is listed only while the demo names the provider's address.

#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/grounding/ContextTestSupport.h"
#include "ai/practice/PracticeJson.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "app/DemoProviderPreset.h"
#include "core/DetachedTasks.h"
#include "core/PlatformHost.h"
#include "demo-platform/DemoTutorServer.h"
#include "support/Await.h"
#include "support/MissingPeer.h"
#include "support/Settle.h"

#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ai::conversations::AIMessage;
using ai::conversations::AIMessageState;
using ai::conversations::AISubmission;
using ai::conversations::AISubmitOutcome;
using ai::conversations::AITask;
using ai::grounding::CitationStrength;
using ai::grounding::SourceAttachment;

// Four slides on sorting; only page 3 speaks of pivots.
test::TestPdf::Deck sortingSlides()
{
    // Pages count from 1. Page 1 is on merge sort, pages 2 and 4 are on heaps and page 3 is on
    // quicksort, so a question about pivots has a single page that can support its answer.
    return extraction_test::linesDeck(4, [](int page) {
        if (page == 3) {
            // The question test looks for this line word for word in the reply, so the two must
            // change together.
            return QStringList {QStringLiteral("Quicksort chooses a pivot element at random"),
                QStringLiteral("and partitions the list around that pivot"),
                QStringLiteral("so the expected running time is n log n.")};
        }
        return context_test::goodLines(page == 1 ? QStringLiteral("merge sort") : QStringLiteral("heap"));
    });
}

// Gives each test its own folder, tutor, services and open deck. Tests that submit a question or
// task go through answer(), while the summary and connection tests take a connection from
// demoConnection() and drive the services themselves.
class DemoProvider : public testing::Test
{
protected:
    void SetUp() override
    {
        demo::DemoTutorServer::Settings settings;
        // Zero, so the tests spend no time on the delay between pieces of an answer.
        settings.pieceDelay = std::chrono::milliseconds(0);
        tutor = std::make_unique<demo::DemoTutorServer>(folder.filePath(QStringLiteral("demo-ca")), settings);
        // If set-up ends here, services is still null, which is why TearDown() checks it.
        if (!tutor->isListening())
            VARNEL_MISSING_PEER("the demo tutor did not start: " + tutor->errorString().toStdString());
        // The folder is new for each test, so ca.pem exists only once the tutor has been
        // constructed; reading it earlier would add no authority and the tutor's certificate would
        // not be trusted.
        transport.httpClient().addTrustedAuthorities(
            QSslCertificate::fromPath(folder.filePath(QStringLiteral("demo-ca/ca.pem"))));
        ai::AIServices::Parts parts;
        parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
        // A plain pointer to a fixture member: the transport has to stay alive as long as the
        // services do.
        parts.transport = &transport;
        // The port is known only after the tutor has started, so the catalogue with the demo
        // preset is built here for that address.
        parts.catalogue = app::catalogueForRun(
            ai::AIProviderCatalogue::loadBundled(), QStringLiteral("localhost:%1").arg(tutor->port()));
        // Both roots lie in the temporary folder, so no test sees what another has stored.
        parts.supportRoot = folder.filePath(QStringLiteral("support"));
        parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
        services = std::make_unique<ai::AIServices>(std::move(parts));
        deck = context_test::openStudyDeck(sortingSlides());
        // Needs the services and the deck made above. answer() and the summary test dereference
        // currentConversation(), so a conversation must be open before they run.
        store().newConversation(ai::grounding::scope(*deck->context));
    }
    void TearDown() override
    {
        if (services) {
            // The order matters: pausing the jobs stops new work, then the store finishes what it
            // has begun, then detached tasks end. Only after that may the services they work with
            // be destroyed.
            services->jobs().pause();
            EXPECT_TRUE(QTest::qWaitFor([this] { return !store().isBusy(); }, 20'000));
            EXPECT_TRUE(test::waitForDetachedWork());
        }
        // Not left to the destructors: deck is declared last and would be destroyed first, under
        // services that may still refer to its context. Here the deck, transport and tutor are all
        // still alive. After an early end of set-up this does nothing.
        services.reset();
    }

    ai::conversations::AIConversationStore &store() const { return services->conversations(); }

    // The learner's two clicks: the demo preset, then save (no key), and the destination agreed.
    ai::AIConnection demoConnection() const
    {
        const std::optional<ai::AIProviderPreset> preset
            = services->catalogue().preset(QString::fromLatin1(app::demoProviderPresetID));
        EXPECT_TRUE(preset);
        const ai::AIConnection made = services->connections().makeConnection(*preset, std::nullopt);
        EXPECT_TRUE(services->connections().save(made, std::nullopt, {}).ok());
        services->connections().recordDestinationConsent(made.id);
        // Read back by its id because the consent was recorded after the connection was made, and
        // the local copy does not show it. That copy is returned only if the lookup finds nothing.
        return services->connections().connection(made.id).value_or(made);
    }

    // Sends `submission` with the whole deck and waits for the answer; the answer message.
    AIMessage answer(AISubmission submission)
    {
        // This and the next line overwrite the caller's values, so a test sets only its question
        // or task.
        submission.connectionID = demoConnection().id;
        submission.attachments = {SourceAttachment::wholeDeck()};
        const AISubmitOutcome outcome = test::await(store().submit(submission, deck->context.get(), std::nullopt));
        // The ASSERT macros cannot be used in a function that returns a value, so a refused
        // submission is recorded as a failure and the function goes on.
        EXPECT_EQ(outcome.kind(), AISubmitOutcome::Case::sent) << outcome.debugText().toStdString();
        // The submission's outcome does not yet hold the answer, which arrives while the event
        // loop runs. Only an idle store makes the last message final.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !store().isBusy(); }, 20'000));
        const QList<AIMessage> &messages = store().currentConversation()->messages;
        // last() must not be called on an empty list; the default message makes the caller's
        // checks fail instead.
        return messages.isEmpty() ? AIMessage {} : messages.last();
    }

    static void expectVerifiedCitations(const AIMessage &message)
    {
        // Without this check an answer with no citations would pass, since the loop below would
        // have nothing to examine.
        EXPECT_FALSE(message.citations.isEmpty()) << message.text.toStdString();
        EXPECT_EQ(message.removedCitationCount, 0) << message.text.toStdString();
        for (const ai::grounding::Citation &citation : message.citations)
            EXPECT_EQ(citation.strength, CitationStrength::Supported) << citation.marker.toStdString();
    }

    // Members are destroyed from last to first, so the folder is removed only after everything
    // that keeps files in it is gone.
    QTemporaryDir folder;
    std::unique_ptr<demo::DemoTutorServer> tutor;
    ai::AITransport transport; // destroyed before the tutor
    std::unique_ptr<ai::AIServices> services;
    std::unique_ptr<context_test::StudyDeck> deck;
};

TEST_F(DemoProvider, AnswersAQuestionByQuotingThePagesThatHoldIt)
{
    AISubmission submission;
    submission.question = QStringLiteral("How does quicksort choose its pivot?");
    const AIMessage reply = answer(submission);

    EXPECT_EQ(reply.state, AIMessageState::Complete) << reply.text.toStdString();
    expectVerifiedCitations(reply);
    // The helper's own check only records a failure and continues, so the test has to stop here
    // before first() is called on an empty list.
    ASSERT_FALSE(reply.citations.isEmpty());
    EXPECT_EQ(reply.citations.first().marker, QStringLiteral("p3"));
    EXPECT_TRUE(reply.text.contains(QStringLiteral("Quicksort chooses a pivot element at random")));
    // The text itself has a single backslash. Finding it intact shows that the formula came
    // through the JSON, the stream and the store unchanged.
    EXPECT_TRUE(reply.text.contains(QStringLiteral("$$\\mathrm{score}(p)")));
    EXPECT_EQ(reply.grounding, ai::grounding::GroundingBadge::CourseMaterial);
    EXPECT_EQ(reply.requestedModel, QStringLiteral("demo-tutor"));
}

TEST_F(DemoProvider, WritesAPracticeSetThePracticeParserAccepts)
{
    AISubmission submission;
    submission.task = AITask::practice(4, QStringLiteral("mix"));
    const AIMessage reply = answer(submission);

    EXPECT_EQ(reply.kind, ai::conversations::MessageKind::practiceSet()) << reply.text.toStdString();
    ASSERT_TRUE(reply.structured);
    // Parses the stored structure again, as a reader of the message would; ok() has to hold before
    // the set is dereferenced.
    const auto set = ai::practice::PracticeJson::practiceSet(*reply.structured);
    ASSERT_TRUE(set.ok());
    ASSERT_EQ(set->items.size(), 4);
    // A mixed set starts with a multiple-choice item followed by a short answer; the types of the
    // other two are left open.
    EXPECT_EQ(set->items[0].type, QStringLiteral("mcq"));
    EXPECT_EQ(set->items[1].type, QStringLiteral("short"));
    // A missing list counts as empty, so an item without citations fails with size 0 instead of
    // dereferencing an empty optional.
    for (const auto &item : set->items)
        EXPECT_EQ(item.citations.value_or(QStringList {}).size(), 1) << item.question.toStdString();
    EXPECT_TRUE(reply.adaptationNotes.isEmpty());
}

TEST_F(DemoProvider, WritesFlashcardsThePracticeParserAccepts)
{
    AISubmission submission;
    submission.task = AITask::flashcards(3);
    const AIMessage reply = answer(submission);

    EXPECT_EQ(reply.kind, ai::conversations::MessageKind::flashcards()) << reply.text.toStdString();
    ASSERT_TRUE(reply.structured);
    // From here on this name hides the fixture's slide deck; the answer has already been made from
    // that one.
    const auto deck = ai::practice::PracticeJson::flashcards(*reply.structured);
    ASSERT_TRUE(deck.ok());
    ASSERT_EQ(deck->cards.size(), 3);
    // The list is optional, so the expected value is wrapped too: a card without citations
    // compares unequal instead of being dereferenced.
    EXPECT_EQ(deck->cards[0].citations, std::optional<QStringList>(QStringList {QStringLiteral("p1")}));
}

TEST_F(DemoProvider, SummarisesPagesThroughMapAndReduce)
{
    const ai::AIConnection connection = demoConnection();
    // Planning only prepares the job for pages 1 to 3 of the four; nothing is summarised until
    // start() is called with the result.
    const auto planned = test::await(
        services->jobs().plan(1, 3, ai::practice::SummaryStyle::concise, connection, ai::AIModelTier::everyday,
            deck->context.get(), store().currentConversation()->id, ai::summaries::JobLimits::standard()));
    ASSERT_TRUE(planned);
    services->jobs().start(planned->job, deck->context.get(), &store());
    // A run can also stop without success, so the end of running is only the signal to look at the
    // job's state below.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !services->jobs().isRunning(); }, 20'000));

    EXPECT_EQ(services->jobs().job()->state, ai::summaries::JobState::complete);
    EXPECT_EQ(services->jobs().phase(), QStringLiteral("Summary complete"));
    // A reference into the store's message list, taken only after the run has ended and no longer
    // adds to it.
    const AIMessage &summary = store().currentConversation()->messages.last();
    EXPECT_EQ(summary.state, AIMessageState::Complete);
    EXPECT_TRUE(summary.text.startsWith(QStringLiteral("Summary of pages 1\u20133"))) << summary.text.toStdString();
    expectVerifiedCitations(summary);
    EXPECT_EQ(summary.citations.size(), 3);
}

TEST_F(DemoProvider, PassesTheConnectionTestWithoutAKey)
{
    const ai::AIConnection connection = demoConnection();
    // The expected texts tell the two methods apart: one has to report the demo model among those
    // listed, the other has to quote the reply it received.
    const struct
    {
        ai::AIConnectionTestMethod method;
        QString summary;
    } cases[] = {{ai::AIConnectionTestMethod::models, QStringLiteral("including demo-tutor")},
        {ai::AIConnectionTestMethod::message, QStringLiteral("answered: \u201COK\u201D")}};
    for (const auto &c : cases) {
        const ai::AIClient::TestOutcome tested = test::await(
            services->client().testConnection(connection, services->connections().accountKey(), c.method));
        EXPECT_EQ(tested.result.outcome, ai::AIConnectionTestResult::Outcome::success)
            << tested.result.summary.toStdString();
        EXPECT_TRUE(tested.result.summary.contains(c.summary)) << tested.result.summary.toStdString();
    }
}

// This executable runs with the demo's variable set (see CMakeLists.txt).
TEST(DemoProviderPreset, IsListedOnlyWhileTheDemoNamesTheProvider)
{
    const ai::AIProviderCatalogue &bundled = ai::AIProviderCatalogue::loadBundled();
    ASSERT_FALSE(bundled.presets.isEmpty());
    // The preset must be absent from the bundled list, or finding it later would not show that the
    // demo run added it.
    EXPECT_FALSE(bundled.preset(QString::fromLatin1(app::demoProviderPresetID)));
    EXPECT_EQ(app::catalogueForRun(bundled, std::nullopt), bundled);

    const ai::AIProviderCatalogue demoRun = app::catalogueForRun(bundled, core::demoAIProviderHost());
    const auto preset = demoRun.preset(QString::fromLatin1(app::demoProviderPresetID));
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->displayName, QStringLiteral("Demo provider (this computer)"));
    EXPECT_EQ(preset->tier, QStringLiteral("local"));
    EXPECT_EQ(preset->authStyle, ai::AIAuthStyle::none);
    // The host and port come from the variable set for this executable, so this address must
    // change with it; the scheme and the /v1 path come from the preset.
    EXPECT_EQ(preset->baseURL(ai::AIWireProtocol::openAIChat, std::nullopt, std::nullopt),
        QStringLiteral("https://localhost:8445/v1"));
    // First among the providers on this computer; the bundled presets otherwise as they were.
    ai::AIProviderCatalogue without = demoRun;
    const qsizetype at = without.presets.indexOf(*preset);
    // indexOf gives -1 for a missing preset and 0 for the first entry. Both must stop the test,
    // because the entry at at - 1 is read below.
    ASSERT_GT(at, 0);
    // A local neighbour after it and one that is not local before it place the preset at the start
    // of a run of local providers.
    EXPECT_EQ(without.presets[at + 1].tier, QStringLiteral("local"));
    EXPECT_NE(without.presets[at - 1].tier, QStringLiteral("local"));
    // With the added entry taken out, the rest must equal the bundled catalogue, so any other
    // difference shows up here.
    without.presets.removeAt(at);
    EXPECT_EQ(without, bundled);
}

TEST(DemoProviderPreset, TheDemoVariableMustBeAPlainAddress)
{
    // The refused rows are blank or carry a scheme, a path, a user name or a space inside.
    // Whitespace at the ends alone is trimmed, as the last row shows.
    const struct
    {
        const char *value;
        std::optional<QString> host;
    } cases[] = {
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"https://localhost:8445", std::nullopt},
        {"localhost:8445/v1", std::nullopt},
        {"user@localhost:8445", std::nullopt},
        {"local host", std::nullopt},
        {" localhost:8445\n", QStringLiteral("localhost:8445")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::plainAuthority(c.value), c.host) << c.value;
}

} // namespace
