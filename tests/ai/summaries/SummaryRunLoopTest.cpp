// Summary jobs run end to end: real decks written at test time and read by the real extractor, the
// real AI client against a provider on the HTTPS test server that writes a note for every SOURCE
// block it is sent (leaving pages out, finding nothing on some, failing some requests), the real
// conversation store and job files in a temporary folder.

#include "../client/AIClientTestSupport.h"
#include "SummaryJobSamples.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/grounding/ContextTestSupport.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobFiles.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "ai/summaries/SummaryRequests.h"
#include "ai/summaries/SummaryTexts.h"
#include "support/Await.h"
#include "support/Settle.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <set>

namespace {

using namespace ai::summaries;
using ai::conversations::AIMessage;
using summary_test::pageRange;

// What the provider was asked: the pages of a map request, or "reduce" with the note pages seen.
struct Asked
{
    bool reduce = false;
    QList<int> pages;
};

// A provider that answers map requests from the SOURCE markers of the request body and reduce
// requests with a short summary citing the first page it reads.
class NotesProvider
{
public:
    struct Rules
    {
        std::set<int> noContent; // answered NO_CONTENT
        std::set<int> leftOutOnce; // left out of the first request that holds them
        std::set<int> leftOutAlways;
        std::set<int> unauthorised; // a request holding one of them gets 401
        std::set<int> rateLimited; // … 429
        std::set<int> dropped; // … a body cut short
        std::set<int> failedGroup; // a group reduce holding one of them gets 401
        bool failedFinal = false; // the final reduce gets 401
        int noteLength = 20;
        std::string gate; // map requests wait here until the test releases them
    };

    NotesProvider(test::HttpsTestServer &server, Rules rules) : m_rules(std::move(rules))
    {
        server.server().Post(
            "/v1/chat/completions", [this, &server](const httplib::Request &request, httplib::Response &response) {
                answer(server, request, response);
            });
    }

    QList<Asked> asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    QList<QList<int>> mapRequests() const
    {
        QList<QList<int>> pages;
        for (const Asked &asked : asked()) {
            if (!asked.reduce)
                pages << asked.pages;
        }
        return pages;
    }
    qsizetype reduceCount() const { return asked().size() - mapRequests().size(); }
    std::string lastBody() const
    {
        std::lock_guard lock(m_mutex);
        return m_bodies.empty() ? std::string() : m_bodies.back();
    }
    std::vector<std::string> bodies() const
    {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

private:
    static QList<int> pagesIn(const std::string &body, const std::regex &pattern)
    {
        QList<int> pages;
        for (auto it = std::sregex_iterator(body.begin(), body.end(), pattern); it != std::sregex_iterator(); ++it)
            pages << std::stoi((*it)[1].str());
        return pages;
    }

    static bool holdsAny(const QList<int> &pages, const std::set<int> &set)
    {
        return std::any_of(pages.cbegin(), pages.cend(), [&](int page) { return set.count(page) > 0; });
    }

    void answer(test::HttpsTestServer &server, const httplib::Request &request, httplib::Response &response)
    {
        const bool reduce = request.body.find("Below are page-by-page notes for") != std::string::npos;
        if (!reduce && !m_rules.gate.empty())
            server.held(m_rules.gate, [](const httplib::Request &, httplib::Response &) {})(request, response);
        static const std::regex source(R"(SOURCE \[p(\d+)\])");
        static const std::regex note(R"(\[p(\d+)\]\\n)");
        const QList<int> pages = pagesIn(request.body, reduce ? note : source);
        std::string text;
        {
            std::lock_guard lock(m_mutex);
            m_asked.append({reduce, pages});
            m_bodies.push_back(request.body);
            if (reduce) {
                // The jobs here are concise: only group requests ask for the detailed summary.
                const bool group = request.body.find("Write a detailed summary") != std::string::npos;
                if ((group && holdsAny(pages, m_rules.failedGroup)) || (!group && m_rules.failedFinal)) {
                    response.status = 401;
                    response.set_content(R"({"error":{"message":"bad key"}})", "application/json");
                    return;
                }
                text = group ? "Group summary of p" + std::to_string(pages.value(0)) + "."
                             : std::string("The deck in short, see [p1].");
            } else {
                for (int page : pages) {
                    if (m_rules.leftOutAlways.count(page) || (m_rules.leftOutOnce.count(page) && !m_seen.count(page))) {
                        m_seen.insert(page);
                        continue;
                    }
                    m_seen.insert(page);
                    text += "[p" + std::to_string(page) + "]\n";
                    text += m_rules.noContent.count(page) ? std::string("NO_CONTENT")
                                                          : "- " + std::string(size_t(m_rules.noteLength), 'n');
                    text += "\n";
                }
            }
        }
        if (!reduce && holdsAny(pages, m_rules.unauthorised)) {
            response.status = 401;
            response.set_content(R"({"error":{"message":"bad key"}})", "application/json");
            return;
        }
        if (!reduce && holdsAny(pages, m_rules.rateLimited)) {
            server.rateLimited("0")(request, response);
            return;
        }
        if (!reduce && holdsAny(pages, m_rules.dropped)) {
            server.droppedBody("data: {\"choices\":[", 4096)(request, response);
            return;
        }
        // The stream helper writes the text into JSON as it is.
        std::string escaped;
        for (char c : text)
            escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::string body = aitest::chatStream({escaped});
        const std::string usage
            = "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":100,\"completion_tokens\":10}}\n\n";
        body.insert(body.rfind("data: [DONE]"), usage);
        response.set_content(body, "text/event-stream");
    }

    Rules m_rules;
    mutable std::mutex m_mutex;
    QList<Asked> m_asked;
    std::set<int> m_seen;
    std::vector<std::string> m_bodies;
};

// Page n holds two lines of its own; the pages in `blank` hold nothing, those in `pictures` only a
// picture.
test::TestPdf::Deck deck(int pageCount, const QList<int> &blank = {}, const QList<int> &pictures = {})
{
    test::TestPdf::Deck made;
    for (int page = 1; page <= pageCount; ++page) {
        test::TestPdf::DeckPage deckPage;
        if (pictures.contains(page)) {
            deckPage.image = true;
        } else if (!blank.contains(page)) {
            deckPage.lines = {QStringLiteral("Slide %1 on how heaps keep their order").arg(page),
                QStringLiteral("and why sifting down costs log n, case %1.").arg(page * 7)};
        }
        made.pages << deckPage;
    }
    return made;
}

class SummaryRun : public testing::Test
{
protected:
    SummaryRun()
    {
        transport.httpClient().addTrustedAuthorities(server.authorities());
        ai::AIServices::Parts parts;
        parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
        parts.transport = &transport;
        parts.supportRoot = root.filePath(QStringLiteral("support"));
        parts.cachesRoot = root.filePath(QStringLiteral("caches"));
        parts.sleep = aitest::recordingSleep(&waits);
        services = std::make_unique<ai::AIServices>(std::move(parts));
        QObject::connect(&runner(), &SummaryJobRunner::phaseChanged, [this] { phases << runner().phase(); });
        QObject::connect(&runner(), &SummaryJobRunner::jobChanged, [this] {
            if (!runner().job())
                return;
            qsizetype running = 0;
            for (const SummaryBatch &batch : runner().job()->batches)
                running += batch.state == SummaryBatch::State::running ? 1 : 0;
            runningPerPublish << running;
        });
    }
    ~SummaryRun() override
    {
        runner().pause();
        EXPECT_TRUE(test::waitForDetachedWork());
        services.reset();
    }

    SummaryJobRunner &runner() const { return services->jobs(); }
    ai::conversations::AIConversationStore &store() const { return services->conversations(); }

    ai::AIConnection connect(
        std::optional<qint64> contextWindow = std::nullopt, bool agreed = true, ai::Tri images = ai::Tri::unknown)
    {
        ai::AIConnection made = aitest::chatConnection(server);
        ai::AIModelCapabilityOverride layer;
        layer.contextWindowTokens = contextWindow;
        if (images != ai::Tri::unknown)
            layer.imageInput = images;
        made.capabilityOverrides.insert(made.defaultModel, layer);
        EXPECT_TRUE(services->connections().save(made, QStringLiteral("sk-test-123456"), {}).ok());
        if (agreed)
            services->connections().recordDestinationConsent(made.id);
        return services->connections().connection(made.id).value_or(made);
    }

    void open(const test::TestPdf::Deck &pdf) { m_deck = context_test::openStudyDeck(pdf); }

    SummaryJob plan(const ai::AIConnection &connection, qint64 pagesPerBatch, qint64 concurrency = 2)
    {
        JobLimits limits = JobLimits::standard();
        limits.maxPagesPerBatch = pagesPerBatch;
        limits.concurrency = concurrency;
        std::optional<SummaryPlan> planned = test::await(runner().plan(1, 999, ai::practice::SummaryStyle::concise,
            connection, ai::AIModelTier::everyday, m_deck->context.get(), summary_test::conversationID, limits));
        EXPECT_TRUE(planned);
        return planned ? planned->job : SummaryJob {};
    }

    void runToEnd(const SummaryJob &job)
    {
        runner().start(job, m_deck->context.get(), &store());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !runner().isRunning(); }, 60'000));
        ASSERT_TRUE(test::waitForDetachedWork());
    }

    std::optional<SummaryJob> onDisk() const
    {
        runner().waitForWrites();
        return jobfiles::load(
            jobfiles::jobFilePath(runner().directory(), runner().job()->conversationID, runner().job()->id));
    }

    // Batches marked running when the first wave was formed.
    qsizetype firstWave() const
    {
        for (qsizetype running : runningPerPublish) {
            if (running > 0)
                return running;
        }
        return 0;
    }

    // The messages of the job's conversation, opened for the learner.
    QList<AIMessage> messages() const
    {
        if (!store().currentConversation() || store().currentConversation()->id != summary_test::conversationID)
            store().openConversation(summary_test::conversationID);
        return store().currentConversation() ? store().currentConversation()->messages : QList<AIMessage> {};
    }

    test::HttpsTestServer server;
    ai::AITransport transport; // destroyed before the server
    QTemporaryDir root;
    QList<double> waits;
    std::unique_ptr<ai::AIServices> services;
    std::unique_ptr<context_test::StudyDeck> m_deck;
    QStringList phases;
    QList<qsizetype> runningPerPublish;
};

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
    EXPECT_EQ(job.requestsMade, 5);
    EXPECT_EQ(job.ledger.value(4), PageCoverage::noContent);
    EXPECT_EQ(job.ledger.value(7), PageCoverage::summarised);
    EXPECT_EQ(job.usage.inputTokens, 500);
    EXPECT_EQ(firstWave(), 2);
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

    EXPECT_EQ(provider.mapRequests(), (QList<QList<int>> {{1, 2, 3, 4, 5}, {3}, {4, 5}}));
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(job.retriesUsed, 1);
    ASSERT_EQ(job.batches.size(), 3);
    EXPECT_EQ(job.batches[1].id, 1);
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
    EXPECT_EQ(job.batches[2].state, SummaryBatch::State::failed);
    EXPECT_EQ(job.batches[2].attempts, 0);
    EXPECT_EQ(job.ledger.value(6), PageCoverage::failed);
    EXPECT_EQ(onDisk()->state, JobState::failed);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SummaryRun, AStopErrorAfterSomeNotesStillReducesThem)
{
    NotesProvider provider(server, {.unauthorised = {3}});
    open(deck(6));
    runToEnd(plan(connect(), 2));
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(provider.mapRequests(), (QList<QList<int>> {{1, 2}, {3, 4}}));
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
    ASSERT_GE(afterFirstWave, 0);
    for (qsizetype i = afterFirstWave; i < runningPerPublish.size(); ++i)
        EXPECT_LE(runningPerPublish[i], 1) << i;
    const SummaryJob &job = *runner().job();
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
    changed.componentRef.contentFingerprint = QStringLiteral("another-version");
    runToEnd(changed);
    EXPECT_EQ(runner().job()->state, JobState::failed);
    EXPECT_EQ(runner().phase(), texts::documentChanged());
    EXPECT_EQ(onDisk()->state, JobState::failed);

    SummaryJob orphan = planned;
    orphan.connectionID = QUuid::createUuid();
    runToEnd(orphan);
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_EQ(runner().phase(), texts::connectionRemoved());

    // The connection now points at a host nobody agreed to.
    ai::AIConnection moved = connection;
    moved.baseURL = QUrl(QStringLiteral("https://localhost:%1/v1").arg(server.port()));
    ASSERT_TRUE(services->connections().save(moved, QStringLiteral("sk-test-123456"), {}).ok());
    runToEnd(planned);
    EXPECT_EQ(runner().job()->state, JobState::paused);
    EXPECT_EQ(runner().phase(), texts::consentMissing());
    EXPECT_EQ(onDisk()->state, JobState::paused);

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
    EXPECT_EQ(runner().job()->requestsMade, 0);
    EXPECT_EQ(runner().job()->batches[0].state, SummaryBatch::State::pending);
    EXPECT_EQ(onDisk()->requestsMade, 0);

    runToEnd(*runner().job());
    EXPECT_EQ(provider.mapRequests(), (QList<QList<int>> {{1, 2}, {1, 2}, {3, 4}}));
    EXPECT_EQ(runner().job()->state, JobState::complete);
    EXPECT_EQ(runner().job()->requestsMade, 3);
}

TEST_F(SummaryRun, LongNotesAreReducedInGroupsAndAFailedGroupIsNamed)
{
    NotesProvider provider(server, {.failedGroup = {3}, .noteLength = 2000});
    open(deck(8));
    runToEnd(plan(connect(8192), 4));

    // Two map requests, four groups of two, one final request over three partial summaries.
    EXPECT_EQ(provider.mapRequests().size(), 2);
    EXPECT_EQ(provider.reduceCount(), 5);
    EXPECT_NE(provider.lastBody().find("Group summary of p7."), std::string::npos);
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(job.requestsMade, 2 + 3 + 1);
    EXPECT_EQ(job.state, JobState::partial);
    EXPECT_EQ(runner().phase(), texts::partialSummary());
    const AIMessage &answer = messages().at(1);
    EXPECT_EQ(answer.adaptationNotes, (QStringList {job.coverageText(), texts::pagesLeftOut(2, {3, 4})}));
    const auto pack = store().currentConversation()->sourcePacks.value(*answer.sourcePackID);
    EXPECT_EQ(pack.pageNumbers(), (QList<qint64> {1, 2, 5, 6, 7, 8}));
}

} // namespace

namespace {

TEST_F(SummaryRun, WhenEveryGroupFailsNoFinalRequestGoesOut)
{
    NotesProvider provider(server, {.failedGroup = {1, 3, 5, 7}, .noteLength = 2000});
    open(deck(8));
    runToEnd(plan(connect(8192), 4));

    EXPECT_EQ(provider.reduceCount(), 4);
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(job.requestsMade, 2);
    EXPECT_EQ(job.state, JobState::partial);
    EXPECT_EQ(runner().phase(), texts::partialSummary());
    ASSERT_EQ(messages().size(), 2);
    const AIMessage &answer = messages().at(1);
    EXPECT_EQ(answer.state, ai::conversations::AIMessageState::Failed);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->kind, QStringLiteral("invalidCredentials"));
    EXPECT_TRUE(answer.text.isEmpty());
    const auto pack = store().currentConversation()->sourcePacks.value(*answer.sourcePackID);
    EXPECT_TRUE(pack.chunks.isEmpty());
}

TEST_F(SummaryRun, AViewerThatClosesDuringAWavePausesTheJob)
{
    NotesProvider provider(server, {.gate = "map"});
    open(deck(4));
    runner().start(plan(connect(), 2, 1), m_deck->context.get(), &store());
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

} // namespace

namespace {

TEST_F(SummaryRun, TheSummaryGoesToTheJobsConversationWhateverIsOpen)
{
    NotesProvider provider(server, {});
    open(deck(3));
    const SummaryJob planned = plan(connect(), 3);
    // The learner moved to another conversation while the job ran.
    store().newConversation(ai::grounding::scope(*m_deck->context));
    const QUuid other = store().currentConversation()->id;
    ASSERT_NE(other, planned.conversationID);
    runToEnd(planned);

    EXPECT_EQ(store().currentConversation()->id, other);
    EXPECT_TRUE(store().currentConversation()->messages.isEmpty());
    store().openConversation(planned.conversationID);
    ASSERT_TRUE(store().currentConversation());
    EXPECT_EQ(store().currentConversation()->id, planned.conversationID);
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages().at(1).kind, ai::conversations::MessageKind::summary(planned.id));
}

} // namespace

namespace {

TEST_F(SummaryRun, APictureOnlyPageGoesWithItsImageToAModelThatTakesImages)
{
    NotesProvider provider(server, {});
    open(deck(2, {}, {2}));
    ai::AIConnection connection = connect(std::nullopt, true, ai::Tri::yes);
    connection.consent.imagesAcceptedAt = summary_test::at(1'700'000'000);
    runToEnd(plan(connection, 2));

    ASSERT_EQ(provider.asked().size(), 2);
    const std::string map = provider.bodies().front();
    EXPECT_NE(map.find("SOURCE [p2] \u2014 Sorting, page 2"), std::string::npos);
    EXPECT_NE(map.find("(no readable text on this page)"), std::string::npos);
    EXPECT_NE(map.find("Image of page 2 [p2]:"), std::string::npos);
    EXPECT_NE(map.find("data:image/jpeg;base64,"), std::string::npos);
    EXPECT_EQ(map.find("Image of page 1"), std::string::npos);
    const SummaryJob &job = *runner().job();
    EXPECT_EQ(job.ledger.value(1), PageCoverage::summarised);
    EXPECT_EQ(job.ledger.value(2), PageCoverage::summarisedFromImage);
}

} // namespace

namespace {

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
    runner().waitForWrites();

    EXPECT_FALSE(runner().job());
    EXPECT_FALSE(runner().isRunning());
    EXPECT_EQ(provider.asked().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(jobfiles::jobFilePath(runner().directory(), planned.conversationID, planned.id)));
    EXPECT_TRUE(runner().resumableJobs(planned.conversationID).isEmpty());
}

} // namespace

namespace {

TEST_F(SummaryRun, AFailedFinalReplyEndsThePartialSummaryWithItsError)
{
    NotesProvider provider(server, {.failedFinal = true});
    open(deck(3));
    runToEnd(plan(connect(), 3));

    const SummaryJob &job = *runner().job();
    EXPECT_FALSE(job.hasUnfinishedPages());
    EXPECT_EQ(job.state, JobState::partial);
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
