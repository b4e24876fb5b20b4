/*
 * Applies the edits from the advanced controls to the draft connection. Setters hand a small
 * change to editDraft(), some after clamping, parsing or turning an empty text into "no value".
 * The two switches that have a flag of their own, setShowsAdvanced() and setTemperatureEnabled(),
 * check m_closed and equality themselves and end with notifyChanged(). Image input and context
 * window are stored per model under the draft's current default model, so the model has to be set
 * before them.
 */
#include "ConnectionFormModel.h"
#include "ConnectionFormSupport.h"

#include <algorithm>
#include <cmath>

namespace ai::screens {

using namespace formsupport;

void ConnectionFormModel::setShowsAdvanced(bool shows)
{
    if (m_closed || m_showsAdvanced == shows)
        return;
    m_showsAdvanced = shows;
    notifyChanged();
}

// Fills in the settings only when there are none, so typed values survive. The initial true agrees
// with what azureUseV1Path() reports while the settings are missing. Call it before dereferencing
// m_draft.azure, which may be empty.
void ConnectionFormModel::ensureAzureSettings()
{
    if (!m_draft.azure)
        m_draft.azure = AzureSettings {true, QString(), QStringLiteral("2024-10-21")};
}

void ConnectionFormModel::setAzureUseV1Path(bool useV1Path)
{
    // The change goes through m_draft instead of the lambda's parameter because
    // ensureAzureSettings() works on the member.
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
    // Clamping first keeps the addition on the next line from overflowing for huge input.
    const qint64 clamped = std::clamp(tokens, minimumOutputTokens, maximumOutputTokens);
    // Rounds to the nearest multiple of 256, halves upward: 1000 gives 1128 / 256 = 4, so 1024;
    // 384 gives 512 / 256 = 2, so 512.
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
    // Switching on keeps a temperature the draft already has, else takes 0.7. Switching off drops
    // the value, so off and on again yields 0.7 and not the earlier number.
    if (enabled)
        m_draft.parameters.temperature = m_draft.parameters.temperature.value_or(defaultTemperature);
    else
        m_draft.parameters.temperature.reset();
    notifyChanged();
}

void ConnectionFormModel::setTemperature(double temperature)
{
    // NaN would pass through std::clamp unchanged, and infinity is refused rather than turned into
    // a limit.
    if (!std::isfinite(temperature))
        return;
    const double clamped = std::clamp(temperature, minimumTemperature, maximumTemperature);
    // Counts whole steps, then divides by ten: 0.74 becomes 7, then 0.7. Multiplying by 0.1 would
    // give inexact values such as 0.30000000000000004. The 10.0 has to be changed together with
    // temperatureStep.
    const double onGrid = std::round(clamped / temperatureStep) / 10.0;
    editDraft([&](AIConnection &c) { c.parameters.temperature = onGrid; });
}

void ConnectionFormModel::setReasoningEffort(const QString &effort)
{
    // The option "none" is stored as text like the other efforts; only the empty text removes the
    // setting.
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
        // Starts from the existing record so that the model's context window override is kept;
        // without an entry this is a default record.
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
    // Zero and negative counts are ignored, while an empty optional passes and clears the
    // override.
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
    // Group separators follow the locale, so "128,000" is 128000 in US English. Text that is no
    // whole number, or is too large for 64 bits, clears ok.
    const qint64 tokens = locale.toLongLong(trimmed, &ok);
    // Zero is refused here too, because setContextWindow() would drop it silently and this method
    // would still report success.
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

// Stored without looking at the wire protocol; showsGeminiAPIPicker() only decides whether the
// control is visible.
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

} // namespace ai::screens
