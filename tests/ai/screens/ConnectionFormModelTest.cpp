#include "ConnectionFormTestSupport.h"
#include "ai/foundation/AICredentialVault.h"
#include "support/SmallFileSystem.h"

#include <QLocale>
#include <QPointer>
#include <QSignalSpy>

using ai::AIConnection;
using formtest::ConnectionFormModel;

namespace {

class ConnectionFormModelTest : public formtest::FormFixture
{
protected:
    std::optional<QString> storedKey(const QUuid &id) const
    {
        auto key = services->vault().secret(id, services->currentAccountKey());
        return key ? *key : std::nullopt;
    }
    std::optional<QString> storedHeader(const QString &name, const QUuid &id) const
    {
        auto value = services->vault().headerValue(name, id, services->currentAccountKey());
        return value ? *value : std::nullopt;
    }
};

const QString placeholderText
    = QStringLiteral("Replace the placeholder in the base URL with your own resource or workspace name.");

} // namespace

TEST_F(ConnectionFormModelTest, APlaceholderIsRefusedAsTypedAndTheRefusalChangesNothing)
{
    struct Case
    {
        QString typed;
        bool refused;
    };
    const Case cases[] = {
        {QStringLiteral("https://RESOURCE.openai.azure.com/openai/v1"), true},
        {QStringLiteral("https://my-RESOURCE-x.openai.azure.com/openai/v1"), true},
        {QStringLiteral("https://WORKSPACE-ID.example.com/v1"), true},
        {QStringLiteral("https://resource.openai.azure.com/openai/v1"), false},
        {QStringLiteral("https://workspace-id.example.com/v1"), false},
        {QStringLiteral("https://api.example.com/RESOURCE/v1"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto model = openNew(draftFor(QStringLiteral("custom")));
        model->setDefaultModel(QStringLiteral("m"));
        model->setBaseURLTextTyped(c.typed);
        const AIConnection before = model->draft();
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(model->save(), !c.refused);
            if (!c.refused)
                break;
            EXPECT_EQ(model->validationError(), placeholderText);
            EXPECT_EQ(model->baseURLText(), c.typed);
            EXPECT_TRUE(model->baseEdited());
            EXPECT_EQ(model->draft(), before);
            EXPECT_FALSE(model->isClosed());
        }
        EXPECT_EQ(store().connection(model->draft().id).has_value(), !c.refused);
    }
}

TEST_F(ConnectionFormModelTest, ANewAzureConnectionShowsItsPlaceholderAndCannotBeSavedUntilFilled)
{
    auto model = openNew(draftFor(QStringLiteral("azure")));
    EXPECT_EQ(model->baseURLText(), QStringLiteral("https://WORKSPACE-ID.openai.azure.com/openai/v1"));
    model->setAzureDeployment(QStringLiteral("gpt-4o-deploy"));
    EXPECT_FALSE(model->save());
    EXPECT_EQ(model->validationError(), placeholderText);

    // Ids that would move the host keep the placeholder, so they are refused the same way.
    for (const QString &workspace :
        {QStringLiteral("a/b"), QStringLiteral("evil.com@x"), QStringLiteral("x:443"), QStringLiteral(" ")}) {
        model->setWorkspaceText(workspace);
        EXPECT_FALSE(model->save()) << workspace.toStdString();
        EXPECT_EQ(model->validationError(), placeholderText);
    }
    ASSERT_TRUE(model->showsWorkspaceField());
    model->setWorkspaceText(QStringLiteral("contoso"));
    EXPECT_EQ(model->baseURLText(), QStringLiteral("https://contoso.openai.azure.com/openai/v1"));
    EXPECT_TRUE(model->save());
    const auto saved = store().connection(model->draft().id);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->baseURL, QUrl(QStringLiteral("https://contoso.openai.azure.com/openai/v1")));
    EXPECT_EQ(saved->defaultModel, QStringLiteral("gpt-4o-deploy"));
}

TEST_F(ConnectionFormModelTest, OnlyTypingMarksTheBaseURLAsEdited)
{
    auto model = openNew(draftFor(QStringLiteral("azure")));
    EXPECT_FALSE(model->baseEdited());
    // The model's own writes (appear, derivation, normalisation) never count as edits: every
    // keystroke in the workspace rewrites the URL of the one-region preset.
    for (const QString &workspace : {QStringLiteral("c"), QStringLiteral("co"), QStringLiteral("con")}) {
        model->setWorkspaceText(workspace);
        EXPECT_EQ(model->baseURLText(), QStringLiteral("https://%1.openai.azure.com/openai/v1").arg(workspace));
        EXPECT_FALSE(model->baseEdited());
    }
    model->setWireProtocol(ai::AIWireProtocol::openAIResponses);
    EXPECT_FALSE(model->baseEdited());

    model->setBaseURLTextTyped(QStringLiteral("https://proxy.example.com/openai/v1"));
    EXPECT_TRUE(model->baseEdited());
    model->setWorkspaceText(QStringLiteral("other"));
    EXPECT_EQ(model->baseURLText(), QStringLiteral("https://proxy.example.com/openai/v1"));

    // A normalised address is written back as the model's own write.
    model->setBaseURLTextTyped(QStringLiteral("https://proxy.example.com/openai/v1/chat/completions"));
    EXPECT_TRUE(model->validate());
    EXPECT_EQ(model->baseURLText(), QStringLiteral("https://proxy.example.com/openai/v1"));
    EXPECT_FALSE(model->baseEdited());
    EXPECT_TRUE(model->message().has_value());
}

TEST_F(ConnectionFormModelTest, HostileBaseURLsAreRefusedWithTheirReasonAndNothingIsStored)
{
    const QString longPath = QStringLiteral("https://api.example.com/") + QString(5000, u'a');
    const QString refused[] = {
        QStringLiteral("https://api.exa mple.com/v1"),
        QStringLiteral("https://user:pass@api.example.com/v1"),
        QStringLiteral("https://api.example.com/v1?key=1"),
        QStringLiteral("https://api.example.com/v1#frag"),
        QStringLiteral("http://api.example.com/v1"),
        QStringLiteral("ftp://api.example.com/v1"),
        QStringLiteral("not a url"),
        QString(),
    };
    for (const QString &text : refused) {
        SCOPED_TRACE(text.left(80).toStdString());
        auto model = openNew(draftFor(QStringLiteral("custom")));
        model->setDefaultModel(QStringLiteral("m"));
        model->setBaseURLTextTyped(text);
        EXPECT_FALSE(model->save());
        ASSERT_TRUE(model->validationError().has_value());
        EXPECT_FALSE(model->validationError()->isEmpty());
        EXPECT_EQ(model->baseURLText(), text);
        EXPECT_FALSE(store().connection(model->draft().id).has_value());
    }
    const QString accepted[] = {
        QStringLiteral("https://bücher.example/v1"),
        QStringLiteral("https://[::1]:8443/v1"),
        longPath,
    };
    for (const QString &text : accepted) {
        SCOPED_TRACE(text.left(80).toStdString());
        auto model = openNew(draftFor(QStringLiteral("custom")));
        model->setDefaultModel(QStringLiteral("m"));
        model->setBaseURLTextTyped(text);
        EXPECT_TRUE(model->save()) << model->validationError().value_or(QString()).toStdString();
        EXPECT_TRUE(store().connection(model->draft().id).has_value());
    }
}

TEST_F(ConnectionFormModelTest, PlainHTTPOnTheLoopbackNeedsTheLocalServerSwitch)
{
    auto model = openNew(draftFor(QStringLiteral("custom")));
    model->setDefaultModel(QStringLiteral("m"));
    model->setBaseURLTextTyped(QStringLiteral("http://127.0.0.1:11434/v1"));
    EXPECT_TRUE(model->showsLocalServerSwitch());
    EXPECT_FALSE(model->showsUnencryptedWarning());
    EXPECT_FALSE(model->save());
    model->setAllowsInsecureLocalHTTP(true);
    EXPECT_TRUE(model->save());
    EXPECT_EQ(store().connection(model->draft().id)->endpointKind, ai::EndpointKind::localLoopback);

    auto lan = openNew(draftFor(QStringLiteral("custom")));
    lan->setBaseURLTextTyped(QStringLiteral("http://192.168.1.20:8080/v1"));
    EXPECT_TRUE(lan->showsLocalServerSwitch());
    EXPECT_TRUE(lan->showsUnencryptedWarning());
    lan->setBaseURLTextTyped(QStringLiteral("https://api.example.com/v1"));
    EXPECT_FALSE(lan->showsLocalServerSwitch());
}

TEST_F(ConnectionFormModelTest, SaveRulesForModelNameAndKey)
{
    auto model = openNew(draftFor(QStringLiteral("openai")));
    model->setDefaultModel(QStringLiteral("  \n"));
    EXPECT_FALSE(model->save());
    EXPECT_EQ(model->validationError(), QStringLiteral("Enter a model ID, or refresh the list and choose one."));
    EXPECT_FALSE(store().connection(model->draft().id).has_value());

    model->setDefaultModel(QStringLiteral(" gpt-x "));
    model->setName(QStringLiteral("   "));
    model->setKeyText(QStringLiteral("  sk-typed-key-123456 \n"));
    EXPECT_TRUE(model->save());
    EXPECT_TRUE(model->isClosed());
    const auto saved = store().connection(model->draft().id);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->name, QStringLiteral("OpenAI"));
    EXPECT_EQ(saved->defaultModel, QStringLiteral(" gpt-x "));
    EXPECT_EQ(storedKey(saved->id), QStringLiteral("sk-typed-key-123456"));

    // Untouched key field: the stored key stays. Only spaces: it goes.
    auto again = open(*saved, ConnectionFormModel::Presentation::SavedConnection);
    EXPECT_EQ(again->keyPlaceholder(), QStringLiteral("\u2022\u2022\u2022\u20223456"));
    EXPECT_TRUE(again->save());
    EXPECT_EQ(storedKey(saved->id), QStringLiteral("sk-typed-key-123456"));
    auto third = open(*store().connection(saved->id), ConnectionFormModel::Presentation::SavedConnection);
    third->setKeyText(QStringLiteral("   "));
    EXPECT_TRUE(third->save());
    EXPECT_EQ(storedKey(saved->id), std::nullopt);

    AIConnection orphan = draftFor(QStringLiteral("custom"));
    orphan.presetID = QStringLiteral("gone");
    orphan.name = QString();
    orphan.baseURL = QUrl(QStringLiteral("https://api.example.com/v1"));
    orphan.defaultModel = QStringLiteral("m");
    auto lost = openNew(orphan);
    EXPECT_EQ(lost->providerName(), QStringLiteral("gone"));
    EXPECT_FALSE(lost->showsStatelessSwitch());
    EXPECT_TRUE(lost->save());
    EXPECT_EQ(store().connection(orphan.id)->name, QStringLiteral("AI"));
}

TEST_F(ConnectionFormModelTest, SecretsThatCannotTravelInAHeaderAreRefusedNamingTheField)
{
    struct Case
    {
        const char *what;
        QString key;
        QString headerValue;
        const char *named;
    };
    const Case cases[] = {
        {"key with a line break", QStringLiteral("sk-abc\ndef"), QString(), "API key"},
        {"key with a carriage return", QStringLiteral("sk-abc\rdef"), QString(), "API key"},
        {"key with NUL", QStringLiteral("sk-abc") + QChar(0) + QStringLiteral("def"), QString(), "API key"},
        {"key of 1 MB", QString(1 << 20, u'k'), QString(), "API key"},
        {"header with a line break", QString(), QStringLiteral("v1\r\nX-Evil: 1"), "X-Team"},
        {"header with NUL", QString(), QStringLiteral("v") + QChar(0), "X-Team"},
        {"header of 1 MB", QString(), QString(1 << 20, u'h'), "X-Team"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto model = openNew(draftFor(QStringLiteral("openai")));
        model->setDefaultModel(QStringLiteral("gpt-x"));
        model->setKeyText(c.key);
        model->setNewHeaderName(QStringLiteral("X-Team"));
        model->addExtraHeader();
        model->setHeaderValue(QStringLiteral("X-Team"), c.headerValue);
        EXPECT_FALSE(model->save());
        ASSERT_TRUE(model->validationError().has_value());
        EXPECT_TRUE(model->validationError()->contains(QLatin1String(c.named)))
            << model->validationError()->toStdString();
        EXPECT_FALSE(store().connection(model->draft().id).has_value());
        EXPECT_FALSE(model->isClosed());
    }
}

TEST_F(ConnectionFormModelTest, ExtraHeaderNames)
{
    auto model = openNew(draftFor(QStringLiteral("openai")));
    const QString refused[] = {QStringLiteral("host"), QStringLiteral("Content-Type"), QStringLiteral("HOST"),
        QStringLiteral("x:y"), QStringLiteral("X A"), QStringLiteral(""), QStringLiteral("  ")};
    for (const QString &name : refused) {
        QSignalSpy changes(model.get(), &ConnectionFormModel::changed);
        model->setNewHeaderName(name);
        changes.clear();
        model->addExtraHeader();
        EXPECT_EQ(changes.count(), 0) << name.toStdString();
        EXPECT_EQ(model->newHeaderName(), name);
        EXPECT_TRUE(model->draft().extraHeaderNames.isEmpty()) << name.toStdString();
    }
    model->setNewHeaderName(QStringLiteral(" \tX-Team\n"));
    model->addExtraHeader();
    EXPECT_EQ(model->draft().extraHeaderNames, QStringList {QStringLiteral("X-Team")});
    EXPECT_EQ(model->newHeaderName(), QString());
    model->setNewHeaderName(QStringLiteral("X-Team"));
    model->addExtraHeader();
    EXPECT_EQ(model->newHeaderName(), QStringLiteral("X-Team"));
    model->setNewHeaderName(QStringLiteral("x-team"));
    model->addExtraHeader();
    EXPECT_EQ(model->draft().extraHeaderNames, (QStringList {QStringLiteral("X-Team"), QStringLiteral("x-team")}));

    model->setHeaderValue(QStringLiteral("X-Team"), QStringLiteral("secret-team"));
    model->removeExtraHeader(QStringLiteral("X-Team"));
    EXPECT_EQ(model->draft().extraHeaderNames, QStringList {QStringLiteral("x-team")});
    EXPECT_TRUE(model->headerValues().contains(QStringLiteral("X-Team")));
    EXPECT_EQ(model->headerValue(QStringLiteral("X-Team")), QString());
}

TEST_F(ConnectionFormModelTest, HeaderValuesReachTheVaultOnlyOnSaveAndARemovedOneIsDeleted)
{
    AIConnection draft = draftFor(QStringLiteral("openai"));
    auto model = openNew(draft);
    model->setNewHeaderName(QStringLiteral("X-Team"));
    model->addExtraHeader();
    model->setHeaderValue(QStringLiteral("X-Team"), QStringLiteral(" spaced value "));
    EXPECT_EQ(storedHeader(QStringLiteral("X-Team"), draft.id), std::nullopt);
    ASSERT_TRUE(model->save());
    EXPECT_EQ(storedHeader(QStringLiteral("X-Team"), draft.id), QStringLiteral(" spaced value "));

    auto reopened = open(*store().connection(draft.id), ConnectionFormModel::Presentation::SavedConnection);
    EXPECT_EQ(reopened->headerValue(QStringLiteral("X-Team")), QString());
    reopened->removeExtraHeader(QStringLiteral("X-Team"));
    ASSERT_TRUE(reopened->save());
    EXPECT_EQ(storedHeader(QStringLiteral("X-Team"), draft.id), std::nullopt);
    EXPECT_TRUE(store().connection(draft.id)->extraHeaderNames.isEmpty());
}

TEST_F(ConnectionFormModelTest, TemperatureReasoningAndThinking)
{
    AIConnection draft = draftFor(QStringLiteral("openai"));
    draft.parameters.temperature = 0.3;
    auto model = openNew(draft);
    EXPECT_TRUE(model->temperatureEnabled());
    EXPECT_DOUBLE_EQ(model->temperatureValue(), 0.3);
    model->setTemperatureEnabled(false);
    EXPECT_FALSE(model->draft().parameters.temperature.has_value());
    model->setTemperatureEnabled(true);
    EXPECT_EQ(model->draft().parameters.temperature, 0.7);
    model->setTemperature(9.0);
    EXPECT_EQ(model->draft().parameters.temperature, 1.5);

    model->setReasoningEffort(QStringLiteral("high"));
    EXPECT_EQ(model->draft().parameters.reasoningEffort, QStringLiteral("high"));
    model->setReasoningEffort(QString());
    EXPECT_EQ(model->draft().parameters.reasoningEffort, std::nullopt);
    EXPECT_EQ(model->reasoningEffortSelection(), QString());
    EXPECT_EQ(ConnectionFormModel::reasoningEffortOptions().size(), 7);

    EXPECT_EQ(model->thinkingSelection(), QString());
    const std::pair<QString, std::optional<bool>> thinking[] = {{QStringLiteral("off"), false},
        {QStringLiteral("on"), true}, {QString(), std::nullopt}, {QStringLiteral("bogus"), false}};
    for (const auto &[selection, stored] : thinking) {
        model->setThinking(selection);
        EXPECT_EQ(model->draft().parameters.thinkingEnabled, stored) << selection.toStdString();
    }

    model->setMaxOutputTokens(1);
    EXPECT_EQ(model->draft().parameters.maxOutputTokens, 256);
    model->setMaxOutputTokens(1'000'000);
    EXPECT_EQ(model->draft().parameters.maxOutputTokens, 65536);
    EXPECT_EQ(model->maxOutputTokensLabel(), QStringLiteral("Max output tokens: 65536"));
}

TEST_F(ConnectionFormModelTest, CapabilityOverridesAreKeyedByTheDefaultModel)
{
    AIConnection draft = draftFor(QStringLiteral("custom"));
    draft.defaultModel = QString();
    auto model = openNew(draft);
    model->setImageInput(QStringLiteral("yes"));
    model->setImageInput(QStringLiteral("unknown"));
    ASSERT_TRUE(model->draft().capabilityOverrides.contains(QString()));
    EXPECT_EQ(model->draft().capabilityOverrides.value(QString()), ai::AIModelCapabilityOverride());
    EXPECT_EQ(model->imageInputSelection(), QStringLiteral("unknown"));

    model->setDefaultModel(QStringLiteral("m1"));
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case
    {
        QString text;
        bool accepted;
        std::optional<qint64> stored;
    };
    const Case cases[] = {
        {QStringLiteral("12.345"), true, 12345},
        {QStringLiteral("-5"), false, 12345},
        {QStringLiteral("0"), false, 12345},
        {QStringLiteral("1e9"), false, 12345},
        {QStringLiteral("12,5"), false, 12345},
        {QStringLiteral("abc"), false, 12345},
        {QStringLiteral("99999999999999999999999"), false, 12345},
        {QStringLiteral("128000"), true, 128000},
        {QString(), true, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(model->setContextWindowText(c.text, german), c.accepted) << c.text.toStdString();
        EXPECT_EQ(model->contextWindowOverride(), c.stored) << c.text.toStdString();
    }
    model->setContextWindowText(QStringLiteral("128000"), german);
    EXPECT_EQ(model->contextWindowText(german), QStringLiteral("128.000"));
    EXPECT_TRUE(model->draft().capabilityOverrides.contains(QStringLiteral("m1")));
}

TEST_F(ConnectionFormModelTest, AzureDefaultsAndWhatEachProtocolShows)
{
    AIConnection draft = draftFor(QStringLiteral("azure"));
    draft.azure.reset();
    auto model = openNew(draft);
    EXPECT_TRUE(model->showsAzureGroup());
    EXPECT_TRUE(model->azureUseV1Path());
    EXPECT_FALSE(model->showsAzureAPIVersion());
    model->setAzureDeployment(QStringLiteral("dep"));
    ASSERT_TRUE(model->draft().azure.has_value());
    EXPECT_EQ(*model->draft().azure, (ai::AzureSettings {true, QStringLiteral("dep"), QStringLiteral("2024-10-21")}));
    model->setAzureUseV1Path(false);
    EXPECT_TRUE(model->showsAzureAPIVersion());
    EXPECT_FALSE(model->showsStatelessSwitch());

    auto custom = openNew(draftFor(QStringLiteral("custom")));
    EXPECT_TRUE(custom->showsStatelessSwitch());
    EXPECT_TRUE(custom->showsProtocolPicker());
    EXPECT_EQ(custom->protocolChoices(), ai::allWireProtocols());
    const ai::AIChatDialect dialect = custom->draft().dialect;
    custom->setWireProtocol(ai::AIWireProtocol::gemini);
    EXPECT_FALSE(custom->showsChatDialectControls());
    EXPECT_TRUE(custom->showsGeminiAPIPicker());
    EXPECT_TRUE(custom->showsStorageSwitch());
    EXPECT_EQ(custom->draft().dialect, dialect);
    custom->setWireProtocol(ai::AIWireProtocol::anthropicMessages);
    EXPECT_TRUE(custom->showsAnthropicVersion());
    custom->setAnthropicVersion(QString());
    EXPECT_EQ(custom->draft().anthropicVersion, std::nullopt);

    auto anthropic = openNew(draftFor(QStringLiteral("anthropic")));
    EXPECT_FALSE(anthropic->showsProtocolPicker());
    EXPECT_FALSE(anthropic->showsRegionPicker());
    EXPECT_FALSE(anthropic->showsAzureGroup());
}

TEST_F(ConnectionFormModelTest, KeySectionTexts)
{
    auto model = openNew(draftFor(QStringLiteral("openai")));
    EXPECT_EQ(model->navigationTitle(), QStringLiteral("New connection"));
    EXPECT_EQ(model->keyPlaceholder(), QStringLiteral("API key"));
    ASSERT_TRUE(model->keysLink().has_value());
    EXPECT_EQ(model->keysLink()->title, QStringLiteral("Get a key at platform.openai.com"));
    model->pasteKey(QStringLiteral("  sk-pasted \n"));
    EXPECT_EQ(model->keyText(), QStringLiteral("sk-pasted"));
    model->pasteKey(std::nullopt);
    EXPECT_EQ(model->keyText(), QStringLiteral("sk-pasted"));
    model->setAuthStyle(ai::AIAuthStyle::none);
    EXPECT_FALSE(model->showsKeyRow());
    EXPECT_EQ(model->keyText(), QStringLiteral("sk-pasted"));
    EXPECT_TRUE(model->billingNote().contains(QLatin1String("billed by OpenAI separately")));

    auto local = openNew(draftFor(QStringLiteral("ollama")));
    EXPECT_FALSE(local->keysLink().has_value());
    EXPECT_FALSE(local->billingLink().has_value());

    AIConnection saved = draftFor(QStringLiteral("openai"));
    saved.defaultModel = QStringLiteral("gpt-x");
    const std::pair<std::optional<QString>, QString> hints[] = {
        {QStringLiteral("sk-123456789012"), QStringLiteral("\u2022\u2022\u2022\u20229012")},
        {QStringLiteral("12345678"), QStringLiteral("\u2022\u2022\u2022\u2022")},
        {std::nullopt, QStringLiteral("API key")},
    };
    for (const auto &[key, hint] : hints) {
        saved.id = QUuid::createUuid();
        auto form = openSaved(saved, key.value_or(QString()));
        EXPECT_EQ(form->keyPlaceholder(), hint);
        EXPECT_EQ(form->navigationTitle(), saved.name);
    }
}

TEST_F(ConnectionFormModelTest, MarkupAndControlCharactersInModelIdsAreShownLiterally)
{
    AIConnection draft = draftFor(QStringLiteral("custom"));
    draft.defaultModel = QStringLiteral("<b>typed</b>");
    draft.discoveredModels = {{QStringLiteral("a\u202Eevil")}, {QStringLiteral("a\u202Eevil")},
        {QStringLiteral("<i>x</i>")}, {QStringLiteral("bell\u0007")}};
    auto model = openNew(draft);
    const QList<ConnectionFormModel::ModelChoice> expected {
        {QStringLiteral("<b>typed</b> (typed)"), QStringLiteral("<b>typed</b>")},
        {QStringLiteral("a<U+202E>evil"), QStringLiteral("a\u202Eevil")},
        {QStringLiteral("<i>x</i>"), QStringLiteral("<i>x</i>")},
        {QStringLiteral("bell<U+0007>"), QStringLiteral("bell\u0007")},
    };
    EXPECT_EQ(model->modelChoices(), expected);
    EXPECT_TRUE(model->showsTypedModelNote());
    model->setDefaultModel(QStringLiteral("<i>x</i>"));
    EXPECT_FALSE(model->showsTypedModelNote());
    EXPECT_EQ(model->modelChoices().size(), 3);
}

TEST_F(ConnectionFormModelTest, CancelStoresNothingAndEveryOperationAfterwardsIsIgnored)
{
    AIConnection draft = draftFor(QStringLiteral("openai"));
    draft.defaultModel = QStringLiteral("gpt-x");
    auto model = openSaved(draft);
    QSignalSpy finished(model.get(), &ConnectionFormModel::finished);
    model->setName(QStringLiteral("Changed"));
    model->cancel();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(store().connection(draft.id)->name, draft.name);
    EXPECT_FALSE(model->save());
    model->deleteConnection();
    EXPECT_TRUE(store().connection(draft.id).has_value());
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ConnectionFormModelTest, MakeDefaultAndDeleteOnAWorkingDisk)
{
    AIConnection first = draftFor(QStringLiteral("openai"));
    first.defaultModel = QStringLiteral("gpt-x");
    ASSERT_TRUE(store().save(first, QStringLiteral("sk-first-000000"), {}).ok());
    AIConnection second = draftFor(QStringLiteral("anthropic"));
    second.defaultModel = QStringLiteral("claude");
    auto model = openSaved(second, QStringLiteral("sk-second-00000"));
    EXPECT_TRUE(model->showsManageSection());
    EXPECT_EQ(store().defaultConnectionID(), first.id);
    model->makeDefault();
    EXPECT_EQ(store().defaultConnectionID(), second.id);
    EXPECT_FALSE(model->isClosed());
    model->makeDefault();
    EXPECT_FALSE(model->alertText().has_value());

    QSignalSpy finished(model.get(), &ConnectionFormModel::finished);
    model->requestDelete();
    EXPECT_TRUE(model->confirmDelete());
    model->cancelDelete();
    EXPECT_FALSE(model->confirmDelete());
    EXPECT_TRUE(store().connection(second.id).has_value());
    model->requestDelete();
    model->deleteConnection();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(store().connection(second.id).has_value());
    EXPECT_EQ(storedKey(second.id), std::nullopt);
    EXPECT_EQ(storedKey(first.id), QStringLiteral("sk-first-000000"));
}

TEST_F(ConnectionFormModelTest, AFullDiskIsReportedAndLosesNothing)
{
    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    services->setRoots(disk.filePath(QStringLiteral("support")), disk.filePath(QStringLiteral("caches")));
    AIConnection first = draftFor(QStringLiteral("openai"));
    first.defaultModel = QStringLiteral("gpt-x");
    ASSERT_TRUE(store().save(first, QStringLiteral("sk-first-000000"), {}).ok());
    AIConnection second = draftFor(QStringLiteral("anthropic"));
    second.defaultModel = QStringLiteral("claude");
    auto model = openSaved(second, QStringLiteral("sk-second-00000"));
    disk.fill();

    model->makeDefault();
    ASSERT_TRUE(model->alertText().has_value());
    EXPECT_FALSE(model->alertText()->isEmpty());
    EXPECT_EQ(store().defaultConnectionID(), first.id);
    model->dismissAlert();
    EXPECT_FALSE(model->alertText().has_value());

    QSignalSpy finished(model.get(), &ConnectionFormModel::finished);
    model->requestDelete();
    model->deleteConnection();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(model->isClosed());
    ASSERT_TRUE(model->alertText().has_value());
    EXPECT_EQ(storedKey(second.id), QStringLiteral("sk-second-00000"));

    model->setName(QStringLiteral("Renamed"));
    EXPECT_FALSE(model->save());
    ASSERT_TRUE(model->validationError().has_value());
    EXPECT_FALSE(model->isClosed());

    disk.release();
    store().load();
    const auto kept = store().connection(second.id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->name, second.name);
    EXPECT_EQ(store().defaultConnectionID(), first.id);
}

TEST_F(ConnectionFormModelTest, ASwitchOfAccountClosesTheForm)
{
    auto model = openNew(draftFor(QStringLiteral("openai")));
    QSignalSpy finished(model.get(), &ConnectionFormModel::finished);
    services->setAccount(QStringLiteral("someone"));
    EXPECT_EQ(finished.count(), 1);
    model->setDefaultModel(QStringLiteral("gpt-x"));
    EXPECT_FALSE(model->save());
    EXPECT_TRUE(store().connections().isEmpty());
}

TEST_F(ConnectionFormModelTest, EachOperationGivesTheViewOneChange)
{
    auto model = openNew(draftFor(QStringLiteral("azure")));
    QSignalSpy changes(model.get(), &ConnectionFormModel::changed);
    struct Case
    {
        const char *operation;
        std::function<void()> run;
        int expected;
    };
    const Case cases[] = {
        {"protocol (derives the URL)", [&] { model->setWireProtocol(ai::AIWireProtocol::openAIResponses); }, 1},
        {"workspace (derives the URL)", [&] { model->setWorkspaceText(QStringLiteral("contoso")); }, 1},
        {"the same workspace again", [&] { model->setWorkspaceText(QStringLiteral("contoso")); }, 0},
        {"refused save", [&] { model->save(); }, 1},
        {"the same refused save again", [&] { model->save(); }, 0},
        {"typing the model", [&] { model->setDefaultModel(QStringLiteral("gpt-x")); }, 1},
    };
    for (const Case &c : cases) {
        changes.clear();
        c.run();
        EXPECT_EQ(changes.count(), c.expected) << c.operation;
    }
    QSignalSpy finished(model.get(), &ConnectionFormModel::finished);
    changes.clear();
    EXPECT_TRUE(model->save());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ConnectionFormModelTest, MakeDefaultIsNotOfferedForANewConnection)
{
    AIConnection saved = draftFor(QStringLiteral("openai"));
    saved.defaultModel = QStringLiteral("gpt-x");
    ASSERT_TRUE(store().save(saved, std::nullopt, {}).ok());
    auto model = openNew(draftFor(QStringLiteral("anthropic")));
    EXPECT_FALSE(model->showsManageSection());
    model->makeDefault();
    EXPECT_EQ(store().defaultConnectionID(), saved.id);
}

TEST_F(ConnectionFormModelTest, AHolderMayDeleteTheModelWhenItFinishes)
{
    AIConnection saved = draftFor(QStringLiteral("openai"));
    saved.defaultModel = QStringLiteral("gpt-x");
    struct Case
    {
        const char *operation;
        std::function<void(ConnectionFormModel &)> run;
    };
    const Case cases[] = {
        {"save", [](ConnectionFormModel &m) { EXPECT_TRUE(m.save()); }},
        {"cancel", [](ConnectionFormModel &m) { m.cancel(); }},
        {"delete", [](ConnectionFormModel &m) { m.deleteConnection(); }},
        {"switch of account", [this](ConnectionFormModel &) { services->setAccount(QStringLiteral("x")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        services->setAccount(std::nullopt);
        ASSERT_TRUE(store().save(saved, std::nullopt, {}).ok());
        auto *model = new ConnectionFormModel(
            *services, *store().connection(saved.id), ConnectionFormModel::Presentation::SavedConnection);
        model->appear();
        QPointer<ConnectionFormModel> watch(model);
        int changesBeforeFinish = 0;
        QObject::connect(model, &ConnectionFormModel::changed, [&] { ++changesBeforeFinish; });
        QObject::connect(model, &ConnectionFormModel::finished, [model] { delete model; });
        c.run(*model);
        EXPECT_TRUE(watch.isNull());
        EXPECT_EQ(changesBeforeFinish, 1);
    }
}

namespace {

// A provider with three regions, one of them needing a workspace, and a key link that is not https.
ai::AIProviderCatalogue regionalCatalogue()
{
    ai::AIProviderCatalogue catalogue = ai::AIProviderCatalogue::loadBundled();
    ai::AIProviderPreset preset;
    preset.id = QStringLiteral("regional");
    preset.displayName = QStringLiteral("Regional AI");
    preset.tier = QStringLiteral("preset");
    preset.protocols = {ai::AIWireProtocol::openAIChat};
    preset.regions = {
        {QStringLiteral("eu"), QStringLiteral("Europe"), QStringLiteral("https://eu.example.com/v1"), {}, {}},
        {QStringLiteral("us"), QStringLiteral("United States"), QStringLiteral("https://us.example.com/v1"), {}, {}},
        {QStringLiteral("ws"), QStringLiteral("Own workspace"), QStringLiteral("https://{workspace}.example.com/v1"),
            true, {}},
    };
    preset.links.keys = QStringLiteral("http://keys.example.com/new");
    preset.links.billing = QStringLiteral("https://billing.example.com/usage");
    preset.notes = QStringLiteral("<b>Notes</b> as plain text");
    catalogue.presets.append(preset);
    return catalogue;
}

class RegionalFormTest : public formtest::FormFixture
{
protected:
    RegionalFormTest() : FormFixture(nullptr, regionalCatalogue()) { }
};

} // namespace

TEST_F(RegionalFormTest, APresetWithRegionsDerivesTheURLAgainEvenAfterTyping)
{
    AIConnection draft = draftFor(QStringLiteral("regional"));
    draft.regionID.reset();
    auto model = openNew(draft);
    ASSERT_TRUE(model->showsRegionPicker());
    EXPECT_EQ(model->regionChoices().size(), 3);
    EXPECT_EQ(model->selectedRegionID(), QStringLiteral("eu"));
    EXPECT_FALSE(model->showsWorkspaceField());
    EXPECT_FALSE(model->showsProtocolPicker());
    EXPECT_EQ(model->sectionNotes(), QStringLiteral("<b>Notes</b> as plain text"));

    model->setBaseURLTextTyped(QStringLiteral("https://proxy.example.org/v1"));
    model->setRegionID(QStringLiteral("us"));
    EXPECT_EQ(model->baseURLText(), QStringLiteral("https://us.example.com/v1"));
    EXPECT_FALSE(model->baseEdited());
    model->setRegionID(QStringLiteral("ws"));
    EXPECT_TRUE(model->showsWorkspaceField());
    EXPECT_EQ(model->baseURLText(), QStringLiteral("https://WORKSPACE-ID.example.com/v1"));
    model->setBaseURLTextTyped(QStringLiteral("https://typed.example.org/v1"));
    model->setWorkspaceText(QStringLiteral("team"));
    EXPECT_EQ(model->baseURLText(), QStringLiteral("https://team.example.com/v1"));

    // Only an https link with a host is offered.
    EXPECT_FALSE(model->keysLink().has_value());
    ASSERT_TRUE(model->billingLink().has_value());
    EXPECT_EQ(model->billingLink()->title, QStringLiteral("Billing at billing.example.com"));
    EXPECT_EQ(model->billingLink()->url, QUrl(QStringLiteral("https://billing.example.com/usage")));
}
