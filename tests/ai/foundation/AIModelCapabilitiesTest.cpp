/*
 * Checks how the capabilities of a model are put together from several layers and how each result
 * remembers its source. Resolution starts from the defaults of the wire protocol, then lets
 * discovery, preset hints, observed behaviour and user overrides replace single values. The tests
 * add layers one at a time to a plain chat connection and read both the value and its entry in the
 * sources map. The final test sends a resolved result through JSON.
 */
#include "ai/foundation/AIModelCapabilities.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace ai;

namespace {

// openAIChat on a cloud endpoint leaves image input and the context window unknown, so a value
// that appears later must come from the layer a test added.
AIConnection chatConnection()
{
    AIConnection c;
    c.wireProtocol = AIWireProtocol::openAIChat;
    c.endpointKind = EndpointKind::cloud;
    return c;
}

// hintsJson is pasted in as the value of modelHints, so it must be a complete JSON array. The rest
// is a minimal preset that the decoder accepts.
AIProviderPreset presetWithHints(const char *hintsJson)
{
    const QByteArray json = QByteArray(R"({"id":"x","displayName":"X","tier":"preset","protocols":["openAIChat"],
        "defaultProtocol":"openAIChat","authStyle":"bearer","regions":[],"discovery":{"kind":"none"},"links":{},
        "verifiedOn":"x","verification":"docs","modelHints":)")
        + hintsJson + "}";
    return AIProviderPreset::fromJson(QJsonDocument::fromJson(json).object()).value();
}

} // namespace

TEST(AIModelCapabilities, ProtocolDefaultsTable)
{
    struct Row
    {
        AIWireProtocol protocol;
        Tri image, pdf;
        StructuredOutputLevel level;
        Tri citations, usage;
    };
    using T = Tri;
    using L = StructuredOutputLevel;
    const Row rows[] = {
        {AIWireProtocol::openAIChat, T::unknown, T::unknown, L::none, T::no, T::unknown},
        {AIWireProtocol::openAIResponses, T::unknown, T::unknown, L::jsonSchema, T::no, T::yes},
        {AIWireProtocol::anthropicMessages, T::yes, T::yes, L::jsonSchema, T::yes, T::yes},
        {AIWireProtocol::gemini, T::yes, T::yes, L::jsonSchema, T::no, T::yes},
    };
    for (const Row &row : rows) {
        const AIModelCapabilities c = AIModelCapabilities::protocolDefaults(row.protocol);
        EXPECT_EQ(c.streaming, Tri::yes);
        EXPECT_EQ(c.imageInput, row.image);
        EXPECT_EQ(c.pdfInput, row.pdf);
        EXPECT_EQ(c.structuredOutput, row.level);
        EXPECT_EQ(c.nativeCitations, row.citations);
        EXPECT_EQ(c.reportsUsage, row.usage);
        // A protocol alone sets no numeric limits.
        EXPECT_FALSE(c.contextWindowTokens || c.maxOutputTokens || c.maxImagesPerRequest);
        // contextWindowTokens has a source even while its value is unset, whereas the other two
        // limits and streaming have no entry. The expected list is in alphabetical order.
        EXPECT_EQ(c.sources.keys(),
            (QStringList {QStringLiteral("contextWindowTokens"), QStringLiteral("imageInput"),
                QStringLiteral("nativeCitations"), QStringLiteral("pdfInput"), QStringLiteral("reportsUsage"),
                QStringLiteral("structuredOutput")}));
    }
}

TEST(AIModelCapabilities, LocalEndpointsGetADefaultContextWindow)
{
    AIConnection c = chatConnection();
    EXPECT_EQ(AIModelCapabilities::resolve(c, QStringLiteral("m"), std::nullopt),
        AIModelCapabilities::protocolDefaults(AIWireProtocol::openAIChat));
    // A local endpoint with no known window gets 8192 tokens, still recorded as a protocol
    // default. A discovered 32768 then replaces it and changes the source to discovery.
    c.endpointKind = EndpointKind::localNetwork;
    const auto local = AIModelCapabilities::resolve(c, QStringLiteral("m"), std::nullopt);
    EXPECT_EQ(local.contextWindowTokens, 8192);
    EXPECT_EQ(local.sources.value(QStringLiteral("contextWindowTokens")), CapabilitySource::protocolDefault);
    c.discoveredModels = {DiscoveredModel {QStringLiteral("m"), std::nullopt, 32768}};
    const auto discovered = AIModelCapabilities::resolve(c, QStringLiteral("m"), std::nullopt);
    EXPECT_EQ(discovered.contextWindowTokens, 32768);
    EXPECT_EQ(discovered.sources.value(QStringLiteral("contextWindowTokens")), CapabilitySource::discovery);
}

TEST(AIModelCapabilities, LayersAndTheirSources)
{
    AIConnection c = chatConnection();
    const AIProviderPreset preset = presetWithHints(R"([{"match":"m*","imageInput":"yes"}])");
    // Tri::unknown in an override means no opinion. It must not hide the "yes" from the hint, and
    // it must not claim the source either.
    c.capabilityOverrides.insert(QStringLiteral("m"), AIModelCapabilityOverride {Tri::unknown});
    auto r = AIModelCapabilities::resolve(c, QStringLiteral("m"), preset);
    EXPECT_EQ(r.imageInput, Tri::yes);
    EXPECT_EQ(r.sources.value(QStringLiteral("imageInput")), CapabilitySource::bundledHint);

    // Discovery and the hint both say yes to images, yet the observed "no" wins over them.
    c.discoveredModels = {DiscoveredModel {QStringLiteral("m"), {}, {}, {}, true}};
    c.observedCapabilities.insert(QStringLiteral("m"), AIModelCapabilityOverride {Tri::no});
    r = AIModelCapabilities::resolve(c, QStringLiteral("m"), preset);
    EXPECT_EQ(r.imageInput, Tri::no);
    EXPECT_EQ(r.sources.value(QStringLiteral("imageInput")), CapabilitySource::observed);
    // Inserting under the same key replaces the earlier unknown override. With a definite value,
    // the override now beats the observation.
    c.capabilityOverrides.insert(QStringLiteral("m"), AIModelCapabilityOverride {Tri::yes});
    r = AIModelCapabilities::resolve(c, QStringLiteral("m"), preset);
    EXPECT_EQ(r.imageInput, Tri::yes);
    EXPECT_EQ(r.sources.value(QStringLiteral("imageInput")), CapabilitySource::override);
    EXPECT_FALSE(r.maxImagesPerRequest);
    // Identifiers compare exactly.
    EXPECT_EQ(AIModelCapabilities::resolve(c, QStringLiteral("M"), std::nullopt).imageInput, Tri::unknown);
}

TEST(AIModelCapabilities, StructuredOutputOverridesAndDiscovery)
{
    AIConnection anthropic = chatConnection();
    anthropic.wireProtocol = AIWireProtocol::anthropicMessages;
    AIModelCapabilityOverride lower;
    // StructuredOutputLevel::none is a real value, unlike Tri::unknown, so an override can lower
    // the protocol default of jsonSchema.
    lower.structuredOutput = StructuredOutputLevel::none;
    anthropic.capabilityOverrides.insert(QStringLiteral("c"), lower);
    auto r = AIModelCapabilities::resolve(anthropic, QStringLiteral("c"), std::nullopt);
    EXPECT_EQ(r.structuredOutput, StructuredOutputLevel::none);
    EXPECT_EQ(r.sources.value(QStringLiteral("structuredOutput")), CapabilitySource::override);

    AIConnection responses = chatConnection();
    responses.wireProtocol = AIWireProtocol::openAIResponses;
    // Two discovered entries share an id. The first one's false does not pull structured output
    // below the protocol default, and the second one's image support is ignored.
    DiscoveredModel first {QStringLiteral("r")};
    first.supportsStructuredOutput = false;
    DiscoveredModel second {QStringLiteral("r")};
    second.acceptsImages = true;
    responses.discoveredModels = {first, second};
    r = AIModelCapabilities::resolve(responses, QStringLiteral("r"), std::nullopt);
    EXPECT_EQ(r.structuredOutput, StructuredOutputLevel::jsonSchema);
    EXPECT_EQ(r.imageInput, Tri::unknown); // only the first entry counts
}

// Equality includes the sources map, so the origin of each value has to survive encoding as well.
TEST(AIModelCapabilities, JsonRoundTrip)
{
    AIConnection c = chatConnection();
    c.endpointKind = EndpointKind::localLoopback;
    const auto r = AIModelCapabilities::resolve(c, QStringLiteral("m"), std::nullopt);
    EXPECT_EQ(AIModelCapabilities::fromJson(r.toJson()).value(), r);
    QJsonObject bad = r.toJson();
    // One unrecognised value fails the whole decode instead of turning into unknown.
    bad.insert(QStringLiteral("imageInput"), QStringLiteral("maybe"));
    EXPECT_FALSE(AIModelCapabilities::fromJson(bad).ok());
    // Source names are matched with their exact case.
    EXPECT_FALSE(capabilitySourceFromRaw(QStringLiteral("Override")));
}
