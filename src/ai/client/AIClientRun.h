#pragma once

// AIClientRun: the run behind AIClient::stream: attempts, the retry decision, the one adaptation
// and the reading of one answer (error body, JSON body or event stream). Internal to the AI
// client; its tests use the retry rules directly.
// Thread: the transport's thread. The run ends on its own; its reader cancels it.

#include "AIClient.h"
#include "AIEventStream.h"
#include "AIResponseStream.h"

#include <memory>

namespace ai {

class AIProviderAdapter;

class AIClientRun
{
public:
    static QCoro::Task<> run(AIClient client, AIRequest request, AIConnection connection, QString accountKey,
        std::optional<QString> keyOverride, std::shared_ptr<AIEventBuffer> buffer);

    // The wait before the next retry of `error` after `retriesMade` retries, or none when the error
    // is not to be retried (not retryable, or the retries are used up).
    static std::optional<double> retryDelay(const AIError &error, int retriesMade, int maxRetries);
    // A failure once a 2xx answer has begun: never retryable.
    static AIError afterAnswerBegan(const AIError &error);

private:
    struct Attempt
    {
        const AIClient &client;
        const AIRequest &request;
        const ResolvedConnection &resolved;
        const AIProviderAdapter &adapter;
        const QStringList &secrets;
        AIEventBuffer &buffer;
    };

    static QCoro::Task<core::Result<void, AIError>> attempt(const AIClient &client, const AIRequest &request,
        const AIConnection &connection, const QString &accountKey, const std::optional<QString> &keyOverride,
        AIEventBuffer &buffer);
    static QCoro::Task<QByteArray> collectErrorBody(std::shared_ptr<AIResponseStream> body);
    static QCoro::Task<core::Result<void, AIError>> readJSONBody(
        Attempt attempt, std::shared_ptr<AIResponseStream> body);
    static QCoro::Task<core::Result<void, AIError>> readEventStream(
        Attempt attempt, std::shared_ptr<AIResponseStream> body);
};

} // namespace ai
