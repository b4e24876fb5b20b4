// The learner's path on to a whole-deck summary, through the app as main() builds it and driven
// through its widgets only: signed in, the platform's 60-page lecture deck in the viewer and a
// Chat Completions connection made, "Summarise deck…" opens the plan sheet, Start runs the job,
// Pause lands while a map request is still unanswered, the app quits and starts again in the same
// folders, the reopened panel offers the paused job with the notes it had, and Resume finishes it.
// The provider writes a note for every page it is sent and holds the request with the last page
// until the test lets it go, so the pause always finds batches done and one in flight.

#include "LearnerPathFixture.h"
#include "account/AuthenticationStore.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "app/shell/RootView.h"
#include "study/pdf/views/FittingPDFView.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

using namespace apptest;
using Phase = account::AuthenticationStore::Phase;
using ai::summaries::JobState;
using ai::summaries::SummaryBatch;

namespace {

// One Chat Completions stream holding `text` in a single delta, with the usage the runner counts.
std::string chatReply(const QString &text)
{
    const auto chunk = [](const QJsonObject &delta, const QJsonValue &finish) -> std::string {
        const QJsonObject choice {
            {QStringLiteral("index"), 0}, {QStringLiteral("delta"), delta}, {QStringLiteral("finish_reason"), finish}};
        const QJsonObject event {{QStringLiteral("id"), QStringLiteral("chatcmpl-summary")},
            {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
            {QStringLiteral("created"), 1766000000}, {QStringLiteral("model"), QStringLiteral("gpt-5-mini")},
            {QStringLiteral("choices"), QJsonArray {choice}}};
        return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
    };
    std::string stream
        = chunk(QJsonObject {{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), text}},
            QJsonValue::Null);
    stream += chunk(QJsonObject {}, QStringLiteral("stop"));
    stream += "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":100,\"completion_tokens\":10}}\n\n";
    return stream + "data: [DONE]\n\n";
}

// The provider of the deck summary: a note for each SOURCE page of a map request, a one-line
// answer to a question. A map request holding the deck's last page waits at the gate: a job of
// three batches sends it in its second wave, after the first wave's notes are kept.
class DeckNotesProvider
{
public:
    static constexpr const char *gate = "later-batches";
    static constexpr int lastPage = 60;
    static inline const QString answerText = QStringLiteral("The first slide names the lecture's key idea [p1].");

    explicit DeckNotesProvider(test::HttpsTestServer &server)
    {
        server.server().Post(
            "/p/v1/chat/completions", [this, &server](const httplib::Request &request, httplib::Response &response) {
                QString text;
                if (request.body.find("Cover every marker, in order") == std::string::npos) {
                    text = answerText;
                } else {
                    static const std::regex source(R"(SOURCE \[p(\d+)\])");
                    QList<int> pages;
                    for (auto it = std::sregex_iterator(request.body.begin(), request.body.end(), source);
                         it != std::sregex_iterator(); ++it)
                        pages << std::stoi((*it)[1].str());
                    if (pages.contains(lastPage))
                        server.held(gate, [](const httplib::Request &, httplib::Response &) {})(request, response);
                    for (int page : std::as_const(pages))
                        text += QStringLiteral("[p%1]\n- Key idea %1 and how it follows from the last.\n").arg(page);
                }
                {
                    std::lock_guard lock(m_mutex);
                    ++m_requests;
                }
                response.set_content(chatReply(text), "text/event-stream");
            });
    }

    int requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    int m_requests = 0;
};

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

    void click(const QString &name)
    {
        QWidget *widget = path.waitFor(name);
        ASSERT_NE(widget, nullptr) << "no " << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settlePath();
    }

    // Clicks a widget of that name once it is there and enabled.
    void clickEnabled(const QString &name)
    {
        QWidget *widget = path.waitFor(name);
        ASSERT_NE(widget, nullptr) << "no " << name.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isEnabled(); }, pathDeadline)) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settlePath();
    }

    void screenshot(const QString &name, QWidget *widget = nullptr)
    {
        const QString folder
            = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
            + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QWidget *shown = widget ? widget : path.window.data();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->grab().save(folder + QStringLiteral("/learner-path-summary-%1.png").arg(name)));
    }

    static void retype(QLineEdit *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        settlePath();
    }

    static void clickSection(app::RootView &root, app::RootView::Section section)
    {
        QListWidget *sidebar = root.sidebar();
        ASSERT_NE(sidebar, nullptr);
        for (int i = 0; i < sidebar->count(); ++i) {
            if (sidebar->item(i)->text() == app::RootView::rawValue(section)) {
                const QRect area = sidebar->visualItemRect(sidebar->item(i));
                QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, area.center());
                settlePath();
                return;
            }
        }
        FAIL() << "no sidebar row " << app::RootView::rawValue(section).toStdString();
    }

    // Opens the Lernit's deck from its page and waits for the first slide shown.
    // `fromResume`: Home's card opened the Lernit on the component studied last, which opens the
    // viewer by itself.
    void studyFromLernitPage(bool fromResume = false)
    {
        if (!fromResume) {
            ASSERT_NE(path.waitFor(QStringLiteral("lernit-detail-%1").arg(lernitID)), nullptr);
            ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("lernit-primary-study-button")));
        }
        ASSERT_NE(path.waitFor(QStringLiteral("component-viewer")), nullptr);
        auto *pages = path.waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
        ASSERT_NE(pages, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pages->document() && pages->document()->pageCount() == 60 && !pages->isRendering(); },
            pathDeadline));
    }

    // Signed in from the account button, the Lernit found in Explore and its deck in the viewer.
    void signInAndOpenDeck()
    {
        path.startApp();
        auto *root = path.waitFor<app::RootView>(QStringLiteral("root-view"));
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->isShowingWelcome(); }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("welcome-browse-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !root->isShowingWelcome(); }, pathDeadline));
        account::AuthenticationStore &session = path.stores().authentication();
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedOut; }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-account-button")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-sign-in-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedIn; }, pathDeadline))
            << session.errorMessage().value_or(QString()).toStdString();
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("account-done-button")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("account-sheet")); }, pathDeadline));

        ASSERT_NO_FATAL_FAILURE(clickSection(*root, app::RootView::Section::Explore));
        auto *search = path.waitFor<QLineEdit>(QStringLiteral("catalog-search-field"));
        ASSERT_NE(search, nullptr);
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::keyClicks(search, QStringLiteral("Topology"));
        QTest::keyClick(search, Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("lernit-card-%1").arg(lernitID)));
        ASSERT_NO_FATAL_FAILURE(studyFromLernitPage());
    }

    // A Chat Completions connection from the preset, to the provider by name, and the panel's
    // consent given.
    void connectProvider()
    {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("component-ask-ai")));
        ASSERT_NE(path.waitFor(QStringLiteral("ai-no-connection")), nullptr);
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-add-connection")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-preset-openai")));
        auto *protocol = path.waitFor<QComboBox>(QStringLiteral("ai-connection-protocol"));
        ASSERT_NE(protocol, nullptr);
        QTest::mouseClick(protocol, Qt::LeftButton);
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        protocol->setFocus(Qt::TabFocusReason);
        QTest::keyClick(protocol, Qt::Key_Home);
        const QString label = QStringLiteral("OpenAI-compatible Chat Completions");
        for (int i = 0; i < protocol->count() && protocol->currentText() != label; ++i)
            QTest::keyClick(protocol, Qt::Key_Down);
        ASSERT_EQ(protocol->currentText(), label);
        // The sign-in service is 127.0.0.1, and no AI connection may point at it.
        QUrl providerURL = path.provider().url(QStringLiteral("/p/v1"));
        providerURL.setHost(QStringLiteral("localhost"));
        auto *baseURL = path.waitFor<QLineEdit>(QStringLiteral("ai-connection-base-url"));
        ASSERT_NE(baseURL, nullptr);
        ASSERT_NO_FATAL_FAILURE(retype(baseURL, providerURL.toString()));
        auto *key = path.waitFor<QLineEdit>(QStringLiteral("ai-connection-key"));
        ASSERT_NE(key, nullptr);
        ASSERT_NO_FATAL_FAILURE(retype(key, QStringLiteral("sk-summary-5b2e81c9d0f4")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-connection-save")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return path.stores().aiServices().connections().connections().size() == 1; }, pathDeadline));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("ai-connection-editor")); }, pathDeadline));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-consent-continue")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("ai-consent-card")); }, pathDeadline));
    }

    // A question about the slide, sent from the composer, and its answer complete.
    void askQuestion()
    {
        QWidget *panel = path.find(QStringLiteral("ask-ai-panel"));
        ASSERT_NE(panel, nullptr);
        auto *question = panel->findChild<QPlainTextEdit *>();
        ASSERT_NE(question, nullptr);
        QTest::mouseClick(question->viewport(), Qt::LeftButton);
        QTest::keyClicks(question, QStringLiteral("What is this lecture about?"));
        settlePath();
        ASSERT_NO_FATAL_FAILURE(clickEnabled(QStringLiteral("ai-send")));
        ai::conversations::AIConversationStore &conversations = path.stores().aiServices().conversations();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto &conversation = conversations.currentConversation();
                return conversation && conversation->messages.size() >= 2 && !conversations.isBusy()
                    && !ai::conversations::isInFlight(conversation->messages.last().state);
            },
            pathDeadline));
        EXPECT_EQ(conversations.currentConversation()->messages.last().text, DeckNotesProvider::answerText);
    }

    ai::summaries::SummaryJobRunner &runner() { return path.stores().aiServices().jobs(); }

    qsizetype batchesIn(SummaryBatch::State state)
    {
        const auto &job = runner().job();
        if (!job)
            return 0;
        return std::count_if(job->batches.cbegin(), job->batches.cend(),
            [state](const SummaryBatch &batch) { return batch.state == state; });
    }

    // The runner's job as a failure shows it: its state, and each batch's pages and state.
    std::string describeJob()
    {
        const auto &job = runner().job();
        if (!job)
            return "no job";
        std::string text = "job state " + std::to_string(int(job->state)) + ", phase " + runner().phase().toStdString()
            + ", answered " + std::to_string(provider->requests()) + ", held "
            + std::to_string(path.provider().heldAt(DeckNotesProvider::gate)) + ";";
        for (const SummaryBatch &batch : job->batches)
            text += " [" + std::to_string(batch.pages.value(0)) + "-"
                + std::to_string(batch.pages.value(batch.pages.size() - 1)) + ": " + std::to_string(int(batch.state))
                + "]";
        return text;
    }

    // The demo learner is enrolled in it; its slides are the platform's 60-page lecture deck.
    static constexpr qint64 lernitID = 1001;
    // Declared before the app's peers: the provider's threads may still be in it until they stop.
    std::unique_ptr<DeckNotesProvider> provider;
    LearnerPathFixture path;
};

} // namespace

TEST_F(LearnerPathSummary, ChatCompletionsDeckSummaryPausedAcrossRestart)
{
    provider = std::make_unique<DeckNotesProvider>(path.provider());
    ASSERT_NO_FATAL_FAILURE(signInAndOpenDeck());
    ASSERT_NO_FATAL_FAILURE(connectProvider());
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
    ASSERT_NO_FATAL_FAILURE(studyFromLernitPage(true));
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
    ASSERT_NO_FATAL_FAILURE(askQuestion());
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
