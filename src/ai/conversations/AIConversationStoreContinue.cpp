// Carrying on an answer that stopped early: a short new question to the same connection and tier.

#include "AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"

namespace ai::conversations {

QCoro::Task<AISubmitOutcome> AIConversationStore::continueAnswer(QUuid answerID)
{
    const AIMessage *answer = nullptr;
    if (m_current) {
        for (const AIMessage &message : m_current->messages) {
            if (message.id == answerID)
                answer = &message;
        }
    }
    if (!answer || !answer->connectionID)
        co_return AISubmitOutcome::rejected(tr("This answer can't be continued."));

    AISubmission submission;
    submission.question = tr("Continue exactly from where your previous answer stopped.");
    submission.task = AITask::chat();
    submission.connectionID = *answer->connectionID;
    // A connection that is gone leaves the tier to nobody: submit refuses it.
    const std::optional<AIConnection> connection
        = m_connections ? m_connections->connection(answer->connectionID) : std::nullopt;
    if (connection && answer->requestedModel == connection->complexModel)
        submission.tier = AIModelTier::complex;
    submission.displayText = tr("Continue");
    co_return co_await submit(std::move(submission), nullptr, std::nullopt);
}

} // namespace ai::conversations
