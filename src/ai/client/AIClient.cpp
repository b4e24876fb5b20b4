/*
 * Prepares connections for use and starts streaming runs. resolve() checks the address first, then
 * gathers the key and the extra header values from the overrides or the vault, and returns them
 * together with the name to show for the provider. stream() starts a detached run and returns at
 * once; the event buffer is what links that run to its reader.
 */
#include "AIClient.h"

#include "AIClientRun.h"
#include "AITransport.h"
#include "ai/foundation/AICredentialVault.h"
#include "ai/foundation/EndpointPolicy.h"
#include "core/DetachedTasks.h"
#include "core/HttpClient.h"

#include <cmath>

namespace ai {

// An empty `sleep` is replaced by the standard one, so m_sleep can be called without a test.
AIClient::AIClient(AICredentialVault &vault, AITransport &transport, AIProviderCatalogue catalogue, Sleep sleep,
    int maxAutomaticRetries)
    : m_vault(&vault), m_transport(&transport), m_catalogue(std::move(catalogue)),
      m_sleep(sleep ? std::move(sleep) : standardSleep()), m_maxAutomaticRetries(maxAutomaticRetries)
{ }

namespace {

QCoro::Task<bool> aiClientStandardSleep(double seconds, core::CancelToken cancel)
{
    // NaN and infinity become 0 before llround(), which has no usable result for them. A wait of
    // 1.5 gives 1500 ms, and -3 gives 0.
    const double milliseconds = std::isfinite(seconds) ? std::max(seconds, 0.0) * 1000.0 : 0.0;
    co_return co_await core::sleepFor(std::chrono::milliseconds(qint64(std::llround(milliseconds))), cancel);
}

} // namespace

AIClient::Sleep AIClient::standardSleep()
{
    return &aiClientStandardSleep;
}

core::Result<ResolvedConnection, AIError> AIClient::resolve(const AIConnection &connection, const QString &accountKey,
    const std::optional<QString> &keyOverride, const QMap<QString, QString> &headerOverrides) const
{
    // Comes before the key lookup, so a refused address returns without the vault being asked.
    CORE_TRY(
        EndpointPolicy::validate(connection.baseURL.toString(QUrl::FullyEncoded), connection.allowsInsecureLocalHTTP));

    std::optional<QString> secret;
    if (keyOverride && !keyOverride->isEmpty()) {
        secret = keyOverride;
    } else {
        auto stored = m_vault->secret(connection.id, accountKey);
        // A vault that fails to answer is reported apart from a vault that holds no key. This
        // return applies even when the authentication style is `none`, because the style is looked
        // at only afterwards.
        if (!stored)
            return core::fail(AIError::credentialUnavailable());
        secret = std::move(stored).value();
    }
    // A key of blanks counts as missing, including one passed as the override.
    if (connection.authStyle != AIAuthStyle::none && (!secret || secret->trimmed().isEmpty()))
        return core::fail(AIError::missingCredential());

    QMap<QString, QString> headerValues;
    for (const QString &name : connection.extraHeaderNames) {
        // Presence decides, not content: an override with an empty value still replaces the stored
        // one.
        if (headerOverrides.contains(name)) {
            headerValues.insert(name, headerOverrides.value(name));
            continue;
        }
        const auto value = m_vault->headerValue(name, connection.id, accountKey);
        // A header value that cannot be read or is not stored is left out, and resolving goes on
        // without it.
        if (value && value->has_value())
            headerValues.insert(name, **value);
    }

    const std::optional<AIProviderPreset> preset = m_catalogue.preset(connection.presetID);
    QString providerName = preset ? preset->displayName : connection.name;
    return ResolvedConnection {connection, std::move(secret), std::move(headerValues), std::move(providerName)};
}

AIEventStream AIClient::stream(
    AIRequest request, AIConnection connection, QString accountKey, std::optional<QString> keyOverride) const
{
    // Quitting the application cancels the run like its reader can.
    auto buffer = std::make_shared<AIEventBuffer>(core::DetachedTasks::instance().quitToken().child());
    // Runs on its own until it ends; the buffer carries its events to whoever reads them.
    core::startDetached(AIClientRun::run(
        *this, std::move(request), std::move(connection), std::move(accountKey), std::move(keyOverride), buffer));
    return AIEventStream(buffer);
}

} // namespace ai
