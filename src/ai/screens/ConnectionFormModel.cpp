#include "ConnectionFormModel.h"

#include "ai/client/AIServices.h"
#include "ai/client/ProviderAdapterSupport.h"
#include "ai/client/SecretRedaction.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/EndpointPolicy.h"
#include "core/DetachedTasks.h"

#include <QCoreApplication>

#include <cmath>

namespace ai::screens {

namespace {

QString formText(const char *english)
{
    return QCoreApplication::translate("ConnectionForm", english);
}

const QString azurePresetID = QStringLiteral("azure");
const QString customTier = QStringLiteral("custom");

// Control and direction characters would hide or reorder what a provider sent; they are shown as
// their code points so the learner sees the id as it is.
bool isInvisibleCharacter(char32_t c)
{
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return true;
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

QString literalText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (isInvisibleCharacter(c))
            shown += QStringLiteral("<U+%1>").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}

// A secret goes into one request header: a line break or NUL would end it early or be refused
// by the network layer, so the learner hears about it before anything is stored or sent.
bool isHeaderSafe(const QString &value)
{
    for (QChar c : value)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return false;
    return value.size() <= ConnectionFormModel::maximumSecretLength;
}

std::optional<ConnectionFormModel::ProviderLink> providerLink(const std::optional<QString> &address, const char *prefix)
{
    if (!address)
        return std::nullopt;
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return ConnectionFormModel::ProviderLink {formText(prefix) + url.host(), url};
}

bool sameRoute(const AIConnection &a, const AIConnection &b)
{
    return a.baseURL == b.baseURL && a.allowsInsecureLocalHTTP == b.allowsInsecureLocalHTTP
        && a.wireProtocol == b.wireProtocol && a.defaultModel == b.defaultModel && a.authStyle == b.authStyle
        && a.azure == b.azure;
}

} // namespace

ConnectionFormModel::ConnectionFormModel(
    AIServices &services, AIConnection draft, Presentation presentation, QObject *parent)
    : QObject(parent), m_services(services), m_accountKey(services.currentAccountKey()), m_draft(std::move(draft)),
      m_isNew(presentation == Presentation::NewConnection)
{
    // Reading the keyring is slow and may prompt: the hint is read once for the whole visit.
    if (!m_isNew)
        m_maskedStoredKey = store().maskedSecret(m_draft.id);
    // A draft of one account must never be saved into another's store.
    connect(&services, &AIServices::accountKeyChanged, this, [this] { close(); });
}

ConnectionFormModel::~ConnectionFormModel() = default;

AIConnectionStore &ConnectionFormModel::store() const
{
    return m_services.connections();
}

// Operations built from other operations (save validates, a protocol change derives the URL)
// still give the view one changed() to redraw on.
ConnectionFormModel::ChangeBatch::ChangeBatch(ConnectionFormModel &model) : m_model(model)
{
    if (m_model.m_batchDepth++ == 0)
        m_before = m_model.state();
}

ConnectionFormModel::ChangeBatch::~ChangeBatch()
{
    if (--m_model.m_batchDepth > 0 || !m_model.m_changePending)
        return;
    m_model.m_changePending = false;
    // A step may undo another (validation clears the error that the next step sets again).
    if (!m_before || *m_before != m_model.state())
        Q_EMIT m_model.changed();
}

ConnectionFormModel::State ConnectionFormModel::state() const
{
    return {m_draft, m_baseURLText, m_baseEdited, m_keyText, m_revealKey, m_headerValues, m_newHeaderName, m_testing,
        m_refreshing, m_testResult, m_message, m_validationError, m_showsAdvanced, m_temperatureEnabled,
        m_confirmDelete, m_alertText, m_closed};
}

void ConnectionFormModel::notifyChanged()
{
    if (m_batchDepth > 0) {
        m_changePending = true;
        return;
    }
    Q_EMIT changed();
}

// ---- Derived values ----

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
    return found && (found->protocols.size() > 1 || found->tier == customTier);
}

QList<AIWireProtocol> ConnectionFormModel::protocolChoices() const
{
    if (!showsProtocolPicker())
        return {};
    const auto found = preset();
    return found->tier == customTier ? allWireProtocols() : found->protocols;
}

QString ConnectionFormModel::protocolLabel() const
{
    return displayName(m_draft.wireProtocol);
}

bool ConnectionFormModel::showsRegionPicker() const
{
    const auto found = preset();
    return found && found->regions.size() >= 2;
}

QList<AIProviderPreset::Region> ConnectionFormModel::regionChoices() const
{
    return showsRegionPicker() ? preset()->regions : QList<AIProviderPreset::Region>();
}

QString ConnectionFormModel::selectedRegionID() const
{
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

QList<ConnectionFormModel::ModelChoice> ConnectionFormModel::modelChoices() const
{
    QList<ModelChoice> choices;
    if (!showsModelPicker())
        return choices;
    if (showsTypedModelNote())
        choices.append({formText("%1 (typed)").arg(literalText(m_draft.defaultModel)), m_draft.defaultModel});
    QSet<QString> listed;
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
    if (found && found->modelFieldLabel && !found->modelFieldLabel->isEmpty())
        return *found->modelFieldLabel;
    return formText("Model ID");
}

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
    return !m_refreshing && !m_closed;
}

bool ConnectionFormModel::showsAzureGroup() const
{
    return m_draft.presetID == azurePresetID;
}

bool ConnectionFormModel::azureUseV1Path() const
{
    return m_draft.azure ? m_draft.azure->useV1Path : true;
}

QString ConnectionFormModel::azureDeployment() const
{
    return m_draft.azure ? m_draft.azure->deployment : QString();
}

bool ConnectionFormModel::showsAzureAPIVersion() const
{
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
    return m_draft.parameters.temperature.value_or(defaultTemperature);
}

QStringList ConnectionFormModel::reasoningEffortOptions()
{
    return {QStringLiteral("none"), QStringLiteral("minimal"), QStringLiteral("low"), QStringLiteral("medium"),
        QStringLiteral("high"), QStringLiteral("xhigh"), QStringLiteral("max")};
}

QString ConnectionFormModel::reasoningEffortSelection() const
{
    return m_draft.parameters.reasoningEffort.value_or(QString());
}

QString ConnectionFormModel::thinkingSelection() const
{
    if (!m_draft.parameters.thinkingEnabled)
        return {};
    return *m_draft.parameters.thinkingEnabled ? QStringLiteral("on") : QStringLiteral("off");
}

QString ConnectionFormModel::imageInputSelection() const
{
    const auto found = m_draft.capabilityOverrides.constFind(m_draft.defaultModel);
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
    return m_draft.wireProtocol == AIWireProtocol::openAIResponses || m_draft.wireProtocol == AIWireProtocol::gemini;
}

bool ConnectionFormModel::showsStatelessSwitch() const
{
    const auto found = preset();
    return found && found->tier == customTier;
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

// ---- Operations ----

void ConnectionFormModel::editDraft(const std::function<void(AIConnection &)> &change)
{
    if (m_closed)
        return;
    const AIConnection before = m_draft;
    change(m_draft);
    if (m_draft != before)
        notifyChanged();
}

void ConnectionFormModel::appear()
{
    if (m_closed)
        return;
    m_baseURLText = m_draft.baseURL.toString();
    // QUrl lower-cases a host, which would hide a preset's "WORKSPACE-ID" from the placeholder
    // guard: a draft still at its preset's address shows the preset's own text.
    if (const auto found = preset()) {
        const QString derived = found->baseURL(m_draft.wireProtocol, m_draft.regionID, m_draft.workspaceID);
        if (!derived.isEmpty() && QUrl(derived, QUrl::StrictMode) == m_draft.baseURL)
            m_baseURLText = derived;
    }
    m_temperatureEnabled = m_draft.parameters.temperature.has_value();
    notifyChanged();
}

void ConnectionFormModel::setName(const QString &name)
{
    editDraft([&](AIConnection &c) { c.name = name; });
}

void ConnectionFormModel::setWireProtocol(AIWireProtocol protocol)
{
    const ChangeBatch batch(*this);
    if (m_closed || m_draft.wireProtocol == protocol)
        return;
    m_draft.wireProtocol = protocol;
    applyPresetBaseURL();
    notifyChanged();
}

void ConnectionFormModel::setRegionID(const QString &regionID)
{
    const ChangeBatch batch(*this);
    if (m_closed || m_draft.regionID == regionID)
        return;
    m_draft.regionID = regionID;
    applyPresetBaseURL();
    notifyChanged();
}

void ConnectionFormModel::setWorkspaceText(const QString &text)
{
    const ChangeBatch batch(*this);
    if (m_closed || m_draft.workspaceID == text)
        return;
    m_draft.workspaceID = text;
    applyPresetBaseURL();
    notifyChanged();
}

void ConnectionFormModel::setBaseURLTextTyped(const QString &text)
{
    if (m_closed || (m_baseURLText == text && m_baseEdited))
        return;
    m_baseURLText = text;
    m_baseEdited = true;
    notifyChanged();
}

void ConnectionFormModel::setBaseURLTextDerived(const QString &text)
{
    m_baseURLText = text;
    m_baseEdited = false;
}

void ConnectionFormModel::setAllowsInsecureLocalHTTP(bool allowed)
{
    editDraft([&](AIConnection &c) { c.allowsInsecureLocalHTTP = allowed; });
}

void ConnectionFormModel::applyPresetBaseURL()
{
    if (m_closed)
        return;
    const auto found = preset();
    if (!found)
        return;
    if (m_baseEdited && found->regions.size() < 2)
        return;
    const QString derived = found->baseURL(m_draft.wireProtocol, m_draft.regionID, m_draft.workspaceID);
    const bool differs = derived != m_baseURLText || m_baseEdited;
    setBaseURLTextDerived(derived);
    if (differs)
        notifyChanged();
}

bool ConnectionFormModel::validate()
{
    if (m_closed)
        return false;
    // The placeholder is looked for in the text as typed: the policy lower-cases the host, and a
    // refused try must leave the field as it was so that the next Save is refused again.
    std::optional<QString> refusal = EndpointPolicy::placeholderMessage(m_baseURLText);
    core::Result<EndpointPolicy::Validated, AIError> validated = refusal
        ? core::Result<EndpointPolicy::Validated, AIError>(core::fail(AIError::invalidEndpoint(*refusal)))
        : EndpointPolicy::validate(m_baseURLText, m_draft.allowsInsecureLocalHTTP);
    if (!validated) {
        const QString error = refusal.value_or(validated.error().message());
        if (m_validationError != error) {
            m_validationError = error;
            notifyChanged();
        }
        return false;
    }
    const AIConnection draftBefore = m_draft;
    const QString textBefore = m_baseURLText;
    const bool editedBefore = m_baseEdited;
    const auto messageBefore = m_message;
    const auto errorBefore = m_validationError;
    m_draft.baseURL = validated->url;
    m_draft.endpointKind = validated->kind;
    if (validated->normalisationNotice)
        m_message = validated->normalisationNotice;
    if (const QString full = validated->url.toString(); full != m_baseURLText)
        setBaseURLTextDerived(full);
    m_validationError.reset();
    if (m_draft != draftBefore || m_baseURLText != textBefore || m_baseEdited != editedBefore
        || m_message != messageBefore || m_validationError != errorBefore)
        notifyChanged();
    return true;
}

void ConnectionFormModel::setAuthStyle(AIAuthStyle style)
{
    editDraft([&](AIConnection &c) { c.authStyle = style; });
}

void ConnectionFormModel::setKeyText(const QString &text)
{
    if (m_closed || m_keyText == text)
        return;
    m_keyText = text;
    notifyChanged();
}

void ConnectionFormModel::pasteKey(const std::optional<QString> &clipboardText)
{
    if (!clipboardText)
        return;
    setKeyText(clipboardText->trimmed());
}

void ConnectionFormModel::setRevealKey(bool reveal)
{
    if (m_closed || m_revealKey == reveal)
        return;
    m_revealKey = reveal;
    notifyChanged();
}

void ConnectionFormModel::setDefaultModel(const QString &model)
{
    editDraft([&](AIConnection &c) { c.defaultModel = model; });
}

void ConnectionFormModel::setEverydayModel(const QString &model)
{
    editDraft([&](AIConnection &c) { c.everydayModel = model.isEmpty() ? std::nullopt : std::optional(model); });
}

void ConnectionFormModel::setComplexModel(const QString &model)
{
    editDraft([&](AIConnection &c) { c.complexModel = model.isEmpty() ? std::nullopt : std::optional(model); });
}

void ConnectionFormModel::setShowsAdvanced(bool shows)
{
    if (m_closed || m_showsAdvanced == shows)
        return;
    m_showsAdvanced = shows;
    notifyChanged();
}

void ConnectionFormModel::ensureAzureSettings()
{
    if (!m_draft.azure)
        m_draft.azure = AzureSettings {true, QString(), QStringLiteral("2024-10-21")};
}

void ConnectionFormModel::setAzureUseV1Path(bool useV1Path)
{
    editDraft([&](AIConnection &) {
        ensureAzureSettings();
        m_draft.azure->useV1Path = useV1Path;
    });
}

void ConnectionFormModel::setAzureDeployment(const QString &deployment)
{
    editDraft([&](AIConnection &) {
        ensureAzureSettings();
        m_draft.azure->deployment = deployment;
    });
}

void ConnectionFormModel::setAzureAPIVersion(const QString &apiVersion)
{
    editDraft([&](AIConnection &) {
        ensureAzureSettings();
        m_draft.azure->apiVersion = apiVersion;
    });
}

void ConnectionFormModel::setMaxOutputTokens(qint64 tokens)
{
    const qint64 clamped = std::clamp(tokens, minimumOutputTokens, maximumOutputTokens);
    const qint64 onGrid = (clamped + outputTokensStep / 2) / outputTokensStep * outputTokensStep;
    editDraft([&](AIConnection &c) {
        c.parameters.maxOutputTokens = std::clamp(onGrid, minimumOutputTokens, maximumOutputTokens);
    });
}

void ConnectionFormModel::setTemperatureEnabled(bool enabled)
{
    if (m_closed || m_temperatureEnabled == enabled)
        return;
    m_temperatureEnabled = enabled;
    if (enabled)
        m_draft.parameters.temperature = m_draft.parameters.temperature.value_or(defaultTemperature);
    else
        m_draft.parameters.temperature.reset();
    notifyChanged();
}

void ConnectionFormModel::setTemperature(double temperature)
{
    if (!std::isfinite(temperature))
        return;
    const double clamped = std::clamp(temperature, minimumTemperature, maximumTemperature);
    const double onGrid = std::round(clamped / temperatureStep) / 10.0;
    editDraft([&](AIConnection &c) { c.parameters.temperature = onGrid; });
}

void ConnectionFormModel::setReasoningEffort(const QString &effort)
{
    editDraft([&](AIConnection &c) {
        c.parameters.reasoningEffort = effort.isEmpty() ? std::nullopt : std::optional(effort);
    });
}

void ConnectionFormModel::setThinking(const QString &selection)
{
    editDraft([&](AIConnection &c) {
        if (selection.isEmpty())
            c.parameters.thinkingEnabled.reset();
        else
            c.parameters.thinkingEnabled = selection == QLatin1String("on");
    });
}

void ConnectionFormModel::setStreaming(bool streaming)
{
    editDraft([&](AIConnection &c) { c.parameters.streaming = streaming; });
}

void ConnectionFormModel::setImageInput(const QString &selection)
{
    editDraft([&](AIConnection &c) {
        AIModelCapabilityOverride record = c.capabilityOverrides.value(c.defaultModel);
        if (selection == QLatin1String("yes"))
            record.imageInput = Tri::yes;
        else if (selection == QLatin1String("no"))
            record.imageInput = Tri::no;
        else
            record.imageInput.reset();
        c.capabilityOverrides.insert(c.defaultModel, record);
    });
}

void ConnectionFormModel::setContextWindow(std::optional<qint64> tokens)
{
    if (tokens && *tokens <= 0)
        return;
    editDraft([&](AIConnection &c) {
        AIModelCapabilityOverride record = c.capabilityOverrides.value(c.defaultModel);
        record.contextWindowTokens = tokens;
        c.capabilityOverrides.insert(c.defaultModel, record);
    });
}

bool ConnectionFormModel::setContextWindowText(const QString &text, const QLocale &locale)
{
    if (m_closed)
        return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        setContextWindow(std::nullopt);
        return true;
    }
    bool ok = false;
    const qint64 tokens = locale.toLongLong(trimmed, &ok);
    if (!ok || tokens <= 0)
        return false;
    setContextWindow(tokens);
    return true;
}

void ConnectionFormModel::setMaxTokensField(const QString &field)
{
    editDraft([&](AIConnection &c) { c.dialect.maxTokensField = field; });
}

void ConnectionFormModel::setIncludeUsageOption(bool include)
{
    editDraft([&](AIConnection &c) { c.dialect.includeUsageOption = include; });
}

void ConnectionFormModel::setResponseFormat(StructuredOutputLevel level)
{
    editDraft([&](AIConnection &c) { c.dialect.responseFormat = level; });
}

void ConnectionFormModel::setEchoReasoningContent(bool echo)
{
    editDraft([&](AIConnection &c) { c.dialect.echoReasoningContent = echo; });
}

void ConnectionFormModel::setAnthropicVersion(const QString &version)
{
    editDraft([&](AIConnection &c) { c.anthropicVersion = version.isEmpty() ? std::nullopt : std::optional(version); });
}

void ConnectionFormModel::setGeminiAPI(const QString &api)
{
    editDraft([&](AIConnection &c) { c.dialect.geminiAPI = api; });
}

void ConnectionFormModel::setStoreResponses(bool store)
{
    editDraft([&](AIConnection &c) { c.parameters.storeResponses = store; });
}

void ConnectionFormModel::setEndpointIsStateless(bool stateless)
{
    editDraft([&](AIConnection &c) { c.endpointIsStateless = stateless; });
}

void ConnectionFormModel::setNewHeaderName(const QString &name)
{
    if (m_closed || m_newHeaderName == name)
        return;
    m_newHeaderName = name;
    notifyChanged();
}

void ConnectionFormModel::addExtraHeader()
{
    if (m_closed)
        return;
    const QString name = m_newHeaderName.trimmed();
    if (!ProviderAdapterSupport::isAllowedExtraHeaderName(name) || m_draft.extraHeaderNames.contains(name))
        return;
    m_draft.extraHeaderNames.append(name);
    m_newHeaderName.clear();
    notifyChanged();
}

void ConnectionFormModel::removeExtraHeader(const QString &name)
{
    if (m_closed)
        return;
    m_draft.extraHeaderNames.removeAll(name);
    // The empty value is how the store learns that the header's stored value must go.
    m_headerValues.insert(name, QString());
    notifyChanged();
}

void ConnectionFormModel::setHeaderValue(const QString &name, const QString &value)
{
    if (m_closed || (m_headerValues.contains(name) && m_headerValues.value(name) == value))
        return;
    m_headerValues.insert(name, value);
    notifyChanged();
}

std::optional<QString> ConnectionFormModel::secretRefusal() const
{
    if (!isHeaderSafe(m_keyText.trimmed()))
        return formText("The API key must be one line of text without control characters.");
    for (auto it = m_headerValues.constBegin(); it != m_headerValues.constEnd(); ++it)
        if (!isHeaderSafe(it.value()))
            return formText("The value of the header %1 must be one line of text without control characters.")
                .arg(literalText(it.key()));
    return std::nullopt;
}

ConnectionFormModel::RequestTarget ConnectionFormModel::requestTarget() const
{
    return {m_baseURLText, m_draft.wireProtocol, m_draft.regionID, m_draft.workspaceID, m_draft.authStyle};
}

void ConnectionFormModel::refreshModels()
{
    const ChangeBatch batch(*this);
    if (m_closed || m_refreshing || !validate())
        return;
    if (const auto refusal = secretRefusal()) {
        m_validationError = refusal;
        notifyChanged();
        return;
    }
    m_refreshing = true;
    notifyChanged();
    const QString key = m_keyText.trimmed();
    core::startDetached(refreshTask(QPointer(this), m_services.client(), m_draft, m_accountKey,
        key.isEmpty() ? std::nullopt : std::optional(key), requestTarget()));
}

QCoro::Task<> ConnectionFormModel::refreshTask(QPointer<ConnectionFormModel> form, AIClient client,
    AIConnection connection, QString accountKey, std::optional<QString> key, RequestTarget target)
{
    core::Result<QList<DiscoveredModel>, AIError> listed = co_await client.listModels(
        std::move(connection), std::move(accountKey), std::move(key), core::DetachedTasks::instance().quitToken());
    if (form)
        form->finishRefresh(target, std::move(listed));
}

void ConnectionFormModel::finishRefresh(
    const RequestTarget &target, core::Result<QList<DiscoveredModel>, AIError> listed)
{
    if (m_closed)
        return;
    m_refreshing = false;
    if (!listed) {
        m_message = listed.error().message();
    } else {
        const QList<DiscoveredModel> &models = *listed;
        m_message = models.isEmpty() ? formText("This endpoint does not list models. Type the model ID.")
                                     : formText("%1 models found.").arg(models.size());
        applyModels(target, models);
    }
    notifyChanged();
}

void ConnectionFormModel::applyModels(const RequestTarget &target, const QList<DiscoveredModel> &models)
{
    // A list from another address, protocol or key style would offer models the draft cannot use.
    if (requestTarget() != target)
        return;
    m_draft.discoveredModels = models;
    if (m_draft.defaultModel.isEmpty() && !models.isEmpty())
        m_draft.defaultModel = models.first().id;
}

void ConnectionFormModel::runTest(TestMethod method)
{
    const ChangeBatch batch(*this);
    if (m_closed || m_testing || !validate())
        return;
    if (const auto refusal = secretRefusal()) {
        m_validationError = refusal;
        notifyChanged();
        return;
    }
    m_testing = true;
    notifyChanged();
    const QString key = m_keyText.trimmed();
    core::startDetached(testTask(QPointer(this), QPointer(&m_services), m_services.client(), m_draft, m_accountKey,
        method, key.isEmpty() ? std::nullopt : std::optional(key), requestTarget()));
}

QCoro::Task<> ConnectionFormModel::testTask(QPointer<ConnectionFormModel> form, QPointer<AIServices> services,
    AIClient client, AIConnection connection, QString accountKey, TestMethod method, std::optional<QString> key,
    RequestTarget target)
{
    const AIClient::TestOutcome outcome = co_await client.testConnection(connection, accountKey, method, key);
    // The store learns the result only for the connection exactly as it is stored, tested with its
    // stored key; anything else is what the form's Save records, if the learner saves.
    if (services && services->currentAccountKey() == accountKey && !key) {
        AIConnectionStore &store = services->connections();
        if (const auto stored = store.connection(connection.id); stored && sameRoute(*stored, connection)) {
            const bool listed = outcome.models && !outcome.models->isEmpty();
            store.update(connection.id,
                AIConnectionStore::recordTestResult(outcome.result, listed ? outcome.models : std::nullopt));
        }
    }
    if (form)
        form->finishTest(target, outcome);
}

void ConnectionFormModel::finishTest(const RequestTarget &target, const AIClient::TestOutcome &outcome)
{
    const ChangeBatch batch(*this);
    if (m_closed)
        return;
    m_testing = false;
    m_testResult = outcome.result;
    if (outcome.models && !outcome.models->isEmpty() && requestTarget() == target)
        m_draft.discoveredModels = *outcome.models;
    notifyChanged();
}

void ConnectionFormModel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_confirmDelete = false;
    // The view redraws the closed state before it is told to go away.
    m_changePending = false;
    Q_EMIT changed();
    Q_EMIT finished();
}

void ConnectionFormModel::cancel()
{
    close();
}

bool ConnectionFormModel::save()
{
    const ChangeBatch batch(*this);
    if (m_closed || !validate())
        return false;
    if (const auto refusal = secretRefusal()) {
        m_validationError = refusal;
        notifyChanged();
        return false;
    }
    if (m_draft.azure && m_draft.presetID == azurePresetID && m_draft.defaultModel.isEmpty())
        m_draft.defaultModel = m_draft.azure->deployment;
    if (m_draft.defaultModel.trimmed().isEmpty()) {
        m_validationError = formText("Enter a model ID, or refresh the list and choose one.");
        notifyChanged();
        return false;
    }
    if (const QString name = m_draft.name.trimmed(); !name.isEmpty()) {
        m_draft.name = name;
    } else {
        const auto found = preset();
        m_draft.name = found ? found->displayName : formText("AI");
    }
    // An empty field keeps the stored key; a field of only spaces hands on "" and removes it.
    const std::optional<QString> key = m_keyText.isEmpty() ? std::nullopt : std::optional(m_keyText.trimmed());
    if (auto saved = store().save(m_draft, key, m_headerValues); !saved) {
        m_validationError = saved.error().message();
        notifyChanged();
        return false;
    }
    if (m_testResult)
        store().update(m_draft.id, AIConnectionStore::recordTestResult(*m_testResult, std::nullopt));
    close();
    return true;
}

void ConnectionFormModel::makeDefault()
{
    // A connection that is not in the store cannot be its default.
    if (m_closed || m_isNew)
        return;
    const std::optional<QUuid> previous = store().defaultConnectionID();
    store().setDefaultConnectionID(m_draft.id);
    if (auto written = store().persist(); !written) {
        // The default shown must be the one on disk.
        store().setDefaultConnectionID(previous);
        m_alertText = written.error().message();
    }
    notifyChanged();
}

void ConnectionFormModel::requestDelete()
{
    if (m_closed || m_confirmDelete)
        return;
    m_confirmDelete = true;
    notifyChanged();
}

void ConnectionFormModel::cancelDelete()
{
    if (m_closed || !m_confirmDelete)
        return;
    m_confirmDelete = false;
    notifyChanged();
}

void ConnectionFormModel::deleteConnection()
{
    const ChangeBatch batch(*this);
    if (m_closed)
        return;
    m_confirmDelete = false;
    if (auto removed = store().remove(m_draft.id); !removed) {
        m_alertText = removed.error().message();
        notifyChanged();
        return;
    }
    close();
}

void ConnectionFormModel::dismissAlert()
{
    if (!m_alertText)
        return;
    m_alertText.reset();
    notifyChanged();
}

} // namespace ai::screens
