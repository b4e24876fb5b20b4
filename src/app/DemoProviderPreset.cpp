#include "DemoProviderPreset.h"

#include <algorithm>

namespace app {

ai::AIProviderPreset demoProviderPreset(const QString &host)
{
    ai::AIProviderPreset preset;
    preset.id = QString::fromLatin1(demoProviderPresetID);
    preset.displayName = QStringLiteral("Demo provider (this computer)");
    preset.tier = QStringLiteral("local");
    preset.protocols = {ai::AIWireProtocol::openAIChat};
    preset.defaultProtocol = ai::AIWireProtocol::openAIChat;
    preset.authStyle = ai::AIAuthStyle::none;
    // The demo's own authority vouches for "localhost"; the platform already goes by 127.0.0.1,
    // and an AI connection may not point at the platform's host.
    preset.regions = {{QStringLiteral("local"), QStringLiteral("This computer"),
        QStringLiteral("https://") + host + QStringLiteral("/v1"), std::nullopt, std::nullopt}};
    preset.discovery = {QStringLiteral("openAIModels"), QStringLiteral("/models")};
    preset.suggestedEveryday = QStringLiteral("demo-tutor");
    // Whole decks go as text: more room than the 8192 tokens a local server is given by default.
    ai::AIModelCapabilityOverride hint;
    hint.imageInput = ai::Tri::no;
    hint.pdfInput = ai::Tri::no;
    hint.structuredOutput = ai::StructuredOutputLevel::none;
    hint.nativeCitations = ai::Tri::no;
    hint.contextWindowTokens = 128000;
    hint.maxOutputTokens = 4096;
    preset.modelHints = QList<ai::AIProviderPreset::ModelHint> {{QStringLiteral("*"), hint}};
    preset.verifiedOn = QStringLiteral("2026-12-18");
    preset.verification = QStringLiteral("Started by scripts/demo.sh beside the demo platform; tested with it.");
    preset.notes = QStringLiteral(
        "The demo's stand-in for a model: it quotes the slides you attach, with page citations. No key, no account.");
    return preset;
}

ai::AIProviderCatalogue catalogueForRun(ai::AIProviderCatalogue bundled, const std::optional<QString> &demoHost)
{
    if (!demoHost)
        return bundled;
    const auto firstLocal = std::find_if(bundled.presets.begin(), bundled.presets.end(),
        [](const ai::AIProviderPreset &preset) { return preset.tier == u"local"; });
    bundled.presets.insert(firstLocal, demoProviderPreset(*demoHost));
    return bundled;
}

} // namespace app
