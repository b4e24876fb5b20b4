/*
 * Exercises AIConnection as a value: how it picks a model per tier, when consent counts, and what
 * its JSON codec writes and accepts. The tests start from one fixed sample connection, change a
 * field or a key, and compare the decoded result with the original or check that decoding fails.
 * The strict-decoding table applies each change to a fresh copy of valid JSON, so a rejection
 * points to that single change. The last two tests apply the same treatment to the chat dialect,
 * the capability overrides and the enum helpers.
 */
#include "ai/foundation/AIConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace ai;

namespace {

// Fixed id and timestamps keep the encoded form and the equality checks the same on each run. The
// tier models and other optional fields stay unset here, and JsonRoundTripLeavesOptionalsOut
// depends on that.
AIConnection sampleConnection()
{
    AIConnection c;
    c.id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    c.name = QStringLiteral("Work");
    c.presetID = QStringLiteral("openai");
    c.baseURL = QUrl(QStringLiteral("https://api.example.com/v1"));
    c.defaultModel = QStringLiteral("m-default");
    c.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    c.updatedAt = c.createdAt;
    return c;
}

// A literal with a syntax error becomes an empty object instead of failing here, because
// QJsonDocument::fromJson then returns a null document. Keep the literals valid, or a case may
// pass or fail for the wrong reason.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(AIConnection, ModelPerTierTrimsAndFallsBack)
{
    AIConnection c = sampleConnection();
    // A model of blanks only trims to nothing and counts as unset, so the complex tier falls back
    // to "m-default". Both tiers then give the same model, hence no distinct complex model.
    c.complexModel = QStringLiteral("   ");
    EXPECT_EQ(c.model(AIModelTier::complex), QStringLiteral("m-default"));
    EXPECT_FALSE(c.hasDistinctComplexModel());

    // " m-fast " and "m-fast" are one model after trimming. The distinct check must therefore
    // compare the resolved names and not the stored strings.
    c.everydayModel = QStringLiteral(" m-fast ");
    c.complexModel = QStringLiteral("m-fast");
    EXPECT_EQ(c.model(AIModelTier::everyday), QStringLiteral("m-fast"));
    EXPECT_FALSE(c.hasDistinctComplexModel());

    // A stray space around the default model is trimmed like the tier models.
    c.everydayModel.reset();
    c.defaultModel = QStringLiteral(" m-big");
    c.complexModel = QStringLiteral("m-big");
    EXPECT_EQ(c.model(AIModelTier::everyday), QStringLiteral("m-big"));
    EXPECT_FALSE(c.hasDistinctComplexModel());
    c.complexModel = QStringLiteral("m-huge");
    EXPECT_TRUE(c.hasDistinctComplexModel());
}

TEST(AIConnection, ConsentCoversTheExactHostOnlyOnceAccepted)
{
    // A matching host is not enough: consent starts to cover it when acceptedAt is set. The host
    // comparison is case-sensitive, so callers must pass it spelled as it was stored.
    AIConsentRecord consent;
    consent.host = QStringLiteral("api.example.com");
    EXPECT_FALSE(consent.covers(QStringLiteral("api.example.com")));
    consent.acceptedAt = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(consent.covers(QStringLiteral("api.example.com")));
    EXPECT_FALSE(consent.covers(QStringLiteral("API.example.com")));
}

TEST(AIConnection, JsonRoundTripLeavesOptionalsOut)
{
    AIConnection c = sampleConnection();
    const QJsonObject json = c.toJson();
    // Unset optionals are left out of the object entirely and not written as null, though the
    // decoder accepts null too, as the "null optional" row below shows.
    for (const char *absent :
        {"azure", "regionID", "workspaceID", "everydayModel", "complexModel", "anthropicVersion", "lastTest"})
        EXPECT_FALSE(json.contains(QLatin1String(absent))) << absent;
    // The id is written in upper case without braces, unlike the default output of
    // QUuid::toString(), so the encoder has to convert it.
    EXPECT_EQ(json.value(QStringLiteral("id")).toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    EXPECT_EQ(AIConnection::fromJson(json).value(), c);

    // A present azure value with default contents must come back as present. If the encoder
    // dropped it as empty, the comparison below would fail.
    c.azure = AzureSettings {};
    c.everydayModel = QStringLiteral("e");
    // The members are filled by position, so reordering the fields of AIModelCapabilityOverride
    // would silently change what this line sets.
    c.capabilityOverrides.insert(
        QStringLiteral("m"), AIModelCapabilityOverride {Tri::yes, {}, StructuredOutputLevel::none, {}, {}, 1000, {}});
    c.pricing.insert(QStringLiteral("m"), AIModelPricing {1.5, std::nullopt});
    c.observedAdaptations.droppedOptionalFields = {QStringLiteral("top_p"), QStringLiteral("seed")};
    c.observedAdaptations.renamedFields.insert(QStringLiteral("max_tokens"), QStringLiteral("max_completion_tokens"));
    c.lastTest = AIConnectionTestResult {c.createdAt, AIConnectionTestResult::Outcome::success, QStringLiteral("OK"),
        120, std::nullopt, QStringLiteral("models")};
    c.discoveredModels = {DiscoveredModel {QStringLiteral("m"), std::nullopt, 8192, std::nullopt, true}};
    c.consent.acceptedAt = c.createdAt;
    c.consent.host = QStringLiteral("api.example.com");
    EXPECT_EQ(AIConnection::fromJson(c.toJson()).value(), c);

    // updatedAt takes part in equality: two connections that differ by one second there are
    // unequal.
    AIConnection later = c;
    later.updatedAt = c.updatedAt.addSecs(1);
    EXPECT_NE(later, c);
}

TEST(AIConnection, StrictDecodingTable)
{
    const QJsonObject good = sampleConnection().toJson();
    struct Change
    {
        const char *name;
        std::function<void(QJsonObject &)> apply;
        // Expected value of ok() after the change; the name is streamed so that a failing row can
        // be identified.
        bool decodes;
    };
    const Change changes[] = {
        {"no pricing", [](QJsonObject &o) { o.remove(QStringLiteral("pricing")); }, false},
        {"null pricing", [](QJsonObject &o) { o.insert(QStringLiteral("pricing"), QJsonValue::Null); }, false},
        {"protocol in lower case",
            [](QJsonObject &o) { o.insert(QStringLiteral("wireProtocol"), QStringLiteral("openaichat")); }, false},
        {"auth none", [](QJsonObject &o) { o.insert(QStringLiteral("authStyle"), QStringLiteral("none")); }, true},
        {"empty dialect", [](QJsonObject &o) { o.insert(QStringLiteral("dialect"), QJsonObject()); }, true},
        {"dialect wrong type",
            [](QJsonObject &o) { o.insert(QStringLiteral("dialect"), parse(R"({"includeUsageOption":"yes"})")); },
            false},
        {"base URL not a URL", [](QJsonObject &o) { o.insert(QStringLiteral("baseURL"), QStringLiteral("not a url")); },
            false},
        {"id not a UUID", [](QJsonObject &o) { o.insert(QStringLiteral("id"), QStringLiteral("42")); }, false},
        {"lower-case id",
            [](QJsonObject &o) {
                // Decoding ignores the case of the id, although encoding writes upper case.
                o.insert(QStringLiteral("id"), QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
            },
            true},
        {"unknown key", [](QJsonObject &o) { o.insert(QStringLiteral("futureField"), 1); }, true},
        {"null optional", [](QJsonObject &o) { o.insert(QStringLiteral("regionID"), QJsonValue::Null); }, true},
        {"override with Yes",
            [](QJsonObject &o) {
                // Tri values are matched exactly, so "Yes" is not "yes". The error in one nested
                // override fails the whole connection.
                o.insert(QStringLiteral("capabilityOverrides"), parse(R"({"m":{"imageInput":"Yes"}})"));
            },
            false},
        {"date as text", [](QJsonObject &o) { o.insert(QStringLiteral("createdAt"), QStringLiteral("2024-01-01")); },
            false},
        {"no discoveredModels", [](QJsonObject &o) { o.remove(QStringLiteral("discoveredModels")); }, false},
        {"model without id",
            [](QJsonObject &o) { o.insert(QStringLiteral("discoveredModels"), QJsonArray {QJsonObject()}); }, false},
        {"timeout as text",
            [](QJsonObject &o) {
                // toObject() returns a copy, so the edited object must be put back or the change
                // is lost. The other parameters are kept, which leaves the text timeout as the
                // only thing to reject.
                QJsonObject p = o.value(QStringLiteral("parameters")).toObject();
                p.insert(QStringLiteral("requestTimeoutSeconds"), QStringLiteral("120"));
                o.insert(QStringLiteral("parameters"), p);
            },
            false},
    };
    for (const Change &change : changes) {
        QJsonObject o = good;
        change.apply(o);
        EXPECT_EQ(AIConnection::fromJson(o).ok(), change.decodes) << change.name;
    }
}

// Decoding fills in defaults for absent keys, while encoding writes all eleven keys even when each
// holds its default.
TEST(AIChatDialect, MissingKeysFallBackAndEncodingWritesAllEleven)
{
    EXPECT_EQ(AIChatDialect::fromJson(QJsonObject()).value(), AIChatDialect());
    EXPECT_EQ(AIChatDialect().toJson().size(), 11);
    const auto gemini = AIChatDialect::fromJson(parse(R"({"geminiAPI":"generateContent"})")).value();
    // Starting from a default dialect and setting one field proves that the keys missing from the
    // JSON took their defaults.
    AIChatDialect expected;
    expected.geminiAPI = QStringLiteral("generateContent");
    EXPECT_EQ(gemini, expected);
    EXPECT_FALSE(AIChatDialect::fromJson(parse(R"({"responseFormat":"xml"})")).ok());
    EXPECT_FALSE(AIChatDialect::fromJson(parse(R"({"reasoningDeltaFields":"reasoning"})")).ok());
}

TEST(CapabilityValues, OverrideJsonAndLevelOrder)
{
    EXPECT_EQ(AIModelCapabilityOverride::fromJson(QJsonObject()).value(), AIModelCapabilityOverride());
    EXPECT_TRUE(AIModelCapabilityOverride().toJson().isEmpty());
    EXPECT_FALSE(AIModelCapabilityOverride::fromJson(parse(R"({"imageInput":"Yes"})")).ok());
    EXPECT_FALSE(AIModelCapabilityOverride::fromJson(parse(R"({"structuredOutput":"json"})")).ok());
    // Code may compare levels with <, so the enumerators have to stay in ascending order of
    // strength: none, jsonObject, jsonSchema.
    EXPECT_LT(StructuredOutputLevel::none, StructuredOutputLevel::jsonObject);
    EXPECT_LT(StructuredOutputLevel::jsonObject, StructuredOutputLevel::jsonSchema);
    EXPECT_FALSE(triFromRaw(QStringLiteral("Unknown")));
    EXPECT_EQ(displayName(AIWireProtocol::gemini), QStringLiteral("Google Gemini (Interactions)"));
    EXPECT_EQ(displayName(AIAuthStyle::apiKeyHeader), QStringLiteral("api-key (Azure)"));
    // Adding a protocol to the list means changing this count.
    EXPECT_EQ(allWireProtocols().size(), 4);
}
