/*
 * Pins down how the provider catalogue is parsed, searched and turned into base URLs. The helpers
 * build small JSON documents in memory, so a test can damage one key and watch the effect, while
 * the first test loads the bundled catalogue and holds its addresses against the endpoint policy.
 * Parsing is all or nothing: one unusable preset leaves the whole catalogue empty, so the tests
 * judge a load by its preset count instead of an error. URL building falls back where it can, and
 * a missing workspace stays visible as a placeholder in the host.
 */
#include "ai/foundation/AIProviderCatalogue.h"

#include "ai/foundation/EndpointPolicy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ai;

namespace {

// The id goes into the JSON text through QString::arg without escaping, so it must not contain
// quotes or backslashes.
QJsonObject minimalPreset(const QString &id)
{
    return QJsonDocument::fromJson(
        QStringLiteral(R"({"id":"%1","displayName":"P","tier":"preset","protocols":["openAIChat"],
        "defaultProtocol":"openAIChat","authStyle":"bearer","regions":[],"discovery":{"kind":"none"},"links":{},
        "verifiedOn":"2026-01-01","verification":"docs"})")
            .arg(id)
            .toUtf8())
        .object();
}

QByteArray catalogueBytes(const QJsonArray &presets)
{
    // The date is deliberately plain text: "x" loads, so verifiedOn has to be present but need not
    // be a real date.
    return QJsonDocument(QJsonObject {{QStringLiteral("catalogueVersion"), 1},
                             {QStringLiteral("verifiedOn"), QStringLiteral("x")}, {QStringLiteral("presets"), presets}})
        .toJson();
}

// Takes value() without checking the result, so the JSON passed in must describe a valid preset.
// Use the catalogue helpers above to test a rejected one.
AIProviderPreset presetFrom(const char *json)
{
    return AIProviderPreset::fromJson(QJsonDocument::fromJson(json).object()).value();
}

} // namespace

TEST(AIProviderCatalogue, ShippedFileLoadsWithTheValuesTheCodeCompares)
{
    const AIProviderCatalogue &catalogue = AIProviderCatalogue::loadBundled();
    // Four distinct tiers are compared below, and a preset has one tier, so fewer than four
    // presets could not satisfy the test.
    ASSERT_GE(catalogue.presets.size(), 4);
    QSet<QString> tiers;
    for (const AIProviderPreset &preset : catalogue.presets) {
        tiers.insert(preset.tier);
        EXPECT_TRUE(preset.verification.contains(QStringLiteral("public documentation"))
            || preset.tier == QLatin1String("custom"))
            << preset.id.toStdString();
        EXPECT_TRUE(preset.protocols.contains(preset.defaultProtocol)) << preset.id.toStdString();
        // Every address validates (once a workspace is filled in) and carries no adapter path.
        const QString url = preset.baseURL(preset.defaultProtocol, std::nullopt, QStringLiteral("myresource"));
        // A preset without regions yields an empty URL, which leaves nothing to validate.
        if (url.isEmpty())
            continue;
        // Plain http is permitted just for the local tier, so an http address in another tier
        // fails the next assertion.
        auto validated = EndpointPolicy::validate(url, preset.tier == QLatin1String("local"));
        ASSERT_TRUE(validated.ok()) << preset.id.toStdString() << " "
                                    << validated.error().message().toStdString();
        // validate() leaves a notice when it cuts off an adapter path such as /chat/completions.
        // No notice means the stored address was already in its bare form.
        EXPECT_FALSE(validated->normalisationNotice) << preset.id.toStdString();
    }
    // Set equality works both ways: a tier that has lost its last preset fails, and so does a new
    // or misspelled tier name.
    EXPECT_EQ(tiers,
        (QSet<QString> {
            QStringLiteral("mandatory"), QStringLiteral("preset"), QStringLiteral("local"), QStringLiteral("custom")}));

    const auto azure = catalogue.preset(QStringLiteral("azure"));
    ASSERT_TRUE(azure);
    ASSERT_FALSE(azure->regions.isEmpty());
    EXPECT_EQ(azure->regions.first().needsWorkspace, true);
    // Without a region the first one is used, and without a workspace the upper-case placeholder
    // stays in the host, where EndpointPolicy::placeholderMessage can find it.
    EXPECT_EQ(azure->baseURL(AIWireProtocol::openAIChat, std::nullopt, std::nullopt),
        QStringLiteral("https://WORKSPACE-ID.openai.azure.com/openai/v1"));
    const auto deepseek = catalogue.preset(QStringLiteral("deepseek"));
    ASSERT_TRUE(deepseek && deepseek->dialect);
    EXPECT_EQ(deepseek->dialect->thinkingToggle, QStringLiteral("thinkingTypeObject"));
    EXPECT_TRUE(std::any_of(catalogue.presets.begin(), catalogue.presets.end(),
        [](const AIProviderPreset &p) { return p.id.startsWith(QStringLiteral("anthropic")); }));
    EXPECT_FALSE(catalogue.preset(QStringLiteral("nobody")));
}

TEST(AIProviderCatalogue, OneBadPresetEmptiesTheCatalogue)
{
    QJsonObject second = minimalPreset(QStringLiteral("b"));
    // Loading two good presets first shows that the empty result below comes from the removed key
    // and not from the wrapper.
    EXPECT_EQ(
        AIProviderCatalogue::fromBytes(catalogueBytes({minimalPreset(QStringLiteral("a")), second})).presets.size(), 2);
    second.remove(QStringLiteral("verification"));
    EXPECT_TRUE(
        AIProviderCatalogue::fromBytes(catalogueBytes({minimalPreset(QStringLiteral("a")), second})).presets.isEmpty());

    // Replaces or adds one key in an otherwise valid preset and returns the preset count: 0 means
    // the catalogue was rejected, 1 that the value was tolerated.
    const auto broken = [](const char *key, const QJsonValue &value) {
        QJsonObject p = minimalPreset(QStringLiteral("a"));
        p.insert(QLatin1String(key), value);
        return AIProviderCatalogue::fromBytes(catalogueBytes({p})).presets.size();
    };
    // Differs from the accepted "openAIChat" in letter case alone, so raw strings must match
    // exactly.
    EXPECT_EQ(broken("protocols", QJsonArray {QStringLiteral("openaichat")}), 0);
    EXPECT_EQ(broken("authStyle", QStringLiteral("basic")), 0);
    EXPECT_EQ(broken("links", QJsonValue::Null), 0);
    // The check reaches into nested objects: "Yes" instead of "yes" inside one hint is enough to
    // empty the catalogue.
    EXPECT_EQ(broken("modelHints",
                  QJsonArray {QJsonObject {{QStringLiteral("match"), QStringLiteral("*")},
                      {QStringLiteral("imageInput"), QStringLiteral("Yes")}}}),
        0);
    // A null is accepted for the optional notes, unlike for links above, and an unknown key is
    // ignored, so a catalogue may gain keys without breaking this reader.
    EXPECT_EQ(broken("notes", QJsonValue::Null), 1);
    EXPECT_EQ(broken("futureKey", 3), 1);

    // In order: no bytes, cut-off JSON, an array as root, a version given as a string, and a
    // missing verifiedOn.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("{"), QByteArray("[]"),
             QByteArray(R"({"catalogueVersion":"1","verifiedOn":"x","presets":[]})"),
             QByteArray(R"({"catalogueVersion":1,"presets":[]})")}) {
        const AIProviderCatalogue empty = AIProviderCatalogue::fromBytes(bytes);
        EXPECT_EQ(empty, AIProviderCatalogue()) << bytes.constData();
        // Version 0 tells a failed load from a valid catalogue that merely has no presets, which
        // would keep its own version.
        EXPECT_EQ(empty.catalogueVersion, 0);
    }

    // Duplicate ids do not reject the catalogue. Lookup returns the earlier entry, so the name is
    // "P" and not "Second".
    QJsonObject duplicate = minimalPreset(QStringLiteral("a"));
    duplicate.insert(QStringLiteral("displayName"), QStringLiteral("Second"));
    const auto catalogue
        = AIProviderCatalogue::fromBytes(catalogueBytes({minimalPreset(QStringLiteral("a")), duplicate}));
    EXPECT_EQ(catalogue.preset(QStringLiteral("a"))->displayName, QStringLiteral("P"));
}

TEST(AIProviderPreset, BaseURLTemplates)
{
    const AIProviderPreset p
        = presetFrom(R"({"id":"x","displayName":"X","tier":"preset","protocols":["openAIChat","gemini"],
        "defaultProtocol":"openAIChat","authStyle":"bearer",
        "regions":[{"id":"eu","label":"EU","baseURL":"https://{workspace}.eu.example/{workspace}"},
                   {"id":"us","label":"US","baseURL":"https://us.example/v1"}],
        "protocolBaseURLs":{"us":{"gemini":"https://gemini.us.example"}},
        "discovery":{"kind":"none"},"links":{},"verifiedOn":"x","verification":"docs"})");
    // A workspace of blanks is trimmed to nothing and counts as missing. With no region given, the
    // first in the list, "eu", supplies the template.
    EXPECT_EQ(p.baseURL(AIWireProtocol::openAIChat, std::nullopt, QStringLiteral("  ")),
        QStringLiteral("https://WORKSPACE-ID.eu.example/WORKSPACE-ID"));
    EXPECT_EQ(p.baseURL(AIWireProtocol::openAIChat, QStringLiteral("eu"), QStringLiteral(" acme ")),
        QStringLiteral("https://acme.eu.example/acme"));
    // An address listed for this region and protocol wins over the region's own. The next check
    // uses a protocol without such an entry and gets the region's address.
    EXPECT_EQ(p.baseURL(AIWireProtocol::gemini, QStringLiteral("us"), std::nullopt),
        QStringLiteral("https://gemini.us.example"));
    EXPECT_EQ(p.baseURL(AIWireProtocol::openAIChat, QStringLiteral("us"), std::nullopt),
        QStringLiteral("https://us.example/v1"));
    // An unknown region id falls back to the first region instead of failing.
    EXPECT_EQ(p.baseURL(AIWireProtocol::openAIChat, QStringLiteral("mars"), QStringLiteral("acme")),
        QStringLiteral("https://acme.eu.example/acme"));
    // A workspace id must never move the host away from the preset's.
    for (const char *hostile : {"evil.example/", "me@evil.example", "a#b", "evil.example:443", "a?b", "a b", "a%2Fb"}) {
        const QString url = p.baseURL(AIWireProtocol::openAIChat, QStringLiteral("eu"), QLatin1String(hostile));
        EXPECT_EQ(url, QStringLiteral("https://WORKSPACE-ID.eu.example/WORKSPACE-ID")) << hostile;
        EXPECT_TRUE(EndpointPolicy::placeholderMessage(url)) << hostile;
    }
    const AIProviderPreset none = presetFrom(R"({"id":"n","displayName":"N","tier":"custom","protocols":["openAIChat"],
        "defaultProtocol":"openAIChat","authStyle":"bearer","regions":[],"discovery":{"kind":"none"},"links":{},
        "verifiedOn":"x","verification":"docs"})");
    EXPECT_EQ(none.baseURL(AIWireProtocol::openAIChat, std::nullopt, std::nullopt), QString());
}

TEST(AIProviderPreset, ModelHintsApplyInFileOrder)
{
    const AIProviderPreset p = presetFrom(R"({"id":"x","displayName":"X","tier":"preset","protocols":["openAIChat"],
        "defaultProtocol":"openAIChat","authStyle":"bearer","regions":[],"discovery":{"kind":"none"},"links":{},
        "verifiedOn":"x","verification":"docs","dialect":{},
        "modelHints":[{"match":"m-*","imageInput":"yes"},{"match":"m-1","imageInput":"no"},{"match":"*","pdfInput":"no"}]})");
    // Both "m-*" and "m-1" match, and the earlier entry decides although the later one is exact.
    // Reordering hints in the file therefore changes the result.
    EXPECT_EQ(p.modelHint(QStringLiteral("m-1"))->imageInput, Tri::yes);
    EXPECT_EQ(p.modelHint(QStringLiteral("other"))->pdfInput, Tri::no);
    // Matching is case-sensitive, so "M-1" reaches just the "*" entry, which says nothing about
    // images.
    EXPECT_FALSE(p.modelHint(QStringLiteral("M-1"))->imageInput);
    // An empty dialect object yields a default dialect, while a missing key, as in the bare preset
    // below, yields none.
    EXPECT_EQ(p.dialect, AIChatDialect());
    const AIProviderPreset bare = presetFrom(R"({"id":"x","displayName":"X","tier":"preset","protocols":["openAIChat"],
        "defaultProtocol":"openAIChat","authStyle":"bearer","regions":[],"discovery":{"kind":"none"},"links":{},
        "verifiedOn":"x","verification":"docs","modelHints":[{"match":"a"}]})");
    // When no pattern matches there is no hint at all, not an empty one.
    EXPECT_FALSE(bare.modelHint(QStringLiteral("b")));
    EXPECT_FALSE(bare.dialect);
}
