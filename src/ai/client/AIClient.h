#pragma once

// AIClient: the single way the app asks an AI provider for an answer, lists an endpoint's models
// and tests a connection. stream() resolves the connection (base URL through the endpoint policy;
// key and extra header values read from the vault again on every attempt), picks the adapter of
// the connection's wire protocol, sends through the AI transport and hands back AIStreamEvents,
// ending with a finish or one AIError. It retries only what is safe to repeat (a rate limit, a
// documented overload, a request that certainly never left), at most maxAutomaticRetries times,
// never once a 2xx answer has begun; and it rewrites a request once after a rejected parameter,
// announcing it with an `adaptation` event that the caller stores on the connection.
//
// Thread: the transport's thread (the GUI thread); the runs are coroutines on its event loop.
// Ownership: a value; copies share the vault and the transport, which must outlive every run and
// every copy. Cancels: destroying or cancelling the returned AIEventStream, or quitting the
// application (the runs are detached work, core::DetachedTasks); the token given to listModels.
// The client keeps no state between calls.

#include "AIEventStream.h"
#include "ResolvedConnection.h"
#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIConnectionTestResult.h"
#include "ai/foundation/AIError.h"
#include "ai/foundation/AIObservedAdaptations.h"
#include "ai/foundation/AIProviderCatalogue.h"
#include "ai/foundation/AIRequest.h"
#include "ai/foundation/DiscoveredModel.h"
#include "core/CancelToken.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace ai {

class AICredentialVault;
class AITransport;

enum class AIConnectionTestMethod { models, message };

class AIClient
{
public:
    // Waits `seconds` between attempts; false when the token was cancelled meanwhile. A negative
    // wait (a provider may send a negative Retry-After) is no wait.
    using Sleep = std::function<QCoro::Task<bool>(double seconds, core::CancelToken cancel)>;

    struct Translation
    {
        AIRequest request;
        AIObservedAdaptations adaptations;
        QString note;
        bool operator==(const Translation &) const = default;
    };

    struct TestOutcome
    {
        AIConnectionTestResult result;
        std::optional<QList<DiscoveredModel>> models; // only after a successful model listing
    };

    static constexpr qsizetype maxErrorBodyBytes = 32768;
    static constexpr qsizetype maxJSONBodyBytes = 8'000'000;
    static constexpr qsizetype maxAnswerTextBytes = 2'000'000;
    static constexpr qsizetype maxModelListBytes = 4'000'000;

    AIClient(AICredentialVault &vault, AITransport &transport, AIProviderCatalogue catalogue,
        Sleep sleep = standardSleep(), int maxAutomaticRetries = 2);

    static Sleep standardSleep();

    AICredentialVault &vault() const { return *m_vault; }
    AITransport &transport() const { return *m_transport; }
    const AIProviderCatalogue &catalogue() const { return m_catalogue; }
    int maxAutomaticRetries() const { return m_maxAutomaticRetries; }

    core::Result<ResolvedConnection, AIError> resolve(const AIConnection &connection, const QString &accountKey,
        const std::optional<QString> &keyOverride, const QMap<QString, QString> &headerOverrides) const;

    // Starts the run at once, whether or not anybody reads yet. `keyOverride` (when not empty)
    // is sent instead of the stored key: the connection form's test passes the key being typed.
    AIEventStream stream(AIRequest request, AIConnection connection, QString accountKey,
        std::optional<QString> keyOverride = std::nullopt) const;

    // The rewrite of a request the provider rejected for `name`; none when it cannot be worked
    // around. Pure: no input or output.
    std::optional<Translation> translate(const std::optional<QString> &name, const std::optional<QString> &detail,
        const AIRequest &request, const AIConnection &connection) const;
    static const QSet<QString> &outputLimitFieldNames();

    // The endpoint's models; empty when it does not list them. No retry, no adaptation.
    QCoro::Task<core::Result<QList<DiscoveredModel>, AIError>> listModels(AIConnection connection, QString accountKey,
        std::optional<QString> keyOverride = std::nullopt, core::CancelToken cancel = {}) const;
    // Never fails: every failure is a result with outcome `failure`. Stores nothing.
    QCoro::Task<TestOutcome> testConnection(AIConnection connection, QString accountKey, AIConnectionTestMethod method,
        std::optional<QString> keyOverride = std::nullopt) const;

    // The request of the message test: the default model, one user turn asking for "OK", 64 tokens.
    static AIRequest testRequest(const AIConnection &connection);

private:
    AICredentialVault *m_vault;
    AITransport *m_transport;
    AIProviderCatalogue m_catalogue;
    Sleep m_sleep;
    int m_maxAutomaticRetries;

    friend class AIClientRun;
};

} // namespace ai
