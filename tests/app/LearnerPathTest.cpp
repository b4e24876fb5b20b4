// The learner's whole path through the app as main() builds it, driven through its widgets only:
// the first start's welcome, the sign-in from the account button through the scripted browser and
// the relay, a search in Explore, a Lernit's deck opened in the viewer, a question in the Ask-AI
// panel after adding a connection from a preset, the streamed answer with its citations, a note
// made from it, a restart in the same folders, and the sign-out. The peers are real and on
// loopback: the OpenID Connect server of tools/oidc, the demo platform, and a provider replaying
// a stream of the case's wire protocol.

#include "LearnerPathFixture.h"
#include "account/AuthenticationStore.h"
#include "account/KeychainTokenStore.h"
#include "account/SignInSettings.h"
#include "ai/client/ProviderSdkPeer.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/KeychainAICredentialVault.h"
#include "ai/services/AIServices.h"
#include "app/AppStores.h"
#include "app/shell/RootView.h"
#include "learning/LearningStore.h"
#include "learning/LernitLearningRecord.h"
#include "study/pdf/views/FittingPDFView.h"
#include "support/Await.h"
#include "support/TestCertificates.h"
#include "ui/AppSettings.h"
#include "ui/AppearanceSetting.h"
#include "ui/views/ClampedText.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <iostream>
#include <numeric>

using namespace apptest;
using Phase = account::AuthenticationStore::Phase;

namespace {

// A Chat Completions stream as the provider documents it: one delta per part, the finish
// reason, then the end marker.
QByteArray chatCompletionsStream(const std::vector<std::string> &parts)
{
    const auto chunk = [](const QJsonObject &delta, const QJsonValue &finish) -> QByteArray {
        const QJsonObject choice {{QStringLiteral("index"), 0}, {QStringLiteral("delta"), delta},
            {QStringLiteral("finish_reason"), finish}};
        const QJsonObject event {{QStringLiteral("id"), QStringLiteral("chatcmpl-path")},
            {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
            {QStringLiteral("created"), 1766000000}, {QStringLiteral("model"), QStringLiteral("gpt-5-mini")},
            {QStringLiteral("choices"), QJsonArray {choice}}};
        return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
    };
    QByteArray stream = chunk(QJsonObject {{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("content"), QString()}},
        QJsonValue::Null);
    for (const std::string &part : parts)
        stream += chunk(QJsonObject {{QStringLiteral("content"), QString::fromStdString(part)}}, QJsonValue::Null);
    stream += chunk(QJsonObject {}, QStringLiteral("stop"));
    return stream + "data: [DONE]\n\n";
}


QByteArray event(const char *name, const QJsonObject &data)
{
    return QByteArray("event: ") + name + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

// A Responses stream as the provider documents it: the response, its message item and text part,
// one delta per part, then the part, the item and the response done.
QByteArray responsesStream(const std::vector<std::string> &parts)
{
    const QString item = QStringLiteral("msg_path");
    QString text;
    for (const std::string &part : parts)
        text += QString::fromStdString(part);
    const auto response = [](const QString &status, const QJsonArray &output) {
        QJsonObject object {{QStringLiteral("id"), QStringLiteral("resp_path")},
            {QStringLiteral("object"), QStringLiteral("response")}, {QStringLiteral("created_at"), 1766000000},
            {QStringLiteral("status"), status}, {QStringLiteral("model"), QStringLiteral("gpt-5-mini")},
            {QStringLiteral("output"), output}};
        if (status == QLatin1String("completed"))
            object.insert(QStringLiteral("usage"),
                QJsonObject {{QStringLiteral("input_tokens"), 410}, {QStringLiteral("output_tokens"), 58},
                    {QStringLiteral("total_tokens"), 468}});
        return object;
    };
    const QJsonObject textPart {{QStringLiteral("type"), QStringLiteral("output_text")}, {QStringLiteral("text"), text},
        {QStringLiteral("annotations"), QJsonArray {}}};
    const QJsonObject message {{QStringLiteral("id"), item}, {QStringLiteral("type"), QStringLiteral("message")},
        {QStringLiteral("status"), QStringLiteral("completed")}, {QStringLiteral("role"), QStringLiteral("assistant")},
        {QStringLiteral("content"), QJsonArray {textPart}}};
    int sequence = 0;
    const auto with = [&sequence](QJsonObject data) {
        data.insert(QStringLiteral("sequence_number"), sequence++);
        return data;
    };
    QByteArray stream = event("response.created",
        with({{QStringLiteral("type"), QStringLiteral("response.created")},
            {QStringLiteral("response"), response(QStringLiteral("in_progress"), {})}}));
    QJsonObject started = message;
    started.insert(QStringLiteral("status"), QStringLiteral("in_progress"));
    started.insert(QStringLiteral("content"), QJsonArray {});
    stream += event("response.output_item.added",
        with({{QStringLiteral("type"), QStringLiteral("response.output_item.added")},
            {QStringLiteral("output_index"), 0}, {QStringLiteral("item"), started}}));
    QJsonObject emptyPart = textPart;
    emptyPart.insert(QStringLiteral("text"), QString());
    stream += event("response.content_part.added",
        with({{QStringLiteral("type"), QStringLiteral("response.content_part.added")},
            {QStringLiteral("item_id"), item}, {QStringLiteral("output_index"), 0},
            {QStringLiteral("content_index"), 0}, {QStringLiteral("part"), emptyPart}}));
    for (const std::string &part : parts)
        stream += event("response.output_text.delta",
            with({{QStringLiteral("type"), QStringLiteral("response.output_text.delta")},
                {QStringLiteral("item_id"), item}, {QStringLiteral("output_index"), 0},
                {QStringLiteral("content_index"), 0}, {QStringLiteral("delta"), QString::fromStdString(part)}}));
    stream += event("response.output_text.done",
        with({{QStringLiteral("type"), QStringLiteral("response.output_text.done")},
            {QStringLiteral("item_id"), item}, {QStringLiteral("output_index"), 0},
            {QStringLiteral("content_index"), 0}, {QStringLiteral("text"), text}}));
    stream += event("response.content_part.done",
        with({{QStringLiteral("type"), QStringLiteral("response.content_part.done")},
            {QStringLiteral("item_id"), item}, {QStringLiteral("output_index"), 0},
            {QStringLiteral("content_index"), 0}, {QStringLiteral("part"), textPart}}));
    stream += event("response.output_item.done",
        with({{QStringLiteral("type"), QStringLiteral("response.output_item.done")},
            {QStringLiteral("output_index"), 0}, {QStringLiteral("item"), message}}));
    stream += event("response.completed",
        with({{QStringLiteral("type"), QStringLiteral("response.completed")},
            {QStringLiteral("response"), response(QStringLiteral("completed"), QJsonArray {message})}}));
    return stream;
}

// A Messages stream as the provider documents it: the message, one text block with a delta per
// part, the stop reason and the end.
QByteArray messagesStream(const std::vector<std::string> &parts)
{
    QByteArray stream = event("message_start",
        {{QStringLiteral("type"), QStringLiteral("message_start")},
            {QStringLiteral("message"),
                QJsonObject {{QStringLiteral("id"), QStringLiteral("msg_path")},
                    {QStringLiteral("type"), QStringLiteral("message")},
                    {QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), QJsonArray {}},
                    {QStringLiteral("model"), QStringLiteral("claude-haiku-4-5")},
                    {QStringLiteral("stop_reason"), QJsonValue::Null},
                    {QStringLiteral("stop_sequence"), QJsonValue::Null},
                    {QStringLiteral("usage"),
                        QJsonObject {{QStringLiteral("input_tokens"), 410}, {QStringLiteral("output_tokens"), 1}}}}}});
    stream += event("content_block_start",
        {{QStringLiteral("type"), QStringLiteral("content_block_start")}, {QStringLiteral("index"), 0},
            {QStringLiteral("content_block"),
                QJsonObject {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), QString()}}}});
    for (const std::string &part : parts)
        stream += event("content_block_delta",
            {{QStringLiteral("type"), QStringLiteral("content_block_delta")}, {QStringLiteral("index"), 0},
                {QStringLiteral("delta"),
                    QJsonObject {{QStringLiteral("type"), QStringLiteral("text_delta")},
                        {QStringLiteral("text"), QString::fromStdString(part)}}}});
    stream += event("content_block_stop",
        {{QStringLiteral("type"), QStringLiteral("content_block_stop")}, {QStringLiteral("index"), 0}});
    stream += event("message_delta",
        {{QStringLiteral("type"), QStringLiteral("message_delta")},
            {QStringLiteral("delta"),
                QJsonObject {{QStringLiteral("stop_reason"), QStringLiteral("end_turn")},
                    {QStringLiteral("stop_sequence"), QJsonValue::Null}}},
            {QStringLiteral("usage"), QJsonObject {{QStringLiteral("output_tokens"), 58}}}});
    return stream + event("message_stop", {{QStringLiteral("type"), QStringLiteral("message_stop")}});
}

// A Gemini Interactions stream as the provider documents it: the interaction, one output step
// with a text delta per part, and its completion.
QByteArray interactionsStream(const std::vector<std::string> &parts)
{
    const QString id = QStringLiteral("v1_path");
    const auto interaction = [&id](const QString &status) {
        QJsonObject object {{QStringLiteral("id"), id}, {QStringLiteral("model"), QStringLiteral("gemini-3.5-flash")},
            {QStringLiteral("object"), QStringLiteral("interaction")}, {QStringLiteral("status"), status}};
        if (status == QLatin1String("completed"))
            object.insert(QStringLiteral("usage"),
                QJsonObject {{QStringLiteral("total_input_tokens"), 410}, {QStringLiteral("total_output_tokens"), 58},
                    {QStringLiteral("total_tokens"), 468}});
        return object;
    };
    QByteArray stream = event("interaction.created",
        {{QStringLiteral("event_type"), QStringLiteral("interaction.created")},
            {QStringLiteral("interaction"), interaction(QStringLiteral("in_progress"))},
            {QStringLiteral("event_id"), QStringLiteral("evt_1")}});
    stream += event("step.start",
        {{QStringLiteral("event_type"), QStringLiteral("step.start")}, {QStringLiteral("index"), 0},
            {QStringLiteral("step"), QJsonObject {{QStringLiteral("type"), QStringLiteral("model_output")}}}});
    for (const std::string &part : parts)
        stream += event("step.delta",
            {{QStringLiteral("event_type"), QStringLiteral("step.delta")}, {QStringLiteral("index"), 0},
                {QStringLiteral("delta"),
                    QJsonObject {{QStringLiteral("type"), QStringLiteral("text")},
                        {QStringLiteral("text"), QString::fromStdString(part)}}}});
    stream += event("step.stop", {{QStringLiteral("event_type"), QStringLiteral("step.stop")}, {QStringLiteral("index"), 0}});
    stream += event("interaction.completed",
        {{QStringLiteral("event_type"), QStringLiteral("interaction.completed")},
            {QStringLiteral("interaction"), interaction(QStringLiteral("completed"))}});
    return stream + "event: done\ndata: [DONE]\n\n";
}

struct PathProtocol
{
    const char *name;
    const char *preset; // the connection is made from it
    const char *label; // as the connection form's protocol picker shows it; none without a picker
    ai::AIWireProtocol protocol;
    const char *peerProtocol; // the SDK peer's name for it
    QByteArray (*stream)(const std::vector<std::string> &parts);
};

// The case's name is the protocol's: ctest shows it instead of the value's bytes.
[[maybe_unused]] void PrintTo(const PathProtocol &protocol, std::ostream *out)
{
    *out << protocol.name;
}

const PathProtocol pathProtocols[] = {
    {"ChatCompletions", "openai", "OpenAI-compatible Chat Completions", ai::AIWireProtocol::openAIChat, "openAIChat",
        chatCompletionsStream},
    {"Responses", "openai", "OpenAI Responses", ai::AIWireProtocol::openAIResponses, "openAIResponses",
        responsesStream},
    {"AnthropicMessages", "anthropic", nullptr, ai::AIWireProtocol::anthropicMessages, "anthropicMessages",
        messagesStream},
    {"GeminiInteractions", "gemini", nullptr, ai::AIWireProtocol::gemini, "geminiInteractions", interactionsStream},
};

class LearnerPath : public testing::TestWithParam<PathProtocol>
{
protected:
    void SetUp() override
    {
        if (!path.ready())
            VARNEL_MISSING_PEER(path.whyNot.toStdString());
    }

    void click(const QString &name) { path.click(name); }

    // The window as the learner sees it, for the test's output folder.
    void screenshot(const QString &name, QWidget *widget = nullptr)
    {
        path.screenshot(QStringLiteral("learner-path-%1-%2").arg(QString::fromLatin1(GetParam().name), name), widget);
    }

    QString shownText(const QString &name) const { return path.shownText(name); }

    // Moves a combo box to the row of that text with the keyboard.
    static void choose(QComboBox *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != text; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), text);
        settlePath();
    }

    // A press, a move with the button held and a release, as a mouse drag arrives.
    static void drag(QWidget *widget, QPoint from, QPoint to)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(widget, (from + to) / 2);
        QTest::mouseMove(widget, to);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
        settlePath();
    }

    static void retype(QLineEdit *field, const QString &text) { LearnerPathFixture::retype(field, text); }

    // What the sign-in service's introspection says of a token: active or not; none when it
    // gave no answer.
    std::optional<bool> introspectsActive(const QString &token)
    {
        const QStringList hostAndPort = path.oidc().hostAndPort().split(u':');
        httplib::SSLClient client(hostAndPort.first().toStdString(), hostAndPort.last().toInt());
        client.set_ca_cert_path(test::TestCertificates::instance().authorityPath().toStdString());
        client.enable_server_certificate_verification(true);
        client.set_basic_auth("varnel-demo-platform", path.introspectionSecret().toStdString());
        const httplib::Result result = client.Post("/realms/VarnelC5/protocol/openid-connect/token/introspect",
            httplib::Params {{"token", token.toStdString()}});
        if (!result || result->status != 200)
            return std::nullopt;
        const QJsonValue active
            = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value(QLatin1String("active"));
        return active.isBool() ? std::optional<bool>(active.toBool()) : std::nullopt;
    }

    // A stream's bytes in pieces of 1 to 29, so reads split UTF-8 sequences, line ends and names.
    static std::vector<std::string> streamPieces(const QByteArray &bytes)
    {
        std::vector<std::string> pieces;
        qsizetype size = 1;
        for (qsizetype at = 0; at < bytes.size(); at += size, size = size % 29 + 7)
            pieces.push_back(bytes.mid(at, size).toStdString());
        return pieces;
    }

    static void clickSection(app::RootView &root, app::RootView::Section section)
    {
        LearnerPathFixture::clickSection(root, section);
    }

    // The demo learner is enrolled in it; its slides are the platform's lecture deck.
    static constexpr qint64 lernitID = 1001;
    // The answer cites the slide, sets its formula and shows a code block.
    static inline const std::vector<std::string> answerParts {"The slide's formula ", "integrates x squared ",
        "from 0 to 1 [p1]:\n\n", "$$f(x) = \\int_0^1 x^2\\,dx = \\frac{1}{3}$$\n\n", "In code:\n\n",
        "```python\nprint(sum(x * x for x in range(10)) / 1000)\n```\n", "The figure on the next slide ",
        "shows the area under the curve."};
    static inline const QString providerKey = QStringLiteral("sk-path-7f3a9c21d4e8");
    LearnerPathFixture path;
};

} // namespace

TEST_P(LearnerPath, FromFirstStartToSignOut)
{
    // 1. First start: the welcome screen, finished with "browse".
    path.startApp();
    auto *root = path.waitFor<app::RootView>(QStringLiteral("root-view"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->isShowingWelcome(); }, pathDeadline));
    ASSERT_NE(path.waitFor(QStringLiteral("root-welcome")), nullptr);
    screenshot(QStringLiteral("1-welcome"));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("welcome-browse-button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->isShowingWelcome(); }, pathDeadline));
    ASSERT_NE(path.waitFor(QStringLiteral("home-view")), nullptr);
    EXPECT_TRUE(path.stores().settings().boolValue(app::RootView::hasSeenWelcomeKey, false));

    // 2. Sign in from the account button: the browser walks the sign-in pages, the callback comes
    // back through the relay, and the account shows the learner.
    account::AuthenticationStore &session = path.stores().authentication();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedOut; }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-account-button")));
    ASSERT_NE(path.waitFor(QStringLiteral("account-sheet")), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-sign-in-button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedIn; }, pathDeadline))
        << session.errorMessage().value_or(QString()).toStdString();
    auto *name = path.waitFor<ui::ClampedText>(QStringLiteral("account-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return name->text() == QStringLiteral("Dav Direreru"); }, pathDeadline))
        << name->text().toStdString();
    screenshot(QStringLiteral("2-signed-in"), path.find(QStringLiteral("account-sheet")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("account-done-button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("account-sheet")); }, pathDeadline));

    // 3. Home, then Explore: a search, Return, the Lernit from the results, and Start opens its
    // slides in the viewer.
    ASSERT_NO_FATAL_FAILURE(clickSection(*root, app::RootView::Section::Explore));
    auto *search = path.waitFor<QLineEdit>(QStringLiteral("catalog-search-field"));
    ASSERT_NE(search, nullptr);
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("Topology"));
    QTest::keyClick(search, Qt::Key_Return);
    const QString card = QStringLiteral("lernit-card-%1").arg(lernitID);
    // The search settles: only the Lernits on that topic are left.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !path.find(QStringLiteral("lernit-card-%1").arg(lernitID + 1)) && path.find(card); },
        pathDeadline));
    screenshot(QStringLiteral("3-explore-search"));
    ASSERT_NO_FATAL_FAILURE(click(card));
    ASSERT_NE(path.waitFor(QStringLiteral("lernit-detail-%1").arg(lernitID)), nullptr);
    auto *start = path.waitFor<QAbstractButton>(QStringLiteral("lernit-primary-study-button"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isEnabled(); }, pathDeadline));
    screenshot(QStringLiteral("3-lernit-page"));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("lernit-primary-study-button")));
    ASSERT_NE(path.waitFor(QStringLiteral("component-viewer")), nullptr);
    auto *pages = path.waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->renderedPageIndex() == 0 && !pages->isRendering(); }, pathDeadline));
    screenshot(QStringLiteral("3-deck"));

    // 4. A drag over the slide's first line selects it (where a learner sees the line: its
    // characters' place on the page); Ask AI opens the panel beside the deck.
    const QPdfSelection firstLine = pages->document()->getSelectionAtIndex(0, 0, 22);
    ASSERT_TRUE(firstLine.isValid());
    const QRectF line = firstLine.boundingRectangle();
    const QRectF shown = pages->pageRect();
    const auto onScreen = [&](QPointF point) { return (shown.topLeft() + point * pages->scale()).toPoint(); };
    drag(pages->viewport(), onScreen(QPointF(line.left() + 2, line.center().y())),
        onScreen(QPointF(line.right() - 2, line.center().y())));
    ASSERT_TRUE(pages->selectedText().startsWith(QStringLiteral("Lecture"))) << pages->selectedText().toStdString();
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("component-ask-ai")));
    ASSERT_NE(path.waitFor(QStringLiteral("ask-ai-panel")), nullptr);

    // 5. No connection yet: one from the case's preset, the provider's address and the key typed
    // into the form, saved. The key goes to the keyring, never into the connections file.
    ASSERT_NE(path.waitFor(QStringLiteral("ai-no-connection")), nullptr);
    screenshot(QStringLiteral("5-no-connection"));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-add-connection")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-preset-") + QString::fromLatin1(GetParam().preset)));
    auto *baseURL = path.waitFor<QLineEdit>(QStringLiteral("ai-connection-base-url"));
    ASSERT_NE(baseURL, nullptr);
    // The sign-in service is 127.0.0.1, and no AI connection may point at it: the provider is
    // reached by name.
    QUrl providerURL = path.provider().url(QStringLiteral("/p/v1"));
    providerURL.setHost(QStringLiteral("localhost"));
    if (GetParam().label) {
        auto *protocol = path.waitFor<QComboBox>(QStringLiteral("ai-connection-protocol"));
        ASSERT_NE(protocol, nullptr);
        ASSERT_NO_FATAL_FAILURE(choose(protocol, QString::fromLatin1(GetParam().label)));
    }
    ASSERT_NO_FATAL_FAILURE(retype(baseURL, providerURL.toString()));
    auto *key = path.waitFor<QLineEdit>(QStringLiteral("ai-connection-key"));
    ASSERT_NE(key, nullptr);
    ASSERT_NO_FATAL_FAILURE(retype(key, providerKey));
    screenshot(QStringLiteral("5-connection-form"), path.find(QStringLiteral("ai-connection-editor")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-connection-save")));
    ai::AIConnectionStore &connections = path.stores().aiServices().connections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections.connections().size() == 1; }, pathDeadline))
        << shownText(QStringLiteral("ai-connection-validation-error")).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("ai-connection-editor")); }, pathDeadline));
    const QUuid connectionID = connections.connections().first().id;
    EXPECT_EQ(connections.connections().first().wireProtocol, GetParam().protocol);
    const QString accountKey = ai::AIServices::accountKey(QStringLiteral("learner"));
    EXPECT_EQ(path.stores().aiServices().currentAccountKey(), accountKey);
    ai::KeychainAICredentialVault keyring;
    const auto stored = keyring.secret(connectionID, accountKey);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value(), std::optional<QString>(providerKey));
    QFile file(path.stores().aiServices().currentAccountDirectory() + QStringLiteral("/connections.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains(connectionID.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
    EXPECT_FALSE(written.contains(providerKey.toLatin1()));

    // 6. The consent card, Continue, a question; the answer
    // streams in and ends complete, its text what the provider's SDK assembles from the bytes.
    const std::vector<std::string> pieces = streamPieces(GetParam().stream(answerParts));
    path.provider().server().Post("/p/.*", path.provider().slowBody(pieces, std::chrono::milliseconds(2), "text/event-stream"));
    auto *panel = path.find(QStringLiteral("ask-ai-panel"));
    ASSERT_NE(panel, nullptr);
    // The panel asks before anything leaves for a new destination.
    ASSERT_NE(path.waitFor(QStringLiteral("ai-consent-card")), nullptr);
    screenshot(QStringLiteral("6-consent"));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-consent-continue")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("ai-consent-card")); }, pathDeadline));
    auto *question = panel->findChild<QPlainTextEdit *>();
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->viewport(), Qt::LeftButton);
    QTest::keyClicks(question, QStringLiteral("What does the formula on this slide say?"));
    settlePath();
    auto *send = path.waitFor<QAbstractButton>(QStringLiteral("ai-send"));
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-send")));
    ai::conversations::AIConversationStore &conversations = path.stores().aiServices().conversations();
    const auto answered = [&] {
        const auto &conversation = conversations.currentConversation();
        return conversation && conversation->messages.size() >= 2 && !conversations.isBusy()
            && !ai::conversations::isInFlight(conversation->messages.last().state);
    };
    ASSERT_TRUE(QTest::qWaitFor(answered, pathDeadline));
    settlePath();
    const ai::conversations::AIMessage answer = conversations.currentConversation()->messages.last();
    EXPECT_EQ(answer.state, ai::conversations::AIMessageState::Complete);
    EXPECT_EQ(answer.text.toStdString(), std::accumulate(answerParts.begin(), answerParts.end(), std::string()));
    screenshot(QStringLiteral("6-answer-light"));

    // 7. The learner turns on two slides; the answer's citation brings the viewer back to its page.
    pages->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(pages, Qt::Key_Right);
    QTest::keyClick(pages, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentPageIndex() == 2; }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-citation-p1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentPageIndex() == 0; }, pathDeadline))
        << pages->currentPageIndex();

    // 8. Save to notes, the toast's Undo, Save again: the Lernit's note holds the block once.
    // The store of the app that runs now (step 9 starts another).
    const auto noteCount = [&] {
        const auto record = path.stores().learning().record(lernitID);
        return record ? record->typedNote.count(QStringLiteral("integrates x squared")) : 0;
    };
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-save-to-notes")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return noteCount() == 1 && path.find(QStringLiteral("ai-toast-undo")); },
        pathDeadline));
    screenshot(QStringLiteral("8-saved-to-notes"));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-toast-undo")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return noteCount() == 0; }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("ai-save-to-notes")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return noteCount() == 1 && path.find(QStringLiteral("ai-toast-undo")); },
        pathDeadline));
    settlePath();
    EXPECT_EQ(noteCount(), 1);

    // 9. On to the fourth slide, quit, and start again in the same folders: Home says where to
    // resume, the viewer opens on that slide, the conversation comes back with its citation and
    // the note is still there.
    pages->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(pages, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentPageIndex() == 3; }, pathDeadline));
    // The next start is in the dark scheme, so the reopened answer is seen in both. (Switching
    // while the window is open is left out: without a running event loop of QApplication::exec,
    // Qt sends widgets no application palette change, which a real run does.)
    path.stores().settings().setValue(ui::appearanceSettingKey, ui::rawValue(ui::AppearanceSetting::Dark));
    path.closeApp();
    path.startApp();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.window->palette().color(QPalette::Window).lightness() < 128; }, pathDeadline));
    root = path.waitFor<app::RootView>(QStringLiteral("root-view"));
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->isShowingWelcome());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.stores().authentication().phase() == Phase::signedIn; }, pathDeadline));
    ASSERT_NE(path.waitFor(QStringLiteral("home-continue-learning")), nullptr);
    const QString resume = shownText(QStringLiteral("home-continue-resume-text"));
    EXPECT_TRUE(resume.contains(QStringLiteral("4"))) << resume.toStdString();
    screenshot(QStringLiteral("9-home-resume"));
    // The card opens the Lernit on the component studied last, and that opens the viewer by itself.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("home-continue-learning")));
    pages = path.waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->renderedPageIndex() == 3 && !pages->isRendering(); }, pathDeadline))
        << pages->currentPageIndex();
    if (!path.find(QStringLiteral("ask-ai-panel")))
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("component-ask-ai")));
    ASSERT_NE(path.waitFor(QStringLiteral("ai-citation-p1")), nullptr);
    screenshot(QStringLiteral("9-reopened-dark"));
    EXPECT_EQ(noteCount(), 1);

    // 10. Sign out from the account sheet: the sign-in service holds the tokens inactive, the
    // account's keyring item is gone, and the AI key stays where the account's AI data is kept.
    account::KeychainTokenStore tokenItem(app::AppStores::tokenServiceName(), account::oauthClientIdentifier());
    const auto saved = test::await(tokenItem.load());
    ASSERT_TRUE(saved.ok() && saved.value().has_value());
    const account::OAuthTokenSet tokens = *saved.value();
    ASSERT_TRUE(tokens.refreshToken.has_value());
    EXPECT_EQ(introspectsActive(tokens.accessToken), std::optional<bool>(true));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("component-viewer-done")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("lernit-back-button")));
    ASSERT_NE(path.waitFor(QStringLiteral("home-view")), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("varnel-account-button")));
    ASSERT_NE(path.waitFor(QStringLiteral("account-sheet")), nullptr);
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("account-sign-out-button")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("sign-out-confirm-button")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.stores().authentication().phase() == Phase::signedOut; }, pathDeadline));
    ASSERT_TRUE(QTest::qWaitFor([&] { return introspectsActive(*tokens.refreshToken) == false; }, pathDeadline));
    EXPECT_EQ(introspectsActive(tokens.accessToken), std::optional<bool>(false));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto left = test::await(tokenItem.load());
            return left.ok() && !left.value().has_value();
        },
        pathDeadline));
    EXPECT_EQ(path.stores().aiServices().currentAccountKey(), QStringLiteral("local"));
    const auto kept = ai::KeychainAICredentialVault().secret(connectionID, accountKey);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value(), std::optional<QString>(providerKey));
    screenshot(QStringLiteral("10-signed-out"), path.find(QStringLiteral("account-sheet")));

    if (const std::string missing = aitest::providerSdkPeerMissing(); !missing.empty()) {
        if (qgetenv("CI") == "true")
            FAIL() << "the provider SDK peer is required under CI: " << missing;
        std::cout << "[ SKIPPED  ] the SDK comparison: " << missing << std::endl;
    } else {
        QJsonArray reads;
        for (const std::string &piece : pieces)
            reads.append(QString::fromLatin1(QByteArray::fromStdString(piece).toBase64()));
        const auto assembled = aitest::assembleWithProviderSdk(GetParam().peerProtocol, reads);
        ASSERT_TRUE(std::holds_alternative<QJsonObject>(assembled)) << std::get<std::string>(assembled);
        EXPECT_EQ(answer.text.toStdString(),
            std::get<QJsonObject>(assembled).value(QLatin1String("text")).toString().toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(WireProtocols, LearnerPath, testing::ValuesIn(pathProtocols),
    [](const testing::TestParamInfo<PathProtocol> &info) { return std::string(info.param.name); });
