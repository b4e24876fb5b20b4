#pragma once

// ChatStreamDecoder: the stream decoder of the Chat Completions protocol. Reads the streamed
// chunks into started, reasoning and text deltas (inline think tags split when the dialect asks),
// usage and one finish, handed out at "[DONE]" or when the bytes end, after any usage that came
// later. A refusal is read as answer text and finishes as `refusal`; a think-tag tail still held
// at the end is emitted before the finish.
// Thread: owned by the one reader of one answer.

#include "AIStreamDecoding.h"
#include "ThinkTagSplitter.h"
#include "ai/foundation/AIChatDialect.h"
#include "ai/foundation/AIFinishReason.h"

#include <QStringList>

namespace ai {

class ChatStreamDecoder : public AIStreamDecoding
{
public:
    ChatStreamDecoder(AIChatDialect dialect, QString provider, QString model, QStringList secrets = {});

    core::Result<QList<AIStreamEvent>, AIError> decode(
        const std::optional<QString> &eventName, const QString &data) override;
    bool isDone() const override { return m_isDone; }
    QList<AIStreamEvent> finish() override;

private:
    QList<AIStreamEvent> owedFinish();

    AIChatDialect m_dialect;
    QString m_provider;
    QString m_model;
    QStringList m_secrets;
    bool m_isDone = false;
    bool m_started = false;
    bool m_sawRefusal = false;
    ThinkTagSplitter m_splitter;
    std::optional<AIFinishReason> m_pendingFinish;
};

} // namespace ai
