/*
 * Computes what the form displays from the model's current state, without changing it. Many
 * answers start with preset(), which looks up the draft's preset in the store's catalogue and may
 * find nothing, so callers fall back to a neutral text, an empty list or a hidden control. Methods
 * that return choices rely on the matching visibility check, and the getters for per-model
 * overrides look under the draft's default model, where the setters put them. Nothing is cached
 * here, so results can differ after any change of the draft.
 */
#include "ConnectionFormModel.h"
#include "ConnectionFormSupport.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/EndpointPolicy.h"
#include "ai/services/AIServices.h"

namespace ai::screens {

using namespace formsupport;

namespace {

// Builds a link only from an absolute https address with a host; anything else gives none. The
// title shows just the host, taken from the same parsed URL that is opened, while the URL keeps
// its path.
std::optional<ConnectionFormModel::ProviderLink> providerLink(const std::optional<QString> &address, const char *prefix)
{
    if (!address)
        return std::nullopt;
    // Strict mode rejects malformed text, where the default mode would try to repair it.
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return ConnectionFormModel::ProviderLink {formText(prefix) + url.host(), url};
}

} // namespace

std::optional<AIProviderPreset> ConnectionFormModel::preset() const
{
    return store().catalogue().preset(m_draft.presetID);
}

QString ConnectionFormModel::navigationTitle() const
{
    return m_isNew ? formText("New connection") : m_draft.name;
}

QString ConnectionFormModel::providerName() const
{
    const auto found = preset();
    return found ? found->displayName : m_draft.presetID;
}

bool ConnectionFormModel::showsProtocolPicker() const
{
    const auto found = preset();
    // A custom-tier preset gets the picker even if it lists one protocol or none, because
    // protocolChoices() then offers the full set.
    return found && (found->protocols.size() > 1 || found->tier == customTier());
}

QList<AIWireProtocol> ConnectionFormModel::protocolChoices() const
{
    if (!showsProtocolPicker())
        return {};
    const auto found = preset();
    // The preset needs no check here: showsProtocolPicker() is true only when one was found.
    return found->tier == customTier() ? allWireProtocols() : found->protocols;
}

QString ConnectionFormModel::protocolLabel() const
{
    return displayName(m_draft.wireProtocol);
}

bool ConnectionFormModel::showsRegionPicker() const
{
    const auto found = preset();
    // With a single region there is nothing to choose.
    return found && found->regions.size() >= 2;
}

QList<AIProviderPreset::Region> ConnectionFormModel::regionChoices() const
{
    // The preset is dereferenced only after showsRegionPicker() has confirmed it, and the list is
    // copied before the temporary preset is destroyed.
    return showsRegionPicker() ? preset()->regions : QList<AIProviderPreset::Region>();
}

QString ConnectionFormModel::selectedRegionID() const
{
    // A region stored in the draft wins even if the preset does not list it. The fallback to the
    // first region is only reported, not written to the draft; without regions the result is
    // empty.
    if (m_draft.regionID)
        return *m_draft.regionID;
    const auto found = preset();
    return found && !found->regions.isEmpty() ? found->regions.first().id : QString();
}

bool ConnectionFormModel::showsWorkspaceField() const
{
    const auto found = preset();
    if (!found || !m_draft.regionID)
        return false;
    for (const AIProviderPreset::Region &region : found->regions)
        if (region.id == *m_draft.regionID)
            return region.needsWorkspace.value_or(false);
    return false;
}

QString ConnectionFormModel::workspaceText() const
{
    return m_draft.workspaceID.value_or(QString());
}

// Classifies the text now in the field, not the draft's saved base URL, so the switch and the
// warning that depend on it follow the typing. Text that does not parse is classified as an empty
// host.
EndpointKind ConnectionFormModel::baseURLHostKind() const
{
    const QUrl url(m_baseURLText.trimmed(), QUrl::StrictMode);
    return EndpointPolicy::classifyHost(url.isValid() ? url.host() : QString());
}

bool ConnectionFormModel::showsLocalServerSwitch() const
{
    return baseURLHostKind() != EndpointKind::cloud;
}

bool ConnectionFormModel::showsUnencryptedWarning() const
{
    // Narrower than showsLocalServerSwitch(): whenever this warning is visible the switch is too,
    // but not the other way round.
    return baseURLHostKind() == EndpointKind::localNetwork;
}

std::optional<QString> ConnectionFormModel::sectionNotes() const
{
    const auto found = preset();
    return found ? found->notes : std::nullopt;
}

QList<AIAuthStyle> ConnectionFormModel::authStyleChoices() const
{
    return allAuthStyles();
}

bool ConnectionFormModel::showsKeyRow() const
{
    return m_draft.authStyle != AIAuthStyle::none;
}

QString ConnectionFormModel::keyPlaceholder() const
{
    // A new connection shows the neutral text even if a masked key was read.
    if (m_isNew || !m_maskedStoredKey)
        return formText("API key");
    return *m_maskedStoredKey;
}

std::optional<ConnectionFormModel::ProviderLink> ConnectionFormModel::keysLink() const
{
    const auto found = preset();
    return found ? providerLink(found->links.keys, "Get a key at ") : std::nullopt;
}

std::optional<ConnectionFormModel::ProviderLink> ConnectionFormModel::billingLink() const
{
    const auto found = preset();
    return found ? providerLink(found->links.billing, "Billing at ") : std::nullopt;
}

QString ConnectionFormModel::billingNote() const
{
    const auto found = preset();
    const QString provider = found ? found->displayName : formText("the provider");
    return formText("API access is billed by %1 separately from any chat subscription you may have. Check your key "
                    "and balance on the provider's site. The key is stored only in this device's secure store.")
        .arg(provider);
}

bool ConnectionFormModel::showsModelPicker() const
{
    return !m_draft.discoveredModels.isEmpty();
}

// The typed model comes first, so the draft's model has a row even when the provider does not list
// it. With "x" typed and "a", "b" listed, the rows are "x (typed)", "a", "b".
QList<ConnectionFormModel::ModelChoice> ConnectionFormModel::modelChoices() const
{
    QList<ModelChoice> choices;
    if (const auto typed = typedModelChoice())
        choices.append(*typed);
    choices.append(listedModelChoices());
    return choices;
}

std::optional<ConnectionFormModel::ModelChoice> ConnectionFormModel::typedModelChoice() const
{
    if (!showsTypedModelNote())
        return std::nullopt;
    // Only the label goes through literalText(); the value stays the exact id, because that is
    // what gets stored and compared.
    return ModelChoice {formText("%1 (typed)").arg(literalText(m_draft.defaultModel)), m_draft.defaultModel};
}

QList<ConnectionFormModel::ModelChoice> ConnectionFormModel::listedModelChoices() const
{
    QList<ModelChoice> choices;
    choices.reserve(m_draft.discoveredModels.size());
    QSet<QString> listed;
    listed.reserve(m_draft.discoveredModels.size());
    // The first occurrence of an id keeps its place, so "a", "b", "a" gives "a", "b".
    for (const DiscoveredModel &model : m_draft.discoveredModels) {
        // One row per id: two rows standing for the same value cannot both be the selection.
        if (listed.contains(model.id))
            continue;
        listed.insert(model.id);
        choices.append({literalText(model.id), model.id});
    }
    return choices;
}

QString ConnectionFormModel::modelFieldLabel() const
{
    const auto found = preset();
    // An empty label in the preset is treated like a missing one.
    if (found && found->modelFieldLabel && !found->modelFieldLabel->isEmpty())
        return *found->modelFieldLabel;
    return formText("Model ID");
}

// False while either side is empty: without a list there is nothing the typed id could be missing
// from. The comparison is exact and case-sensitive, so an id in different case counts as typed.
bool ConnectionFormModel::showsTypedModelNote() const
{
    if (m_draft.defaultModel.isEmpty() || m_draft.discoveredModels.isEmpty())
        return false;
    for (const DiscoveredModel &model : m_draft.discoveredModels)
        if (model.id == m_draft.defaultModel)
            return false;
    return true;
}

QString ConnectionFormModel::refreshButtonTitle() const
{
    return m_refreshing ? formText("Refreshing\u2026") : formText("Refresh model list");
}

bool ConnectionFormModel::canRefresh() const
{
    // A running test does not block a refresh, and canTest() likewise ignores a running refresh.
    return !m_refreshing && !m_closed;
}

bool ConnectionFormModel::showsAzureGroup() const
{
    return m_draft.presetID == azurePresetID();
}

bool ConnectionFormModel::azureUseV1Path() const
{
    // Must agree with the initial value in ensureAzureSettings(), or the switch would jump when
    // another Azure field is edited first.
    return m_draft.azure ? m_draft.azure->useV1Path : true;
}

QString ConnectionFormModel::azureDeployment() const
{
    return m_draft.azure ? m_draft.azure->deployment : QString();
}

bool ConnectionFormModel::showsAzureAPIVersion() const
{
    // Without settings the v1 path counts as on, so the version field stays hidden. Once it
    // appears, the settings exist and azureAPIVersion() has a stored value to show.
    return m_draft.azure && !m_draft.azure->useV1Path;
}

QString ConnectionFormModel::azureAPIVersion() const
{
    return m_draft.azure ? m_draft.azure->apiVersion : QString();
}

QString ConnectionFormModel::maxOutputTokensLabel() const
{
    return formText("Max output tokens: %1").arg(m_draft.parameters.maxOutputTokens);
}

double ConnectionFormModel::temperatureValue() const
{
    // The default is only for display; the draft keeps having no temperature until a setter stores
    // one.
    return m_draft.parameters.temperature.value_or(defaultTemperature);
}

QStringList ConnectionFormModel::reasoningEffortOptions()
{
    // These texts are what the draft stores. "none" is an effort of its own, unlike the empty
    // selection that stands for no setting.
    return {QStringLiteral("none"), QStringLiteral("minimal"), QStringLiteral("low"), QStringLiteral("medium"),
        QStringLiteral("high"), QStringLiteral("xhigh"), QStringLiteral("max")};
}

QString ConnectionFormModel::reasoningEffortSelection() const
{
    return m_draft.parameters.reasoningEffort.value_or(QString());
}

QString ConnectionFormModel::thinkingSelection() const
{
    // Unset and false are different answers: the empty text means that no choice is stored, "off"
    // that thinking was turned off.
    if (!m_draft.parameters.thinkingEnabled)
        return {};
    return *m_draft.parameters.thinkingEnabled ? QStringLiteral("on") : QStringLiteral("off");
}

QString ConnectionFormModel::imageInputSelection() const
{
    const auto found = m_draft.capabilityOverrides.constFind(m_draft.defaultModel);
    // A missing entry and an entry without an image choice read the same. The second case occurs
    // when only the context window was set for this model, or when the choice was reset.
    if (found == m_draft.capabilityOverrides.constEnd() || !found->imageInput)
        return QStringLiteral("unknown");
    return rawValue(*found->imageInput);
}

std::optional<qint64> ConnectionFormModel::contextWindowOverride() const
{
    const auto found = m_draft.capabilityOverrides.constFind(m_draft.defaultModel);
    if (found == m_draft.capabilityOverrides.constEnd())
        return std::nullopt;
    return found->contextWindowTokens;
}

QString ConnectionFormModel::contextWindowText(const QLocale &locale) const
{
    const auto tokens = contextWindowOverride();
    // Use the same locale as for setContextWindowText(), so the text can be read back: 128000 is
    // "128,000" in US English but "128.000" in German.
    return tokens ? locale.toString(*tokens) : QString();
}

bool ConnectionFormModel::showsChatDialectControls() const
{
    return m_draft.wireProtocol == AIWireProtocol::openAIChat;
}

bool ConnectionFormModel::showsAnthropicVersion() const
{
    return m_draft.wireProtocol == AIWireProtocol::anthropicMessages;
}

bool ConnectionFormModel::showsGeminiAPIPicker() const
{
    return m_draft.wireProtocol == AIWireProtocol::gemini;
}

bool ConnectionFormModel::showsStorageSwitch() const
{
    // Two protocols share this switch, so it can be visible together with the Gemini picker.
    return m_draft.wireProtocol == AIWireProtocol::openAIResponses || m_draft.wireProtocol == AIWireProtocol::gemini;
}

bool ConnectionFormModel::showsStatelessSwitch() const
{
    const auto found = preset();
    // Depends on the preset's tier, not on the protocol; a draft whose preset is not found does
    // not get the switch.
    return found && found->tier == customTier();
}

QString ConnectionFormModel::headerValue(const QString &name) const
{
    return m_headerValues.value(name);
}

QString ConnectionFormModel::testButtonTitle() const
{
    return m_testing ? formText("Testing\u2026") : formText("Test connection");
}

bool ConnectionFormModel::canTest() const
{
    return !m_testing && !m_closed;
}

bool ConnectionFormModel::showsTestResult() const
{
    return m_testResult.has_value();
}

QString ConnectionFormModel::testResultText() const
{
    return m_testResult ? m_testResult->summary : QString();
}

bool ConnectionFormModel::testSucceeded() const
{
    // Also false when there is no result, so check showsTestResult() first to tell a failed test
    // from none.
    return m_testResult && m_testResult->outcome == AIConnectionTestResult::Outcome::success;
}

QString ConnectionFormModel::testFooter() const
{
    const auto found = preset();
    const QString provider = found ? found->displayName : formText("provider");
    return formText("The test sends no course content. A test message uses a few tokens on your %1 account \u2014 "
                    "typically far less than one cent.")
        .arg(provider);
}

bool ConnectionFormModel::showsManageSection() const
{
    return !m_isNew;
}

} // namespace ai::screens
