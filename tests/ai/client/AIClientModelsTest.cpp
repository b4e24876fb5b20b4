/*
 * Exercises the connection test and model listing of AIClient against a local HTTPS server. A test
 * scripts the server's answers, sends a request with the fixture's connection, and compares the
 * summary text the user would see. The key comes from an in-memory vault unless the caller passes
 * a typed one. The last tests send nothing: they look at the request that would be sent, and at
 * how provider name, secret and headers are resolved.
 */
#include "AIClientTestSupport.h"
#include "support/Await.h"

#include <gtest/gtest.h>

using ai::AIClient;
using ai::AIConnectionTestMethod;
using ai::AIConnectionTestResult;
using ai::AIError;

namespace {

const QString modelsAccountKey = QStringLiteral("local");

// GoogleTest builds a new fixture for each test, so changes to the connection, vault or server do
// not carry over to the next one.
class AIClientModelsTest : public ::testing::Test
{
protected:
    AIClientModelsTest()
    {
        // The local server's certificate is not signed by a public authority, so the transport
        // must be told to trust it before the first request.
        transport.httpClient().addTrustedAuthorities(server.authorities());
        (void)vault.setSecret(QStringLiteral("sk-models-key-0001"), connection.id, modelsAccountKey);
    }

    // Builds a new client on each call with an empty provider catalogue. What has to last between
    // calls lives in the fixture's vault and transport.
    AIClient client() { return AIClient(vault, transport, ai::AIProviderCatalogue(), aitest::recordingSleep(&waits)); }

    void listModels(std::string body, int status = 200)
    {
        server.get("/v1/models", server.status(status, std::move(body), {}, "application/json"));
    }

    // Runs the connection test to its end. Sharing a name with the test namespace is harmless,
    // because a name in front of :: is not looked up among functions.
    AIClient::TestOutcome test(AIConnectionTestMethod method, std::optional<QString> keyOverride = std::nullopt)
    {
        return QCoro::waitFor(client().testConnection(connection, modelsAccountKey, method, std::move(keyOverride)));
    }

    // Has to come before provider and connection, whose initialisers use it.
    test::HttpsTestServer server;
    aitest::ScriptedProvider provider {server};
    ai::InMemoryAICredentialVault vault;
    ai::AITransport transport;
    ai::AIConnection connection = aitest::chatConnection(server);
    QList<double> waits;
};

} // namespace

TEST_F(AIClientModelsTest, AnEmptyListSaysTheEndpointListsNoModels)
{
    listModels(R"({"object":"list","data":[]})");
    const auto models = test::await(client().listModels(connection, modelsAccountKey));
    ASSERT_TRUE(models.ok());
    EXPECT_TRUE(models->isEmpty());

    const auto outcome = test(AIConnectionTestMethod::models);
    EXPECT_EQ(outcome.result.outcome, AIConnectionTestResult::Outcome::success);
    EXPECT_EQ(outcome.result.summary, QStringLiteral("Key accepted. This endpoint does not list models."));
    EXPECT_EQ(outcome.result.method, QStringLiteral("models"));
    EXPECT_FALSE(outcome.result.serverModel.has_value());
    // The list is present but empty, which differs from having no list, as after a failure or a
    // message test.
    ASSERT_TRUE(outcome.models.has_value());
    EXPECT_TRUE(outcome.models->isEmpty());
    ASSERT_TRUE(outcome.result.latencyMilliseconds.has_value());
    // Zero is allowed, as a local answer can take less than a millisecond.
    EXPECT_GE(*outcome.result.latencyMilliseconds, 0);
}

TEST_F(AIClientModelsTest, AnEndpointWithoutAModelListIsAskedNothing)
{
    connection.azure = ai::AzureSettings {};
    // With the v1 path off there is no model list to ask for, so the outcome comes from the
    // settings alone.
    connection.azure->useV1Path = false;
    connection.azure->deployment = QStringLiteral("dep");
    connection.azure->apiVersion = QStringLiteral("2024-10-21");
    // Clears the counter so that only requests made by the call below can show up in it.
    server.resetCounts();
    const auto outcome = test(AIConnectionTestMethod::models);
    EXPECT_EQ(outcome.result.summary, QStringLiteral("Key accepted. This endpoint does not list models."));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AIClientModelsTest, NamesTheDefaultModelWhenListedAndSaysItIsUsedAsTypedOtherwise)
{
    listModels(R"({"data":[{"id":"gpt-test"},{"id":"gpt-other"}]})");
    const auto listed = test(AIConnectionTestMethod::models);
    EXPECT_EQ(listed.result.summary, QStringLiteral("Key accepted. 2 models available, including gpt-test."));

    // A default model missing from the list is still a success: the list only informs, and the
    // typed name stays in use.
    connection.defaultModel = QStringLiteral("my-model");
    const auto missing = test(AIConnectionTestMethod::models);
    EXPECT_EQ(missing.result.outcome, AIConnectionTestResult::Outcome::success);
    EXPECT_EQ(missing.result.summary,
        QStringLiteral("Key accepted. 2 models available; \u201Cmy-model\u201D is not in the list \u2014 it will be "
                       "used as typed."));
}

TEST_F(AIClientModelsTest, AWrongKeyFailsWithTheCredentialMessageForEitherMethod)
{
    // The two methods use different routes, so the 401 is set up twice: here for the model list
    // and below for the chat request.
    listModels(R"({"error":{"message":"Incorrect API key provided"}})", 401);
    provider.script(
        {server.status(401, R"({"error":{"message":"Incorrect API key provided"}})", {}, "application/json")});
    const QString expected = AIError::invalidCredentials(connection.name).message();
    const auto byModels = test(AIConnectionTestMethod::models, QStringLiteral("sk-typed-but-wrong"));
    EXPECT_EQ(byModels.result.outcome, AIConnectionTestResult::Outcome::failure);
    EXPECT_EQ(byModels.result.summary, expected);
    EXPECT_EQ(byModels.result.method, QStringLiteral("models"));
    EXPECT_FALSE(byModels.models.has_value());

    const auto byMessage = test(AIConnectionTestMethod::message, QStringLiteral("sk-typed-but-wrong"));
    EXPECT_EQ(byMessage.result.outcome, AIConnectionTestResult::Outcome::failure);
    EXPECT_EQ(byMessage.result.summary, expected);
    EXPECT_EQ(byMessage.result.method, QStringLiteral("message"));
    // Only the message test reaches the scripted provider. A count of one also shows that a
    // rejected key is not tried again.
    ASSERT_EQ(provider.count(), 1u);
    // The vault holds another key for this connection, so this proves that the typed key takes its
    // place.
    EXPECT_EQ(provider.received()[0].authorization, "Bearer sk-typed-but-wrong");
}

TEST_F(AIClientModelsTest, AModelListOverFourMegabytesIsRefused)
{
    // One byte over the limit. Chunked framing announces no total length, so the client has to
    // count while it reads and cannot refuse by a header.
    server.get("/v1/models", server.hugeBody(AIClient::maxModelListBytes + 1, test::HttpsTestServer::Framing::Chunked));
    const auto models = test::await(client().listModels(connection, modelsAccountKey));
    ASSERT_FALSE(models.ok());
    EXPECT_EQ(models.error(), AIError::malformedResponse(QStringLiteral("Response too large")));
}

TEST_F(AIClientModelsTest, TheMessageTestQuotesTheTrimmedReplyAndTheServerModel)
{
    // The content is pasted into the JSON without escaping. Callers therefore write \\n, which
    // reaches the JSON as \n and becomes a line break only when parsed.
    const auto answer = [](const std::string &content) {
        return R"({"id":"r","model":"gpt-test-2025","choices":[{"index":0,"message":{"role":"assistant","content":")"
            + content + R"("},"finish_reason":"stop"}]})";
    };
    provider.script({server.status(200, answer("  OK \\n"), {}, "application/json")});
    const auto ok = test(AIConnectionTestMethod::message);
    EXPECT_EQ(ok.result.outcome, AIConnectionTestResult::Outcome::success);
    EXPECT_EQ(ok.result.summary, QStringLiteral("Test message answered: \u201COK\u201D"));
    EXPECT_EQ(ok.result.serverModel, QStringLiteral("gpt-test-2025"));
    EXPECT_EQ(ok.result.method, QStringLiteral("message"));
    EXPECT_FALSE(ok.models.has_value());
    const std::string body = provider.received()[0].body;
    EXPECT_NE(body.find("\"max_tokens\":64"), std::string::npos) << body;
    EXPECT_NE(body.find("Reply with the single word OK."), std::string::npos);
    EXPECT_NE(body.find("\"stream\":false"), std::string::npos) << body;

    provider.script({server.status(200, answer(" \\n\\n "), {}, "application/json")});
    // A reply of nothing but white space is empty once trimmed, and an ellipsis stands in for it.
    EXPECT_EQ(test(AIConnectionTestMethod::message).result.summary,
        QStringLiteral("Test message answered: \u201C\u2026\u201D"));

    // The reply has 54 characters: four in the accented word with its space, then 50 times x. The
    // quote keeps 40, so 36 x remain. Counting UTF-8 bytes instead would leave 34, as each
    // accented letter takes two.
    provider.script({server.status(200, answer("\u00e9t\u00e9 " + std::string(50, 'x')), {}, "application/json")});
    EXPECT_EQ(test(AIConnectionTestMethod::message).result.summary,
        QStringLiteral("Test message answered: \u201C\u00e9t\u00e9 ") + QString(36, u'x') + QStringLiteral("\u201D"));
}

TEST(AIClientTestRequest, TurnsThinkingOffWhereTheDialectHasASwitch)
{
    ai::AIConnection connection;
    connection.defaultModel = QStringLiteral("thinker");
    connection.parameters.temperature = 0.3;
    connection.parameters.reasoningEffort = QStringLiteral("high");
    connection.parameters.thinkingEnabled = true;
    // The dialect names no thinking switch yet, so the connection's setting passes through
    // unchanged. Temperature and reasoning effort are dropped all the same, and the output is
    // capped at 64 tokens.
    const ai::AIRequest plain = AIClient::testRequest(connection);
    EXPECT_EQ(plain.parameters.thinkingEnabled, true);
    EXPECT_EQ(plain.parameters.maxOutputTokens, 64);
    EXPECT_FALSE(plain.parameters.temperature.has_value());
    EXPECT_FALSE(plain.parameters.reasoningEffort.has_value());
    EXPECT_FALSE(plain.parameters.streaming);
    // Once the dialect names a switch, the same connection is tested with thinking off.
    connection.dialect.thinkingToggle = QStringLiteral("enableThinkingFlag");
    EXPECT_EQ(AIClient::testRequest(connection).parameters.thinkingEnabled, false);
}

TEST_F(AIClientModelsTest, ResolvesTheProviderNameFromThePresetAndTheHeadersFromTheVault)
{
    const ai::AIProviderCatalogue &catalogue = ai::AIProviderCatalogue::loadBundled();
    ASSERT_TRUE(catalogue.preset(QStringLiteral("openai")).has_value());
    // The fixture's client() has an empty catalogue and could not find the preset, so this test
    // builds its own.
    const AIClient withCatalogue(vault, transport, catalogue, aitest::recordingSleep(&waits));
    connection.presetID = QStringLiteral("openai");
    // Only X-Org gets a stored value. X-Unset has to be left out of the resolved map rather than
    // appear with an empty text.
    connection.extraHeaderNames = {QStringLiteral("X-Org"), QStringLiteral("X-Unset")};
    (void)vault.setHeaderValue(QStringLiteral("org-stored-value"), QStringLiteral("X-Org"), connection.id, modelsAccountKey);

    const auto resolved = withCatalogue.resolve(connection, modelsAccountKey, std::nullopt, {});
    ASSERT_TRUE(resolved.ok());
    EXPECT_EQ(resolved->providerName, catalogue.preset(QStringLiteral("openai"))->displayName);
    EXPECT_EQ(resolved->secret, QStringLiteral("sk-models-key-0001"));
    EXPECT_EQ(resolved->headerValues,
        (QMap<QString, QString> {{QStringLiteral("X-Org"), QStringLiteral("org-stored-value")}}));

    // Typed values win over stored ones, for the key as well as for a header of the same name.
    const auto overridden = withCatalogue.resolve(
        connection, modelsAccountKey, QStringLiteral("sk-typed"), {{QStringLiteral("X-Org"), QStringLiteral("typed-org")}});
    ASSERT_TRUE(overridden.ok());
    EXPECT_EQ(overridden->secret, QStringLiteral("sk-typed"));
    EXPECT_EQ(overridden->headerValues.value(QStringLiteral("X-Org")), QStringLiteral("typed-org"));

    connection.presetID = QStringLiteral("no-such-preset");
    // An unknown preset is no error: the connection's own name is used instead.
    EXPECT_EQ(withCatalogue.resolve(connection, modelsAccountKey, std::nullopt, {})->providerName, connection.name);

    // Plain http to a remote host is refused while resolving, before a key could be sent
    // unencrypted.
    connection.baseURL = QUrl(QStringLiteral("http://api.example.org/v1"));
    const auto insecure = withCatalogue.resolve(connection, modelsAccountKey, std::nullopt, {});
    ASSERT_FALSE(insecure.ok());
    EXPECT_EQ(insecure.error().errorCase(), AIError::Case::insecureEndpoint);
}
