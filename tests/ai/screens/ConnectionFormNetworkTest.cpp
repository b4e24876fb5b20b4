/*
 * Drives the form's model through model refreshes and connection tests against a local server,
 * over real HTTPS except in the last test. Each test first sets the answer of a model-list route,
 * then starts the work and waits for the model's state to change, since requests finish later
 * through the event loop. Answers held at a named gate let a test edit, close, destroy or switch
 * account while a request is under way, and then release it. Handlers run on server threads, so
 * what they share with a test is guarded by a mutex. The checks cover what reaches the draft, what
 * reaches the store, and that a typed key does not show up in messages.
 */
#include "ConnectionFormTestSupport.h"
#include "support/Settle.h"

#include <QSignalSpy>

#include <httplib.h>

#include <mutex>
#include <thread>

using ai::AIConnection;
using ai::DiscoveredModel;
using formtest::ConnectionFormModel;
using TestMethod = ConnectionFormModel::TestMethod;

namespace {

// The smaller model comes first here, but the refresh test expects gpt-4o first, so the model's
// list does not simply follow the order of this body.
const std::string openAIModels = R"({"object":"list","data":[
    {"id":"gpt-4o-mini","object":"model","created":1721172741,"owned_by":"system"},
    {"id":"gpt-4o","object":"model","created":1715367049,"owned_by":"system"}]})";
// Here the expected order is that of the body, although sorting by id would put claude-3-5-haiku
// first.
const std::string anthropicModels = R"({"data":[
    {"type":"model","id":"claude-sonnet-4-20250514","display_name":"Claude Sonnet 4","created_at":"2025-05-22T00:00:00Z"},
    {"type":"model","id":"claude-3-5-haiku-20241022","display_name":"Claude Haiku 3.5","created_at":"2024-10-22T00:00:00Z"}],
    "has_more":false,"first_id":"claude-sonnet-4-20250514","last_id":"claude-3-5-haiku-20241022"})";
// Two rules are exercised: the "models/" prefix is dropped from the id, and a model that supports
// only embedContent is left out. One model, gemini-2.0-flash, remains of the two.
const std::string geminiModels = R"({"models":[
    {"name":"models/gemini-2.0-flash","version":"2.0","displayName":"Gemini 2.0 Flash","inputTokenLimit":1048576,
     "outputTokenLimit":8192,"supportedGenerationMethods":["generateContent","countTokens"]},
    {"name":"models/text-embedding-004","version":"004","displayName":"Text Embedding 004",
     "supportedGenerationMethods":["embedContent"]}]})";

// The error bodies that echo a key repeat this text literally. Change it there as well, or the
// checks that the key is hidden would pass without testing anything.
const QString typedSecret = QStringLiteral("sk-typed-secret-9876543210");

// One answer for the model list that a test may swap, and the credentials it was sent.
class ModelsRoute
{
public:
    ModelsRoute(test::HttpsTestServer &server, const std::string &path)
    {
        // The handler keeps a pointer to this object, so the object must stay where it was built;
        // its mutex already rules out copying and moving.
        server.get(path, [this](const httplib::Request &request, httplib::Response &response) {
            httplib::Server::Handler handler;
            {
                std::lock_guard lock(m_mutex);
                // A request without the header adds an empty string, so the size of the list is
                // also the number of requests this route received.
                m_credentials.push_back(request.get_header_value("Authorization"));
                // The handler is copied under the lock and run after it. A held answer can wait
                // for a long time, and with the lock kept it would block answer(), credentials()
                // and any second request.
                handler = m_handler;
            }
            // Calling an empty std::function throws, so a test must call answer() before it causes
            // a request to this route.
            handler(request, response);
        });
    }
    void answer(httplib::Server::Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }
    std::vector<std::string> credentials() const
    {
        // Returns a copy made under the lock, so the caller can compare it while further requests
        // arrive.
        std::lock_guard lock(m_mutex);
        return m_credentials;
    }

private:
    mutable std::mutex m_mutex;
    httplib::Server::Handler m_handler;
    std::vector<std::string> m_credentials;
};

httplib::Server::Handler json(test::HttpsTestServer &server, int status, std::string body)
{
    return server.status(status, std::move(body), {}, "application/json");
}

class ConnectionFormNetworkTest : public formtest::FormFixture
{
protected:
    // Waits for the end of the refresh, not for its success; callers check the message or the
    // draft. A failed ASSERT here leaves only this helper, and the calling test carries on.
    void refreshAndWait(ConnectionFormModel &model)
    {
        model.refreshModels();
        ASSERT_TRUE(formtest::waitForChange(model, [&] { return !model.refreshing(); }));
    }
    void testAndWait(ConnectionFormModel &model, TestMethod method = TestMethod::models)
    {
        model.runTest(method);
        ASSERT_TRUE(formtest::waitForChange(model, [&] { return !model.testing(); }));
    }
    // Waits until a request has reached the gate. Only then is it certain that what the test does
    // next happens while the request is under way.
    bool waitUntilHeld(const std::string &gate)
    {
        return QTest::qWaitFor([&] { return server.heldAt(gate) > 0; }, 60'000);
    }
    static QStringList ids(const QList<DiscoveredModel> &models)
    {
        QStringList list;
        for (const DiscoveredModel &m : models)
            list.append(m.id);
        return list;
    }

    // Both paths are registered for each test, but only a route that will be asked needs an
    // answer. The Anthropic case uses the first one too, as its list has the same path.
    ModelsRoute openAI {server, "/v1/models"};
    ModelsRoute gemini {server, "/v1beta/models"};
};

} // namespace

TEST_F(ConnectionFormNetworkTest, RefreshReadsEachProvidersDocumentedListAndFillsAnEmptyModelField)
{
    struct Case
    {
        const char *provider;
        ai::AIWireProtocol protocol;
        QString basePath;
        ModelsRoute *route;
        std::string body;
        QStringList expected;
    };
    // The base path differs by protocol: OpenAI's and Gemini's already contain the version,
    // Anthropic's does not. So "/v1", "/" and "/v1beta" lead to /v1/models, /v1/models and
    // /v1beta/models.
    const Case cases[] = {
        {"OpenAI", ai::AIWireProtocol::openAIChat, QStringLiteral("/v1"), &openAI, openAIModels,
            {QStringLiteral("gpt-4o"), QStringLiteral("gpt-4o-mini")}},
        {"Anthropic", ai::AIWireProtocol::anthropicMessages, QStringLiteral("/"), &openAI, anthropicModels,
            {QStringLiteral("claude-sonnet-4-20250514"), QStringLiteral("claude-3-5-haiku-20241022")}},
        {"Gemini", ai::AIWireProtocol::gemini, QStringLiteral("/v1beta"), &gemini, geminiModels,
            {QStringLiteral("gemini-2.0-flash")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider);
        c.route->answer(json(server, 200, c.body));
        auto model = openNew(draftFor(QStringLiteral("custom")));
        model->setWireProtocol(c.protocol);
        model->setBaseURLTextTyped(server.url(c.basePath).toString());
        // Only an empty field is filled by a refresh, so whatever the preset brought along is
        // cleared first.
        model->setDefaultModel(QString());
        model->setKeyText(typedSecret);
        refreshAndWait(*model);
        EXPECT_EQ(ids(model->draft().discoveredModels), c.expected);
        EXPECT_EQ(model->draft().defaultModel, c.expected.first());
        EXPECT_EQ(model->message(), QStringLiteral("%1 models found.").arg(c.expected.size()));
        EXPECT_FALSE(model->showsTypedModelNote());
        EXPECT_TRUE(model->canRefresh());
        // The models land in the draft alone; a refresh must not create the connection in the
        // store.
        EXPECT_FALSE(store().connection(model->draft().id).has_value());
    }
}

TEST_F(ConnectionFormNetworkTest, RefreshKeepsATypedModelAndAnEmptyListRemovesTheEarlierOne)
{
    openAI.answer(json(server, 200, openAIModels));
    auto model = openNew(serverDraft());
    model->setKeyText(typedSecret);
    model->setDefaultModel(QStringLiteral("my-finetune"));
    refreshAndWait(*model);
    EXPECT_EQ(model->draft().defaultModel, QStringLiteral("my-finetune"));
    ASSERT_TRUE(model->showsModelPicker());
    // A typed model that the endpoint does not list stays selectable as the first choice. The
    // "(typed)" mark belongs to the label only, and the value remains the plain id that is sent.
    EXPECT_EQ(model->modelChoices().first(),
        (ConnectionFormModel::ModelChoice {QStringLiteral("my-finetune (typed)"), QStringLiteral("my-finetune")}));
    EXPECT_TRUE(model->showsTypedModelNote());

    // The second answer is a valid list without entries. It counts as a result and not as a
    // failure, so it replaces the two earlier models and the picker gives way to the text field.
    openAI.answer(json(server, 200, R"({"object":"list","data":[]})"));
    refreshAndWait(*model);
    EXPECT_TRUE(model->draft().discoveredModels.isEmpty());
    EXPECT_FALSE(model->showsModelPicker());
    EXPECT_EQ(model->message(), QStringLiteral("This endpoint does not list models. Type the model ID."));
}

TEST_F(ConnectionFormNetworkTest, AFailedRefreshShowsTheErrorAndKeepsListAndModel)
{
    // The provider's message contains the typed key in full, so a form that showed it unchanged
    // would reveal the key.
    const std::string echo
        = R"({"error":{"message":"Incorrect API key provided: sk-typed-secret-9876543210.","type":"invalid_request_error","code":"invalid_api_key"}})";
    struct Case
    {
        const char *what;
        httplib::Server::Handler answer;
    };
    const Case cases[] = {
        {"401 echoing the key", json(server, 401, echo)},
        {"404", json(server, 404, R"({"error":{"message":"not found"}})")},
        {"429", server.rateLimited("30", R"({"error":{"message":"slow down"}})")},
        {"not JSON", json(server, 200, "<html><b>oops</b></html>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AIConnection draft = serverDraft();
        // The draft starts with a known model, so a failure that cleared or replaced the list
        // would be noticed.
        draft.discoveredModels = {{QStringLiteral("kept-model")}};
        auto model = openNew(draft);
        model->setKeyText(typedSecret);
        openAI.answer(c.answer);
        refreshAndWait(*model);
        ASSERT_TRUE(model->message().has_value());
        EXPECT_FALSE(model->message()->isEmpty());
        // On failure the key itself is not printed separately, only the message under test.
        EXPECT_FALSE(model->message()->contains(typedSecret)) << model->message()->toStdString();
        EXPECT_EQ(ids(model->draft().discoveredModels), QStringList {QStringLiteral("kept-model")});
        EXPECT_EQ(model->draft().defaultModel, QStringLiteral("gpt-test"));
        // A failed refresh must also end the busy state, or the learner could not try again.
        EXPECT_TRUE(model->canRefresh());
    }
}

TEST_F(ConnectionFormNetworkTest, RefreshSendsTheTypedKeyTrimmedElseTheStoredOne)
{
    openAI.answer(json(server, 200, openAIModels));
    auto model = openSaved(serverDraft(), QStringLiteral("sk-stored-key-0001"));
    // Nothing is typed yet, so this first refresh has to use the stored key.
    refreshAndWait(*model);
    // Blanks before and a line break after imitate a pasted key. A line break inside a header
    // value would make the request invalid, hence the trimming.
    model->setKeyText(QStringLiteral("  ") + typedSecret + QStringLiteral("\n"));
    refreshAndWait(*model);
    const std::vector<std::string> expected {"Bearer sk-stored-key-0001", "Bearer " + typedSecret.toStdString()};
    EXPECT_EQ(openAI.credentials(), expected);
}

// The first three cases change where or how the request would be sent; the fourth changes nothing
// and shows that the same answer is applied otherwise.
TEST_F(ConnectionFormNetworkTest, ARefreshRunsOnceAtATimeAndItsModelsApplyOnlyWhereTheRequestWent)
{
    struct Case
    {
        const char *edit;
        std::function<void(ConnectionFormModel &)> apply;
    };
    const Case cases[] = {
        {"base URL",
            [&](ConnectionFormModel &m) { m.setBaseURLTextTyped(server.url(QStringLiteral("/v2")).toString()); }},
        {"protocol", [](ConnectionFormModel &m) { m.setWireProtocol(ai::AIWireProtocol::openAIResponses); }},
        {"auth style", [](ConnectionFormModel &m) { m.setAuthStyle(ai::AIAuthStyle::xAPIKey); }},
        {"nothing", [](ConnectionFormModel &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        const std::string gate = std::string("refresh-") + c.edit;
        // Each case waits at a gate of its own name, so releasing one case cannot let the next one
        // through.
        openAI.answer(server.held(gate, json(server, 200, openAIModels)));
        AIConnection draft = serverDraft();
        // With an empty model field, a list that was wrongly applied would show twice: in the
        // discovered models and in the filled field.
        draft.defaultModel = QString();
        auto model = openNew(draft);
        model->setBaseURLTextTyped(server.url(QStringLiteral("/v1")).toString());
        model->setKeyText(typedSecret);
        server.resetCounts();
        model->refreshModels();
        ASSERT_TRUE(waitUntilHeld(gate));
        EXPECT_TRUE(model->refreshing());
        EXPECT_FALSE(model->canRefresh());
        EXPECT_EQ(model->refreshButtonTitle(), QStringLiteral("Refreshing\u2026"));
        // A second call while the first is under way must be ignored; the request count of 1 below
        // depends on it.
        model->refreshModels();
        // The edit falls between sending and answering, so the answer belongs to an address,
        // protocol or auth style the draft no longer has.
        c.apply(*model);
        server.release(gate);
        ASSERT_TRUE(formtest::waitForChange(*model, [&] { return !model->refreshing(); }));
        EXPECT_EQ(server.requestCount(), 1);
        // The message reports what the request found even when the models are not applied: "2
        // models found." with an empty list in the draft.
        EXPECT_EQ(model->message(), QStringLiteral("2 models found."));
        const bool applies = std::string(c.edit) == "nothing";
        EXPECT_EQ(model->draft().discoveredModels.size(), applies ? 2 : 0);
        EXPECT_EQ(model->draft().defaultModel, applies ? QStringLiteral("gpt-4o") : QString());
    }
}

TEST_F(ConnectionFormNetworkTest, AHugeListWithRepeatsGivesOneChoicePerModel)
{
    std::string body = R"({"data":[)";
    // 30000 entries hold only 10000 different ids, each three times: entries 0, 10000 and 20000
    // are all "model-0". Without removing repeats the picker would show 30001 choices instead of
    // 10001.
    for (int i = 0; i < 30000; ++i)
        body += (i ? "," : "") + std::string(R"({"id":"model-)") + std::to_string(i % 10000) + R"("})";
    body += "]}";
    openAI.answer(json(server, 200, body));
    auto model = openNew(serverDraft());
    model->setKeyText(typedSecret);
    refreshAndWait(*model);
    ASSERT_TRUE(model->showsModelPicker()) << model->message().value_or(QString()).toStdString();
    const auto choices = model->modelChoices();
    EXPECT_EQ(choices.size(), 10001); // the typed "gpt-test" first
    EXPECT_EQ(choices.first().value, QStringLiteral("gpt-test"));
}

TEST_F(ConnectionFormNetworkTest, AStalledRefreshBlocksNothingElse)
{
    openAI.answer(server.stalled());
    auto model = openNew(serverDraft());
    model->setKeyText(typedSecret);
    model->refreshModels();
    // Waits until the server really has the request, so that the save below happens during the
    // refresh and not before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestsInFlight() == 1; }, 60'000));
    EXPECT_TRUE(model->refreshing());
    model->setName(QStringLiteral("Saved while refreshing"));
    EXPECT_TRUE(model->save());
    EXPECT_EQ(store().connection(model->draft().id)->name, QStringLiteral("Saved while refreshing"));
    // Stopping the server ends the stalled request. The detached work is then awaited, so that a
    // late write to the store would have happened before the last check.
    server.stop();
    ASSERT_TRUE(test::waitForDetachedWork(60'000));
    EXPECT_TRUE(store().connection(model->draft().id)->discoveredModels.isEmpty());
}

TEST_F(ConnectionFormNetworkTest, ALateRefreshTouchesNeitherAClosedNorADestroyedForm)
{
    openAI.answer(server.held("late", json(server, 200, openAIModels)));
    auto closed = openNew(serverDraft());
    closed->setKeyText(typedSecret);
    closed->refreshModels();
    auto destroyed = openNew(serverDraft());
    destroyed->setKeyText(typedSecret);
    destroyed->refreshModels();
    // Both requests must be waiting before either form goes away, otherwise one of them might not
    // have been sent at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldAt("late") == 2; }, 60'000));
    closed->cancel();
    // The model is destroyed with its request still open, so the answer arrives for an object that
    // no longer exists.
    destroyed.reset();
    // The spy starts after cancel(), so a change signalled by closing is not counted; only what
    // the late answer causes would be.
    QSignalSpy changes(closed.get(), &ConnectionFormModel::changed);
    server.release("late");
    ASSERT_TRUE(test::waitForDetachedWork(60'000));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(closed->draft().discoveredModels.isEmpty());
    EXPECT_TRUE(store().connections().isEmpty());
}

TEST_F(ConnectionFormNetworkTest, TestingANewConnectionStoresNothingUntilSave)
{
    openAI.answer(json(server, 200, openAIModels));
    auto model = openNew(serverDraft());
    model->setKeyText(typedSecret);
    model->runTest(TestMethod::models);
    EXPECT_TRUE(model->testing());
    EXPECT_FALSE(model->canTest());
    EXPECT_EQ(model->testButtonTitle(), QStringLiteral("Testing\u2026"));
    // A run with the other method is requested while the first is under way, and must not start.
    model->runTest(TestMethod::message);
    ASSERT_TRUE(formtest::waitForChange(*model, [&] { return !model->testing(); }));
    EXPECT_EQ(openAI.credentials().size(), 1u);
    ASSERT_TRUE(model->showsTestResult());
    EXPECT_TRUE(model->testSucceeded());
    // A successful test of the model list also delivers its models to the draft, just as a refresh
    // does.
    EXPECT_EQ(
        ids(model->draft().discoveredModels), (QStringList {QStringLiteral("gpt-4o"), QStringLiteral("gpt-4o-mini")}));
    EXPECT_FALSE(store().connection(model->draft().id).has_value());

    // Copied before saving, so the stored result is compared with what the form showed at that
    // moment.
    const ai::AIConnectionTestResult result = *model->testResult();
    ASSERT_TRUE(model->save());
    const auto saved = store().connection(model->draft().id);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->lastTest, result);
    EXPECT_EQ(saved->discoveredModels.size(), 2);
}

TEST_F(ConnectionFormNetworkTest, TheStoreLearnsATestResultOnlyForTheConnectionAsStored)
{
    struct Case
    {
        const char *what;
        std::function<void(ConnectionFormModel &)> edit;
        // True where the result describes the connection as it is stored. A name has no influence
        // on the request, so renaming keeps it true; a key, model, URL or auth style that is not
        // saved yet makes it false.
        bool recordedAtOnce;
    };
    const Case cases[] = {
        {"unchanged", [](ConnectionFormModel &) {}, true},
        {"edited name only", [](ConnectionFormModel &m) { m.setName(QStringLiteral("Renamed")); }, true},
        {"typed key", [](ConnectionFormModel &m) { m.setKeyText(typedSecret); }, false},
        {"edited model", [](ConnectionFormModel &m) { m.setDefaultModel(QStringLiteral("gpt-4o")); }, false},
        {"edited base URL",
            [&](ConnectionFormModel &m) {
                // The path becomes /v1/x/.., which resolves to /v1/ but is written differently
                // from the stored URL. It still counts as an edit.
                m.setBaseURLTextTyped(server.url(QStringLiteral("/v1/")).toString() + "x/..");
            },
            false},
        {"edited auth", [](ConnectionFormModel &m) { m.setAuthStyle(ai::AIAuthStyle::xAPIKey); }, false},
    };
    openAI.answer(json(server, 200, openAIModels));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AIConnection draft = serverDraft();
        // A fresh id per case keeps a result recorded for one case from being found in the next.
        draft.id = QUuid::createUuid();
        auto model = openSaved(draft, QStringLiteral("sk-stored-key-0001"));
        c.edit(*model);
        testAndWait(*model);
        ASSERT_TRUE(model->testResult().has_value());
        const auto stored = store().connection(draft.id);
        EXPECT_EQ(stored->lastTest.has_value(), c.recordedAtOnce);
        EXPECT_EQ(stored->discoveredModels.size(), c.recordedAtOnce ? 2 : 0);
        // Recording the result must not carry other edits along: in the renamed case the store
        // keeps the old name until save().
        EXPECT_EQ(stored->name, draft.name);
        ASSERT_TRUE(model->save());
        // After saving, draft and stored connection agree again, so the result is stored in each
        // case, including those held back before.
        EXPECT_EQ(store().connection(draft.id)->lastTest, model->testResult());
    }
}

TEST_F(ConnectionFormNetworkTest, AFailedTestShowsTheMaskedSummary)
{
    openAI.answer(json(server, 401,
        R"({"error":{"message":"Incorrect API key provided: sk-typed-secret-9876543210.","code":"invalid_api_key"}})"));
    auto model = openNew(serverDraft());
    model->setKeyText(typedSecret);
    testAndWait(*model);
    ASSERT_TRUE(model->showsTestResult());
    EXPECT_FALSE(model->testSucceeded());
    EXPECT_FALSE(model->testResultText().isEmpty());
    // As with a refresh, the provider's text repeats the key, and the summary must be masked
    // before it is shown.
    EXPECT_FALSE(model->testResultText().contains(typedSecret)) << model->testResultText().toStdString();
    EXPECT_TRUE(model->canTest());
}

TEST_F(ConnectionFormNetworkTest, ATestThatEndsAfterASwitchOfAccountWritesIntoNoStore)
{
    openAI.answer(server.held("account", json(server, 200, openAIModels)));
    const AIConnection draft = serverDraft();
    auto model = openSaved(draft, QStringLiteral("sk-stored-key-0001"));
    model->runTest(TestMethod::models);
    ASSERT_TRUE(waitUntilHeld("account"));
    // Switching the account replaces the store while the test's request is held, and closes the
    // form that belonged to the old one.
    services->setAccount(QStringLiteral("another learner"));
    EXPECT_TRUE(model->isClosed());
    // The other account holds a connection of the same id: an unguarded update would land there.
    ASSERT_TRUE(store().save(draft, std::nullopt, {}).ok());
    server.release("account");
    ASSERT_TRUE(test::waitForDetachedWork(60'000));
    EXPECT_FALSE(store().connection(draft.id)->lastTest.has_value());
    // The closed model must ignore the answer as well, not just the store.
    EXPECT_FALSE(model->testResult().has_value());
    // Back to the first account, whose connection is the one that was tested: it must not have
    // received the late result either.
    services->setAccount(std::nullopt);
    EXPECT_FALSE(store().connection(draft.id)->lastTest.has_value());
}

TEST_F(ConnectionFormNetworkTest, PlainHTTPOnTheLoopbackIsUsedOnlyWithTheLocalServerSwitch)
{
    // The fixture's server speaks HTTPS, so this test runs a plain one of its own on a port the
    // system picks.
    httplib::Server plain;
    plain.Get("/v1/models", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(openAIModels, "application/json");
    });
    const int port = plain.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // listen_after_bind() blocks until the server is stopped, so it needs its own thread. The test
    // waits for is_running() before it uses the port.
    std::thread serving([&] { plain.listen_after_bind(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.is_running(); }, 10'000));

    AIConnection draft = draftFor(QStringLiteral("custom"));
    draft.defaultModel = QString();
    auto model = openNew(draft);
    model->setBaseURLTextTyped(QStringLiteral("http://127.0.0.1:%1/v1").arg(port));
    // Without the switch the refresh is refused before anything is sent: the model is not
    // refreshing right after the call and has a validation error instead.
    model->refreshModels();
    EXPECT_FALSE(model->refreshing());
    EXPECT_TRUE(model->validationError().has_value());
    model->setAllowsInsecureLocalHTTP(true);
    // No key is typed in this test, so the auth style is set to one that needs none.
    model->setAuthStyle(ai::AIAuthStyle::none);
    refreshAndWait(*model);
    EXPECT_FALSE(model->validationError().has_value());
    EXPECT_EQ(model->draft().defaultModel, QStringLiteral("gpt-4o"));
    EXPECT_EQ(model->draft().endpointKind, ai::EndpointKind::localLoopback);

    // stop() makes the listening call return; joining first would wait forever.
    plain.stop();
    serving.join();
}
