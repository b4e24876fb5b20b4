#pragma once

// ConnectionFormModel: everything the connection form decides, without drawing. It holds the
// draft connection and the form's state for one presentation (base-URL text, typed key, typed
// header values, test and refresh flags, the last test result, the notice and the validation
// error, the Advanced and delete-confirmation flags) and runs every operation of the form:
// validation, save, "Make default", delete, the preset's base URL, the key, models and refresh,
// the advanced parameters, the extra headers and the connection test. The view only draws: it
// reads state and the derived values below, calls the setters from the controls' user-edit
// signals (never from programmatic changes) and re-reads everything on changed().
//
// Nothing reaches the connection store before save(), except makeDefault(), deleteConnection()
// and a test result of a saved connection whose stored endpoint, protocol, model and key style
// the test used unchanged with the stored key. Typed keys and header values are never logged and
// only reach the store through save().
//
// Thread: GUI thread. Ownership: the services are borrowed and must outlive the model and every
// refresh or test it started; the model itself may be destroyed while one runs.
// Signals: changed() once per operation that changed the state; finished() when the form should
// close (Cancel, a successful save, a delete whose file was written, a switch of account), as the
// operation's last act after its changed(), so a slot may delete the model. After finished() the
// model is closed and ignores further operations.
// Cancels: nothing cancels a refresh or test; one that ends after the model closed, was
// destroyed or the account changed touches neither the model nor another account's store.

#include "ai/client/AIClient.h"
#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIConnectionTestResult.h"
#include "ai/foundation/AIProviderPreset.h"
#include "ai/foundation/EndpointKind.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <tuple>

namespace ai {
class AIServices;
class AIConnectionStore;
} // namespace ai

namespace ai::screens {

class ConnectionFormModel : public QObject
{
    Q_OBJECT
public:
    // Whether the draft has never been saved (`isNew`).
    enum class Presentation { NewConnection, SavedConnection };
    // Which test button: the model list only, or one short message.
    using TestMethod = AIConnectionTestMethod;

    struct ModelChoice
    {
        QString label; // plain text; control and bidi characters are shown as <U+XXXX>
        QString value; // the model id exactly
        bool operator==(const ModelChoice &) const = default;
    };
    struct ProviderLink
    {
        QString title; // "Get a key at host" / "Billing at host"
        QUrl url;
        bool operator==(const ProviderLink &) const = default;
    };

    static constexpr qint64 minimumOutputTokens = 256;
    static constexpr qint64 maximumOutputTokens = 65536;
    static constexpr qint64 outputTokensStep = 256;
    static constexpr double minimumTemperature = 0.0;
    static constexpr double maximumTemperature = 1.5;
    static constexpr double temperatureStep = 0.1;
    static constexpr double defaultTemperature = 0.7;
    // Longer keys and header values are refused on save, refresh and test.
    static constexpr qsizetype maximumSecretLength = 16384;

    // `draft`: a fresh connection from the store's makeConnection, or a copy of a saved one.
    ConnectionFormModel(AIServices &services, AIConnection draft, Presentation presentation, QObject *parent = nullptr);
    ~ConnectionFormModel() override;

    // ---- State (the form's fields) ----
    const AIConnection &draft() const { return m_draft; }
    bool isNew() const { return m_isNew; }
    const QString &baseURLText() const { return m_baseURLText; }
    bool baseEdited() const { return m_baseEdited; }
    const QString &keyText() const { return m_keyText; }
    bool revealKey() const { return m_revealKey; }
    const QMap<QString, QString> &headerValues() const { return m_headerValues; }
    const QString &newHeaderName() const { return m_newHeaderName; }
    bool testing() const { return m_testing; }
    bool refreshing() const { return m_refreshing; }
    const std::optional<AIConnectionTestResult> &testResult() const { return m_testResult; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<QString> &validationError() const { return m_validationError; }
    bool showsAdvanced() const { return m_showsAdvanced; }
    bool temperatureEnabled() const { return m_temperatureEnabled; }
    bool confirmDelete() const { return m_confirmDelete; }
    // The store's sentence after a "Make default" or delete whose file could not be written; the
    // view shows it in an alert and calls dismissAlert().
    const std::optional<QString> &alertText() const { return m_alertText; }
    // True after finished(); operations then do nothing.
    bool isClosed() const { return m_closed; }

    // ---- Derived values (read-only; recomputed from the state) ----
    // The draft's preset in the store's catalogue, if any.
    std::optional<AIProviderPreset> preset() const;
    // "New connection" while new, else the draft's name.
    QString navigationTitle() const;

    // Identity and endpoint.
    QString providerName() const; // the preset's display name, else the preset id
    bool showsProtocolPicker() const;
    QList<AIWireProtocol> protocolChoices() const; // empty without a picker
    QString protocolLabel() const; // of the draft's protocol
    bool showsRegionPicker() const;
    QList<AIProviderPreset::Region> regionChoices() const; // empty without a picker
    QString selectedRegionID() const; // the draft's region, else the first region's id
    bool showsWorkspaceField() const;
    QString workspaceText() const;
    EndpointKind baseURLHostKind() const; // of the host in baseURLText
    bool showsLocalServerSwitch() const;
    bool showsUnencryptedWarning() const;
    std::optional<QString> sectionNotes() const; // the preset's notes, as plain text

    // API key.
    QList<AIAuthStyle> authStyleChoices() const;
    bool showsKeyRow() const;
    // "API key" for a new connection or without a stored key, else the masked stored key (read
    // once, when the model is made).
    QString keyPlaceholder() const;
    std::optional<ProviderLink> keysLink() const;
    std::optional<ProviderLink> billingLink() const;
    QString billingNote() const;

    // Model.
    bool showsModelPicker() const;
    QList<ModelChoice> modelChoices() const; // typedModelChoice, then listedModelChoices
    std::optional<ModelChoice> typedModelChoice() const; // "<id> (typed)" when the typed id is not listed
    // Each listed id once, in the provider's order. Depends on the draft's discoveredModels only, so
    // a view may keep it while that list is unchanged.
    QList<ModelChoice> listedModelChoices() const;
    QString modelFieldLabel() const;
    bool showsTypedModelNote() const;
    QString refreshButtonTitle() const; // "Refresh model list" / "Refreshing…"
    bool canRefresh() const;

    // Advanced.
    bool showsAzureGroup() const;
    bool azureUseV1Path() const;
    QString azureDeployment() const;
    bool showsAzureAPIVersion() const;
    QString azureAPIVersion() const;
    QString maxOutputTokensLabel() const; // "Max output tokens: N"
    double temperatureValue() const; // 0.7 while the draft has none
    static QStringList reasoningEffortOptions();
    QString reasoningEffortSelection() const; // "" stands for "Provider default"
    QString thinkingSelection() const; // "", "on" or "off"
    QString imageInputSelection() const; // "unknown", "yes" or "no"
    std::optional<qint64> contextWindowOverride() const;
    // The override as a whole number in `locale`'s format; empty without one.
    QString contextWindowText(const QLocale &locale = QLocale()) const;
    bool showsChatDialectControls() const;
    bool showsAnthropicVersion() const;
    bool showsGeminiAPIPicker() const;
    bool showsStorageSwitch() const;
    bool showsStatelessSwitch() const;
    QString headerValue(const QString &name) const; // the typed value, else ""

    // Test.
    QString testButtonTitle() const; // "Test connection" / "Testing…"
    bool canTest() const;
    bool showsTestResult() const;
    QString testResultText() const; // the result's summary unchanged
    bool testSucceeded() const;
    QString testFooter() const;

    // Make default / delete.
    bool showsManageSection() const; // only for a saved connection

    // ---- Operations ----
    // The appear action: fills the base-URL text from the draft and the temperature switch.
    void appear();

    // Identity and endpoint.
    void setName(const QString &name);
    void setWireProtocol(AIWireProtocol protocol);
    void setRegionID(const QString &regionID);
    void setWorkspaceText(const QString &text);
    // Typing in the base-URL field (textEdited only): marks the text as edited.
    void setBaseURLTextTyped(const QString &text);
    void setAllowsInsecureLocalHTTP(bool allowed);
    void applyPresetBaseURL();
    // Checks baseURLText against the endpoint policy and the placeholder guard; true when the
    // base URL may be used. Puts the refusal into validationError.
    bool validate();

    // API key.
    void setAuthStyle(AIAuthStyle style);
    void setKeyText(const QString &text);
    // The clipboard's text, none when it holds none (then nothing changes).
    void pasteKey(const std::optional<QString> &clipboardText);
    void setRevealKey(bool reveal);

    // Model.
    void setDefaultModel(const QString &model);
    void setEverydayModel(const QString &model); // "" stores none
    void setComplexModel(const QString &model); // "" stores none
    void refreshModels();

    // Advanced.
    void setShowsAdvanced(bool shows);
    void setAzureUseV1Path(bool useV1Path);
    void setAzureDeployment(const QString &deployment);
    void setAzureAPIVersion(const QString &apiVersion);
    void setMaxOutputTokens(qint64 tokens); // clamped to the grid
    void setTemperatureEnabled(bool enabled);
    void setTemperature(double temperature); // clamped, rounded to the step
    void setReasoningEffort(const QString &effort); // "" stores none
    void setThinking(const QString &selection); // "", "on", anything else false
    void setStreaming(bool streaming);
    void setImageInput(const QString &selection); // "yes", "no", anything else none
    void setContextWindow(std::optional<qint64> tokens); // none or a positive count
    // The field's text in `locale`: "" clears; a positive whole number is stored; anything else
    // is refused (false) and changes nothing.
    bool setContextWindowText(const QString &text, const QLocale &locale = QLocale());
    void setMaxTokensField(const QString &field);
    void setIncludeUsageOption(bool include);
    void setResponseFormat(StructuredOutputLevel level);
    void setEchoReasoningContent(bool echo);
    void setAnthropicVersion(const QString &version); // "" stores none
    void setGeminiAPI(const QString &api);
    void setStoreResponses(bool store);
    void setEndpointIsStateless(bool stateless);

    // Extra headers.
    void setNewHeaderName(const QString &name);
    void addExtraHeader(); // a refused name changes nothing and says nothing
    void removeExtraHeader(const QString &name);
    void setHeaderValue(const QString &name, const QString &value);

    // Test.
    void runTest(TestMethod method);

    // Toolbar and manage section.
    void cancel();
    // True when saved (finished() follows).
    bool save();
    void makeDefault();
    void requestDelete();
    void cancelDelete();
    void deleteConnection();
    void dismissAlert();

Q_SIGNALS:
    void changed();
    void finished();

private:
    struct RequestTarget
    {
        QString baseURLText;
        AIWireProtocol wireProtocol = AIWireProtocol::openAIChat;
        std::optional<QString> regionID;
        std::optional<QString> workspaceID;
        AIAuthStyle authStyle = AIAuthStyle::bearer;
        bool operator==(const RequestTarget &) const = default;
    };
    using State = std::tuple<AIConnection, QString, bool, QString, bool, QMap<QString, QString>, QString, bool, bool,
        std::optional<AIConnectionTestResult>, std::optional<QString>, std::optional<QString>, bool, bool, bool,
        std::optional<QString>, bool>;
    State state() const;
    class ChangeBatch
    {
    public:
        explicit ChangeBatch(ConnectionFormModel &model);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch &) = delete;
        ChangeBatch &operator=(const ChangeBatch &) = delete;

    private:
        ConnectionFormModel &m_model;
        std::optional<State> m_before;
    };
    void notifyChanged();
    RequestTarget requestTarget() const;
    AIConnectionStore &store() const;
    void setBaseURLTextDerived(const QString &text);
    std::optional<QString> secretRefusal() const;
    void ensureAzureSettings();
    void editDraft(const std::function<void(AIConnection &)> &change);
    void close();
    void applyModels(const RequestTarget &target, const QList<DiscoveredModel> &models);
    void finishRefresh(const RequestTarget &target, core::Result<QList<DiscoveredModel>, AIError> listed);
    void finishTest(const RequestTarget &target, const AIClient::TestOutcome &outcome);
    static QCoro::Task<> refreshTask(QPointer<ConnectionFormModel> form, AIClient client, AIConnection connection,
        QString accountKey, std::optional<QString> key, RequestTarget target);
    static QCoro::Task<> testTask(QPointer<ConnectionFormModel> form, QPointer<AIServices> services, AIClient client,
        AIConnection connection, QString accountKey, TestMethod method, std::optional<QString> key,
        RequestTarget target);

    AIServices &m_services;
    QString m_accountKey;
    AIConnection m_draft;
    bool m_isNew = false;
    std::optional<QString> m_maskedStoredKey;
    QString m_baseURLText;
    bool m_baseEdited = false;
    QString m_keyText;
    bool m_revealKey = false;
    QMap<QString, QString> m_headerValues;
    QString m_newHeaderName;
    bool m_testing = false;
    bool m_refreshing = false;
    std::optional<AIConnectionTestResult> m_testResult;
    std::optional<QString> m_message;
    std::optional<QString> m_validationError;
    bool m_showsAdvanced = false;
    bool m_temperatureEnabled = false;
    bool m_confirmDelete = false;
    std::optional<QString> m_alertText;
    bool m_closed = false;
    int m_batchDepth = 0;
    bool m_changePending = false;
    bool m_finishPending = false;
};

} // namespace ai::screens
