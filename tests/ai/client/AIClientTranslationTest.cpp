/*
 * Checks, without sending anything, how the client turns a provider's complaint about one named
 * parameter into a changed request, a set of adaptations and a note. Several tests put the
 * returned adaptations back on the connection and then repeat the complaint, which shows that the
 * remembered state keeps the same step from being offered twice.
 */
#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/foundation/InMemoryAICredentialVault.h"

#include <gtest/gtest.h>

using ai::AIClient;
using ai::AIConnection;
using ai::AIRequest;

namespace {

class AIClientTranslationTest : public ::testing::Test
{
protected:
    AIClientTranslationTest()
    {
        // The optional parameters are filled in so that a test can see which one a translation
        // clears and which it leaves alone.
        request.model = QStringLiteral("m1");
        request.parameters.maxOutputTokens = 16000;
        request.parameters.temperature = 0.2;
        request.parameters.topP = 0.9;
        request.parameters.reasoningEffort = QStringLiteral("high");
        request.parameters.thinkingEnabled = true;
    }

    std::optional<AIClient::Translation> translate(const QString &name, const QString &detail = {}) const
    {
        return client.translate(name, detail, request, connection);
    }

    ai::InMemoryAICredentialVault vault;
    ai::AITransport transport;
    AIClient client {vault, transport, ai::AIProviderCatalogue()};
    AIRequest request;
    AIConnection connection;
};

} // namespace

TEST_F(AIClientTranslationTest, LowersTheOutputLimitToTheModelsKnownMaximum)
{
    // The override is looked up by model, so its key must match the request's "m1".
    connection.capabilityOverrides.insert(QStringLiteral("m1"), ai::AIModelCapabilityOverride {});
    connection.capabilityOverrides[QStringLiteral("m1")].maxOutputTokens = 8192;
    const auto lowered = translate(
        QStringLiteral("max_tokens"), QStringLiteral("max_tokens: Input should be less than or equal to 8192"));
    ASSERT_TRUE(lowered.has_value());
    EXPECT_EQ(lowered->request.parameters.maxOutputTokens, 8192);
    // Lowering changes a value in the request, from 16000 to 8192, and leaves nothing to remember
    // on the connection.
    EXPECT_EQ(lowered->adaptations, connection.observedAdaptations);
    EXPECT_EQ(lowered->note, QStringLiteral("Output limit lowered to 8192 tokens, this model's maximum."));
}

TEST_F(AIClientTranslationTest, RenamesTheChatOutputLimitFieldOnceWithoutAKnownMaximum)
{
    // The complaint names 8192 again, but no maximum is known for the model. The number in the
    // text is not used: the limit stays at 16000 and only the field's name changes.
    const auto renamed = translate(QStringLiteral("max_tokens"), QStringLiteral("must be less than or equal to 8192"));
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->request, request);
    EXPECT_EQ(renamed->adaptations.renamedFields.value(QStringLiteral("max_tokens")),
        QStringLiteral("max_completion_tokens"));
    EXPECT_EQ(renamed->note,
        QStringLiteral("Used \u201Cmax_completion_tokens\u201D = 16000 instead of \u201Cmax_tokens\u201D."));
    // With the rename remembered, the same complaint has no further answer.
    connection.observedAdaptations = renamed->adaptations;
    EXPECT_FALSE(translate(QStringLiteral("max_tokens")).has_value());

    // Cleared first, so that the refusals below come from the protocol and not from the rename
    // already made.
    connection.observedAdaptations = {};
    for (const auto protocol : {ai::AIWireProtocol::anthropicMessages, ai::AIWireProtocol::gemini}) {
        connection.wireProtocol = protocol;
        EXPECT_FALSE(translate(QStringLiteral("max_tokens"), QStringLiteral("less than 8192")).has_value());
    }
}

TEST_F(AIClientTranslationTest, DropsOptionalParametersOnceAndClearsWhatTheyCarry)
{
    // The name is cut to its first part for the remembered set, while the note quotes it as the
    // provider wrote it.
    const auto effort = translate(QStringLiteral("reasoning.effort"));
    ASSERT_TRUE(effort.has_value());
    EXPECT_TRUE(effort->adaptations.droppedOptionalFields.contains(QStringLiteral("reasoning")));
    EXPECT_FALSE(effort->request.parameters.reasoningEffort.has_value());
    EXPECT_EQ(effort->request.parameters.temperature, 0.2);
    EXPECT_EQ(effort->note,
        QStringLiteral("Sent without \u201Creasoning.effort\u201D \u2014 this model does not accept it."));
    // Because "reasoning" was remembered, the shorter name is recognised as the same field.
    connection.observedAdaptations = effort->adaptations;
    EXPECT_FALSE(translate(QStringLiteral("reasoning")).has_value());

    const auto thinking = translate(QStringLiteral("enable_thinking"));
    ASSERT_TRUE(thinking.has_value());
    EXPECT_FALSE(thinking->request.parameters.thinkingEnabled.has_value());
    const auto topP = translate(QStringLiteral("top_p"));
    ASSERT_TRUE(topP.has_value());
    EXPECT_FALSE(topP->request.parameters.topP.has_value());

    // The request still has a temperature; the remembered drop alone is enough to refuse.
    connection.observedAdaptations.droppedOptionalFields.insert(QStringLiteral("temperature"));
    EXPECT_FALSE(translate(QStringLiteral("temperature")).has_value());
}

TEST_F(AIClientTranslationTest, StepsTheJSONModeDownTwiceThenGivesUp)
{
    // Both field names move along one ladder: no fallback, then "json_object", then "prompt", then
    // nothing. The second step starts from the first one's adaptations, so they must be stored in
    // between.
    const auto first = translate(QStringLiteral("response_format"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->adaptations.jsonFallback, QStringLiteral("json_object"));
    EXPECT_EQ(first->note, QStringLiteral("Used a simpler JSON mode; the result is still checked by the app."));
    connection.observedAdaptations = first->adaptations;
    const auto second = translate(QStringLiteral("text.format"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->adaptations.jsonFallback, QStringLiteral("prompt"));
    connection.observedAdaptations = second->adaptations;
    EXPECT_FALSE(translate(QStringLiteral("response_format")).has_value());
}

TEST_F(AIClientTranslationTest, StreamOptionsAndStoreAndUnknownNames)
{
    const auto options = translate(QStringLiteral("stream_options"));
    ASSERT_TRUE(options.has_value());
    EXPECT_TRUE(options->adaptations.noStreamOptions);
    EXPECT_EQ(options->note, QStringLiteral("Sent without \u201Cstream_options\u201D; token usage may be estimated."));

    // The same name is refused until the connection is marked as stateless.
    EXPECT_FALSE(translate(QStringLiteral("store")).has_value());
    connection.endpointIsStateless = true;
    const auto store = translate(QStringLiteral("store"));
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(store->note, QStringLiteral("Sent without \u201Cstore\u201D; this endpoint does not keep responses."));

    // Names are matched with their case, so "Temperature" is as unknown as "seed".
    EXPECT_FALSE(translate(QStringLiteral("Temperature")).has_value());
    EXPECT_FALSE(translate(QStringLiteral("seed")).has_value());
    // Calls the client directly because the helper cannot pass a missing name; the detail text
    // alone is not enough for a translation.
    EXPECT_FALSE(client.translate(std::nullopt, QStringLiteral("bad"), request, connection).has_value());
}
