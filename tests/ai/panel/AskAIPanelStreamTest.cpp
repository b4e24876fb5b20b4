// Answers reaching the Ask-AI panel from the HTTPS test server through everything the app puts in
// between: a question sent with the composer's Send button, the provider's documented stream of
// each wire protocol replayed in small pieces with pauses, Stop in the middle of an answer, and
// the failures the answer's error card explains. The finished text on the answer's view must be
// what the provider's official SDK (tools/provider-sdk-peer) assembles from the same bytes;
// without the peer that half is skipped (and fails under CI=true).

#include "AskAIPanelFixture.h"
#include "ai/client/ProviderSdkPeer.h"
#include "ai/conversations/StreamTestSupport.h"
#include "ai/panel/AssistantCard.h"
#include "ai/screens/views/AIConnectionEditor.h"
#include "rendering/views/AIMarkdownView.h"
#include "ui/views/ClampedText.h"

#include <QJsonArray>

#include <mutex>

using namespace askpanel;
using ai::conversations::AIMessageState;
using ai::panel::AIMessageView;
using ai::panel::AskAIPanel;

namespace {

using namespace std::chrono_literals;

// The key every saved test connection holds.
const QString savedKey = QStringLiteral("sk-test-123456");

// One row of the parameterised suite below. It configures the panel's connection and also tells
// the SDK peer how to read the same fixture, so both sides work from one definition.
struct DocumentedStream
{
    // Becomes the end of the test's name, so GoogleTest needs it to be unique in the table and
    // made of letters and digits.
    const char *name;
    ai::AIWireProtocol protocol;
    // Empty for the protocols that have no such choice; providerConnection() then puts in
    // "generateContent".
    const char *geminiAPI;
    // The peer's own word for the protocol. It is not a copy of the enum name: the Gemini row
    // pairs `gemini` with "geminiGenerate".
    const char *peerProtocol;
    const char *fixture;
};

// A new row here is a new test without further code, as long as its fixture file exists and the
// peer knows its protocol.
const DocumentedStream documentedStreams[] = {
    {"ChatCompletions", ai::AIWireProtocol::openAIChat, "", "openAIChat", "chat-completions-stream.txt"},
    {"Responses", ai::AIWireProtocol::openAIResponses, "", "openAIResponses", "responses-stream.txt"},
    {"AnthropicMessages", ai::AIWireProtocol::anthropicMessages, "", "anthropicMessages",
        "anthropic-messages-stream.txt"},
    {"Gemini", ai::AIWireProtocol::gemini, "generateContent", "geminiGenerate", "gemini-generate-stream.txt"},
};

// A file that can't be opened is recorded as a failure, but the function still returns, with empty
// bytes. ASSERT_TRUE is not possible here because it needs a void function.
QByteArray fixtureBytes(const char *name)
{
    QFile file(QStringLiteral(VARNEL_AI_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The panel with a provider that answers every request below /p the way the test last said, so
// one connection path serves all four protocols.
class AskAIPanelStreamTest : public AskAIPanelTest
{
protected:
    AskAIPanelStreamTest()
    {
        // The route stays the same for the whole test while the handler behind it changes. It runs
        // on the server's threads, so it touches nothing of the fixture but the two members
        // guarded by the mutex.
        server.server().Post("/p/.*", [this](const httplib::Request &request, httplib::Response &response) {
            httplib::Server::Handler handler;
            {
                // The lock covers only the count and the copy. Held while the handler runs, it
                // would make posts() block the GUI thread for as long as a slow or stalled answer
                // lasts.
                const std::lock_guard lock(m_mutex);
                ++m_posts;
                handler = m_handler;
            }
            // Until answerWith() is first called the handler is empty, and calling an empty
            // std::function throws.
            if (handler)
                handler(request, response);
        });
    }

    // Takes effect for requests that arrive afterwards; one already being answered goes on with
    // its own copy of the old handler.
    void answerWith(httplib::Server::Handler handler)
    {
        const std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }
    // Counts since the fixture was made and is not reset by answerWith(), so a test with several
    // cases compares it with an earlier value.
    int posts() const
    {
        const std::lock_guard lock(m_mutex);
        return m_posts;
    }

    ai::AIConnection providerConnection(ai::AIWireProtocol protocol, const char *geminiAPI = "")
    {
        ai::AIConnection connection = chatConnection(QStringLiteral("Provider"));
        connection.wireProtocol = protocol;
        // Whatever path a protocol's client adds to this base still begins with /p/ and so reaches
        // the one route of the constructor.
        connection.baseURL = server.url(QStringLiteral("/p/v1"));
        connection.dialect.geminiAPI = QString::fromLatin1(geminiAPI);
        if (connection.dialect.geminiAPI.isEmpty())
            connection.dialect.geminiAPI = QStringLiteral("generateContent");
        return saved(connection);
    }

    // Types a question and presses Send; waits until the send was handed over.
    void ask(const QString &text = QStringLiteral("What is quicksort?"))
    {
        type(text);
        send();
    }

    // The view of the conversation's last message (the answer), built.
    AIMessageView *answerView() const
    {
        // An absent conversation or an empty one gives a null view, which lets shownAnswer() be
        // polled before there is an answer.
        const auto &conversation = store().currentConversation();
        if (!conversation || conversation->messages.isEmpty())
            return nullptr;
        // The list builds rows near the view only, so without this the last message may have no
        // view to return.
        panel->messageList()->buildAllRows();
        return panel->messageList()->view(conversation->messages.last().id);
    }
    QString shownAnswer() const
    {
        // The view, its card and the card's markdown can each still be missing while an answer
        // starts; each of these reads as empty text.
        AIMessageView *view = answerView();
        if (!view || !view->card() || !view->card()->markdown())
            return {};
        return view->card()->markdown()->text();
    }

    bool answerEnded() const
    {
        // Both the message and the store must be at rest. An earlier finished answer meets this
        // too, so call it after ask() has handed the new question over.
        const auto &conversation = store().currentConversation();
        return conversation && !conversation->messages.isEmpty()
            && !ai::conversations::isInFlight(conversation->messages.last().state) && !store().isBusy();
    }

    // Every text the error card shows or says, its provider's message opened.
    static QString cardTexts(QWidget *card)
    {
        // findChildren() returns descendants without the card itself, so the card's own name and
        // description go in first.
        QStringList texts {card->accessibleName(), card->accessibleDescription()};
        for (QWidget *child : card->findChildren<QWidget *>()) {
            texts << child->accessibleName() << child->accessibleDescription();
            if (auto *clamped = qobject_cast<ui::ClampedText *>(child))
                texts << clamped->text();
            // Labels and buttons carry their words in a Qt property named "text". Widgets without
            // one give an invalid QVariant and are passed over.
            const QVariant text = child->property("text");
            if (text.isValid())
                texts << text.toString();
        }
        // The line break keeps neighbouring texts apart, so a search can't match across the end of
        // one and the start of the next.
        return texts.join(u'\n');
    }

private:
    // Guards the two members below, which the server's threads and the test's thread share;
    // mutable so that posts() can be const.
    mutable std::mutex m_mutex;
    httplib::Server::Handler m_handler;
    int m_posts = 0;
};

class PanelStreams : public AskAIPanelStreamTest, public testing::WithParamInterface<DocumentedStream>
{
};

TEST_P(PanelStreams, EndOnTheAnswersViewAsTheProvidersSdkAssemblesThem)
{
    const DocumentedStream &documented = GetParam();
    providerConnection(documented.protocol, documented.geminiAPI);
    // The same pieces go to the panel and to the peer, so a difference in the result can't come
    // from different cuts.
    const std::vector<std::string> pieces = streamtest::piecesOf(fixtureBytes(documented.fixture));
    answerWith(server.slowBody(pieces, 2ms, "text/event-stream"));
    makePanel();

    ask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerEnded(); }, 30'000));
    waitForAnswer();
    // One question makes one request: an answer that was fetched twice would show here even if its
    // text were right.
    EXPECT_EQ(posts(), 1);
    AIMessageView *view = answerView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->message().state, AIMessageState::Complete)
        << ai::conversations::messageStateName(view->message().state).toStdString();
    const QString shown = shownAnswer();
    EXPECT_FALSE(shown.isEmpty());
    // Compares what is drawn with what the store holds, so the later comparison with the SDK
    // covers both.
    EXPECT_EQ(shown, view->message().text);
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("ai-error-card")));

    // Comes after the panel's own checks, so they run with or without the peer. FAIL() returns, so
    // under CI the skip is not reached; CI must be exactly "true".
    if (const std::string missing = aitest::providerSdkPeerMissing(); !missing.empty()) {
        if (qgetenv("CI") == "true")
            FAIL() << "the provider SDK peer is required under CI: " << missing;
        GTEST_SKIP() << missing;
    }
    // Base64 carries the raw bytes through JSON, even if a piece ended inside a multi-byte
    // character.
    QJsonArray reads;
    for (const std::string &piece : pieces)
        reads.append(QString::fromLatin1(QByteArray::fromStdString(piece).toBase64()));
    const auto assembled = aitest::assembleWithProviderSdk(documented.peerProtocol, reads);
    // The result is either an error text or an object. std::get below would throw on the error, so
    // it is ruled out first.
    if (const auto *failure = std::get_if<std::string>(&assembled))
        FAIL() << *failure;
    EXPECT_EQ(shown, std::get<QJsonObject>(assembled).value(QLatin1String("text")).toString());
}

INSTANTIATE_TEST_SUITE_P(ProviderDocumentation, PanelStreams, testing::ValuesIn(documentedStreams),
    [](const testing::TestParamInfo<DocumentedStream> &info) { return std::string(info.param.name); });

TEST_F(AskAIPanelStreamTest, StopEndsTheAnswerWhereItIsAndGivesSendBack)
{
    providerConnection(ai::AIWireProtocol::openAIChat);
    std::vector<std::string> words;
    // The words alone come to 3,090 characters. In pieces of 40 that is at least 78, so with 20 ms
    // for each the answer runs for over 1.5 seconds and Stop can land inside it.
    for (int i = 0; i < 400; ++i)
        words.push_back("word" + std::to_string(i) + " ");
    const std::string body = aitest::chatStream(words);
    std::vector<std::string> pieces;
    for (size_t at = 0; at < body.size(); at += 40)
        pieces.push_back(body.substr(at, 40));
    struct Case
    {
        const char *name;
        httplib::Server::Handler handler;
        // Chooses both what to wait for before pressing Stop and which end state is expected.
        bool textArrives;
    };
    const std::vector<Case> cases = {
        {"mid-answer", server.slowBody(pieces, 20ms, "text/event-stream"), true},
        {"before any text", server.stalled(), false},
    };
    makePanel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.handler);
        // The cases share one fixture, so the second must look for a rise above the first one's
        // count.
        const int before = posts();
        ask();
        // "word0 word1" has 11 characters, so more than 20 shown guarantee the prefix checked
        // below. Without text, the request's arrival and the busy store show that there is
        // something to stop.
        if (c.textArrives)
            ASSERT_TRUE(QTest::qWaitFor([&] { return shownAnswer().size() > 20; }, 20'000));
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return posts() > before && store().isBusy(); }, 20'000));
        QAbstractButton *stop = button(QStringLiteral("ai-stop"));
        ASSERT_TRUE(stop && stop->isVisible() && stop->isEnabled());
        EXPECT_FALSE(shows(QStringLiteral("ai-send")));
        stop->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerEnded(); }, 20'000));
        waitForAnswer();

        AIMessageView *view = answerView();
        ASSERT_NE(view, nullptr);
        const auto &answer = view->message();
        EXPECT_NE(answer.state, AIMessageState::Complete);
        if (c.textArrives) {
            EXPECT_EQ(answer.state, AIMessageState::StoppedByUser)
                << ai::conversations::messageStateName(answer.state).toStdString();
            EXPECT_FALSE(answer.text.isEmpty());
            EXPECT_TRUE(QString::fromStdString(body).size() > answer.text.size());
            EXPECT_TRUE(answer.text.startsWith(QStringLiteral("word0 word1"))) << answer.text.toStdString();
            EXPECT_EQ(shownAnswer(), answer.text);
        } else {
            // With no text to keep, a stopped answer counts as failed and carries "Stopped." as
            // its error, unlike the stop in mid-answer.
            EXPECT_EQ(answer.state, AIMessageState::Failed)
                << ai::conversations::messageStateName(answer.state).toStdString();
            EXPECT_TRUE(answer.text.isEmpty());
            ASSERT_TRUE(answer.error);
            EXPECT_EQ(answer.error->message, QStringLiteral("Stopped."));
        }
        EXPECT_FALSE(shows(QStringLiteral("ai-stop")));
        EXPECT_TRUE(shows(QStringLiteral("ai-send")));
        type(QStringLiteral("And now?"));
        EXPECT_TRUE(button(QStringLiteral("ai-send"))->isEnabled());
    }
}

TEST_F(AskAIPanelStreamTest, FailuresShowTheErrorCardWithoutTheKey)
{
    const ai::AIConnection connection = providerConnection(ai::AIWireProtocol::openAIChat);
    const std::string partial = aitest::chatStream({"Quicksort "}).substr(0, 120);
    // The provider's message repeats the whole key. The card must contain the stored error message
    // and yet not the key, so the key has to be gone from that message already.
    const std::string echoedKey = "{\"error\":{\"message\":\"Incorrect API key provided: " + savedKey.toStdString()
        + ". You can find your API key in your account.\",\"type\":\"invalid_request_error\"}}";
    struct Case
    {
        const char *name;
        httplib::Server::Handler handler;
        // True for the failures that a change to the connection can mend: a wrong model or a
        // refused key.
        bool offersEdit;
    };
    const std::vector<Case> cases = {
        {"rate limited", server.rateLimited("1", R"({"error":{"message":"Rate limit reached"}})"), false},
        {"dropped", server.droppedBody(partial, 4096), false},
        {"no such model",
            server.status(404,
                R"({"error":{"message":"The model `m-default` does not exist","type":"invalid_request_error","code":"model_not_found"}})",
                {}, "application/json"),
            true},
        {"key refused", server.status(401, echoedKey, {}, "application/json"), true},
    };
    AskAIPanel &panel = makePanel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.handler);
        ask();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerEnded(); }, 30'000));
        waitForAnswer();
        AIMessageView *view = answerView();
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view->message().state, AIMessageState::Complete);
        ASSERT_TRUE(view->message().error);
        QWidget *card = view->findChild<QWidget *>(QStringLiteral("ai-error-card"));
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isVisibleTo(&panel));
        const QString texts = cardTexts(card);
        EXPECT_TRUE(texts.contains(view->message().error->message)) << texts.toStdString();
        EXPECT_FALSE(texts.contains(savedKey)) << texts.toStdString();
        // Looks for the key's first ten characters as well, since a shortened key would pass the
        // check for the whole one.
        EXPECT_FALSE(texts.contains(QStringLiteral("sk-test-12"))) << texts.toStdString();

        // The conversation's file outlives the card, so the key is looked for on disk too.
        QFile file(store().conversationPath(store().currentConversation()->id));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        EXPECT_FALSE(saved.contains(savedKey.toUtf8()));
        EXPECT_FALSE(saved.contains("sk-test-12"));

        QAbstractButton *edit = card->findChild<QAbstractButton *>(QStringLiteral("ai-edit-connection"));
        // A missing button and a hidden one both count as not offered.
        EXPECT_EQ(edit != nullptr && edit->isVisibleTo(&panel), c.offersEdit);
        if (c.offersEdit && edit) {
            edit->click();
            settleEvents();
            auto *editor = qobject_cast<ai::screens::AIConnectionEditor *>(panel.openSheet());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->target(), ai::screens::AIConnectionEditorTarget::edit(connection.id));
            // Closed before the next case, which asks its question on the same panel.
            editor->close();
            settleEvents();
        }
    }
}

} // namespace
