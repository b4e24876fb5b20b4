// Model lists as the providers document them (tests/ai/client/fixtures) and a 20,000-model list
// near the size cap, served by the HTTPS test server to AIClient::listModels, against the models
// each provider's official SDK (tools/provider-sdk-peer/list-models.mjs) sees in the same bytes.
// The SDKs hand back what the endpoint sent; our readers sort OpenAI-style and Gemini lists by code
// point, keep Anthropic's order, keep duplicates, and leave out Gemini models that cannot
// generate content, so the SDK's list is brought into that shape before comparing. A missing peer
// skips the comparison (and fails under CI=true).

#include "LargeModelList.h"
#include "ProviderSdkPeer.h"
#include "ai/client/AIClient.h"
#include "ai/client/AITransport.h"
#include "ai/client/ProviderAdapters.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

enum class Family { openAI, anthropic, gemini };

// One row of the parity test. The name becomes part of the test's name, and the family decides the
// connection, the served path and the SDK to compare with.
struct ModelListCase
{
    const char *name;
    Family family;
    const char *fixture; // empty: the large list
    // Counts the models after our reader has filtered them, with duplicates counted separately. It
    // can therefore be lower than the number of entries in the fixture.
    int expectedCount;
};

const ModelListCase modelListCases[] = {
    {"OpenAI", Family::openAI, "openai-models.json", 11},
    {"Anthropic", Family::anthropic, "anthropic-models.json", 5},
    {"Gemini", Family::gemini, "gemini-models.json", 4},
    {"OpenAIEmpty", Family::openAI, "models-empty.json", 0},
    {"AnthropicEmpty", Family::anthropic, "models-empty.json", 0},
    {"GeminiEmpty", Family::gemini, "models-empty.json", 0},
    {"OpenAIDuplicatesAndControls", Family::openAI, "models-duplicates-bidi.json", 23},
    {"AnthropicDuplicatesAndControls", Family::anthropic, "models-duplicates-bidi.json", 23},
    {"OpenAITwentyThousand", Family::openAI, "", aitest::largeModelCount},
};

// GoogleTest finds this overload through the namespace of the argument and uses it in its
// messages. Without it, the struct would be printed as raw bytes.
void PrintTo(const ModelListCase &list, std::ostream *out)
{
    *out << list.name;
}

const QString accountKey = QStringLiteral("local");

// A file that cannot be opened gives an empty array, which the test rejects before it starts the
// server. The fixture macro must expand to a string literal, since it is joined to "/" at compile
// time.
QByteArray bodyOf(const ModelListCase &list)
{
    if (*list.fixture == '\0')
        return aitest::largeModelList();
    QFile file(QStringLiteral(VARNEL_AI_FIXTURES "/") + QString::fromLatin1(list.fixture));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// These words go to the peer script as its family argument, so they must match what the script
// expects. The final return covers only a value outside the enumeration.
const char *peerFamily(Family family)
{
    switch (family) {
    case Family::openAI:
        return "openAI";
    case Family::anthropic:
        return "anthropic";
    case Family::gemini:
        return "gemini";
    }
    return "";
}

// The base URLs stop at different depths: OpenAI's includes /v1, Anthropic's is the root and
// Gemini's includes /v1beta. With the part added by the adapter, the result must be the path from
// listPath(), or the request misses the one route the server offers.
ai::AIConnection connectionFor(Family family, const test::HttpsTestServer &server)
{
    ai::AIConnection connection;
    connection.id = QUuid(QStringLiteral("{0b3c7f2e-9a41-4f7e-8d55-3c2b1a0f9e77}"));
    connection.name = QStringLiteral("Listing provider");
    connection.defaultModel = QStringLiteral("m");
    switch (family) {
    case Family::openAI:
        connection.wireProtocol = ai::AIWireProtocol::openAIChat;
        connection.authStyle = ai::AIAuthStyle::bearer;
        connection.baseURL = server.url(QStringLiteral("/v1"));
        break;
    case Family::anthropic:
        connection.wireProtocol = ai::AIWireProtocol::anthropicMessages;
        connection.authStyle = ai::AIAuthStyle::xAPIKey;
        connection.baseURL = server.url(QStringLiteral("/"));
        break;
    case Family::gemini:
        connection.wireProtocol = ai::AIWireProtocol::gemini;
        connection.authStyle = ai::AIAuthStyle::xGoogAPIKey;
        connection.baseURL = server.url(QStringLiteral("/v1beta"));
        break;
    }
    return connection;
}

const char *listPath(Family family)
{
    return family == Family::gemini ? "/v1beta/models" : "/v1/models";
}

// QString's own comparison goes by UTF-16 units, which differs from code point order beyond
// U+FFFF. U+10000 is stored as D800 DC00 and would sort before U+FF5E, although its code point is
// higher. Converting to UTF-32 first gives the right order.
void sortByCodePoint(QStringList &ids)
{
    std::stable_sort(ids.begin(), ids.end(),
        [](const QString &a, const QString &b) { return a.toStdU32String() < b.toStdU32String(); });
}

// The SDK's models in the shape our reader gives them.
QStringList comparableSdkIds(Family family, const QJsonArray &models)
{
    QStringList ids;
    for (const QJsonValue &value : models) {
        const QJsonObject model = value.toObject();
        QString id = model.value(QLatin1String("id")).toString();
        if (family == Family::gemini) {
            // The SDK calls this list supportedActions, while the endpoint's JSON calls it
            // supportedGenerationMethods.
            const QJsonArray actions = model.value(QLatin1String("supportedActions")).toArray();
            const bool allTexts = std::all_of(
                actions.begin(), actions.end(), [](const QJsonValue &action) { return action.isString(); });
            // A model is left out only if its list is usable and lacks generateContent.
            // ["embedContent"] drops it, but an empty or missing list, or one with an entry that
            // is not text, keeps it.
            if (!actions.isEmpty() && allTexts && !actions.contains(QJsonValue(QStringLiteral("generateContent"))))
                continue;
            // The reader strips this prefix from its IDs too. Seven is the length of "models/". It
            // has to go before the sort so that both sides order the same strings.
            if (id.startsWith(QLatin1String("models/")))
                id.remove(0, 7);
        }
        ids.append(id);
    }
    if (family != Family::anthropic)
        sortByCodePoint(ids);
    return ids;
}

class ModelListParity : public testing::TestWithParam<ModelListCase>
{
};

} // namespace

// Runs in two stages: first the client's result against our own reader and the expected count,
// then against the SDK. The first stage needs no peer, so it is checked even where the second is
// skipped.
TEST_P(ModelListParity, ListsTheModelsTheProvidersSdkSees)
{
    const ModelListCase &list = GetParam();
    const QByteArray body = bodyOf(list);
    ASSERT_FALSE(body.isEmpty());
    // A body over the cap would test the size limit instead of the reading, so the large list has
    // to stay within it.
    ASSERT_LE(body.size(), qsizetype(ai::AIClient::maxModelListBytes));

    test::HttpsTestServer server;
    server.get(listPath(list.family), server.status(200, body.toStdString(), {}, "application/json"));
    ai::AITransport transport;
    // The client must trust the test server's own authorities, or the TLS handshake would fail
    // before a list was requested.
    transport.httpClient().addTrustedAuthorities(server.authorities());
    ai::InMemoryAICredentialVault vault;
    const ai::AIConnection connection = connectionFor(list.family, server);
    // The secret is stored under the connection's ID and accountKey together, and listModels() is
    // called with the same pair to find it.
    ASSERT_TRUE(vault.setSecret(QStringLiteral("sk-listing-0001"), connection.id, accountKey).ok());
    const ai::AIClient client(vault, transport, ai::AIProviderCatalogue());

    const auto listed = test::await(client.listModels(connection, accountKey));
    ASSERT_TRUE(listed.ok()) << listed.error().kind().toStdString();
    // One request means that the client neither retried nor asked for a further page.
    EXPECT_EQ(server.requestCount(), 1);
    // What the client hands back is, field for field, what the reader makes of the body.
    const auto direct = ai::providerAdapter(connection.wireProtocol).parseModels(body);
    ASSERT_TRUE(direct.ok());
    EXPECT_EQ(*listed, *direct);
    QStringList ours;
    for (const ai::DiscoveredModel &model : *listed)
        ours.append(model.id);
    EXPECT_EQ(ours.size(), list.expectedCount);

    if (const std::string missing = aitest::providerSdkPeerMissing(); !missing.empty()) {
        // Only the exact value "true" turns a missing peer into a failure; otherwise the test is
        // reported as skipped.
        if (qgetenv("CI") == "true")
            FAIL() << "the provider SDK peer is required under CI: " << missing;
        GTEST_SKIP() << missing;
    }
    // The body travels as base64 inside the JSON arguments, so the SDK gets the same bytes,
    // including non-ASCII names. The result holds either an error text or the peer's JSON object.
    const auto peer = aitest::runProviderSdkPeer("list-models.mjs",
        QJsonObject {{QStringLiteral("family"), QString::fromLatin1(peerFamily(list.family))},
            {QStringLiteral("body"), QString::fromLatin1(body.toBase64())}});
    if (const auto *failure = std::get_if<std::string>(&peer))
        FAIL() << *failure;
    const QJsonObject &sdk = std::get<QJsonObject>(peer);
    EXPECT_EQ(sdk.value(QLatin1String("requests")).toInt(), 1) << "the SDK followed a further page";
    const QStringList theirs = comparableSdkIds(list.family, sdk.value(QLatin1String("models")).toArray());
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(ours.size(), theirs.size());
    for (qsizetype at = 0; at < ours.size(); ++at)
        EXPECT_EQ(ours[at], theirs[at]) << "at " << at;
}

// The generator uses the row names as test name suffixes, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ProviderDocumentation, ModelListParity, testing::ValuesIn(modelListCases),
    [](const testing::TestParamInfo<ModelListCase> &info) { return std::string(info.param.name); });
