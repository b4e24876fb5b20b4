/*
 * Runs connection form models on real AI services that keep their files in a temporary folder and
 * reach a local HTTPS test server. A test takes a draft from a preset or one aimed at the server,
 * opens it directly or saves it first, then waits on the model's changed() signal. The services
 * hold only a pointer to the transport, so it has to outlive them. Teardown stops the server and
 * waits for detached work before the members go.
 */
#include "ConnectionFormTestSupport.h"

#include "ai/foundation/EndpointPolicy.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "support/Settle.h"

#include <QEventLoop>
#include <QTimer>

namespace formtest {

FormFixture::FormFixture(std::unique_ptr<ai::AICredentialVault> vault, std::optional<ai::AIProviderCatalogue> catalogue)
{
    transport.httpClient().addTrustedAuthorities(server.authorities());
    ai::AIServices::Parts parts;
    parts.vault = vault ? std::move(vault) : std::make_unique<ai::InMemoryAICredentialVault>();
    parts.catalogue = catalogue.value_or(ai::AIProviderCatalogue::loadBundled());
    parts.transport = &transport;
    parts.supportRoot = folder.filePath(QStringLiteral("support"));
    parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
    services = std::make_unique<ai::AIServices>(std::move(parts));
}

FormFixture::~FormFixture()
{
    // Every refresh and test must have met its form (or found it gone) before the services go.
    server.stop();
    EXPECT_TRUE(test::waitForDetachedWork(60'000));
}

ai::AIConnection FormFixture::draftFor(const QString &presetID) const
{
    const auto preset = store().catalogue().preset(presetID);
    EXPECT_TRUE(preset.has_value()) << presetID.toStdString();
    return store().makeConnection(preset.value_or(ai::AIProviderPreset()), std::nullopt);
}

ai::AIConnection FormFixture::serverDraft() const
{
    ai::AIConnection draft = draftFor(QStringLiteral("custom"));
    draft.baseURL = server.url(QStringLiteral("/v1"));
    draft.endpointKind = ai::EndpointPolicy::classifyHost(draft.baseURL.host());
    draft.defaultModel = QStringLiteral("gpt-test");
    return draft;
}

std::unique_ptr<ConnectionFormModel> FormFixture::open(
    const ai::AIConnection &draft, ConnectionFormModel::Presentation presentation)
{
    auto model = std::make_unique<ConnectionFormModel>(*services, draft, presentation);
    model->appear();
    return model;
}

std::unique_ptr<ConnectionFormModel> FormFixture::openSaved(
    const ai::AIConnection &draft, const std::optional<QString> &key)
{
    EXPECT_TRUE(store().save(draft, key, {}).ok());
    // Opens the store's copy rather than `draft`, so the form starts from what was really saved.
    return open(*store().connection(draft.id), ConnectionFormModel::Presentation::SavedConnection);
}

bool waitForChange(ConnectionFormModel &model, const std::function<bool()> &holds)
{
    // Without this check, a condition that already holds would wait for a changed() that may never
    // come.
    if (holds())
        return true;
    QEventLoop loop;
    QObject::connect(&model, &ConnectionFormModel::changed, &loop, [&] {
        if (holds())
            loop.quit();
    });
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked again because the loop also ends on the timeout, where the condition may still be
    // false.
    return holds();
}

} // namespace formtest
