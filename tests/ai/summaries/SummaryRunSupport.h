#pragma once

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

namespace summary_run {

using ai::conversations::AIMessage;
using ai::summaries::JobLimits;
using ai::summaries::SummaryBatch;
using ai::summaries::SummaryJob;
using ai::summaries::SummaryJobRunner;
using ai::summaries::SummaryPlan;
namespace jobfiles = ai::summaries::jobfiles;

// What the provider was asked: the pages of a map request, or "reduce" with the note pages seen,
// and the run that asked (see NotesProvider's route).
struct Asked
{
    bool reduce = false;
    QList<int> pages;
    int run = 0;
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

    // Answers the requests of `route`; a first group in it numbers the run that sent each one (a
    // client of each run then has a base URL of its own).
    NotesProvider(test::HttpsTestServer &server, Rules rules, const std::string &route = "/v1/chat/completions")
        : m_rules(std::move(rules))
    {
        server.server().Post(route, [this, &server](const httplib::Request &request, httplib::Response &response) {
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
        const int run = request.matches.size() > 1 ? std::stoi(request.matches[1].str()) : 0;
        std::string text;
        {
            std::lock_guard lock(m_mutex);
            m_asked.append({reduce, pages, run});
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
inline test::TestPdf::Deck deck(int pageCount, const QList<int> &blank = {}, const QList<int> &pictures = {})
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

} // namespace summary_run
