#pragma once

// AnthropicStreamDecoder: the stream decoder of the Anthropic Messages protocol. Keeps the open
// reasoning blocks (with their signatures) and hands each out whole as a replay item when it
// closes; places citations at the number of answer characters received so far; emits usage and
// the finish at "message_stop". Error details are redacted and shortened.
// Thread: owned by the one reader of one answer.

#include "AIStreamDecoding.h"
#include "ai/foundation/AIUsage.h"

#include <QMap>
#include <QStringList>

namespace ai {

class AnthropicStreamDecoder : public AIStreamDecoding
{
public:
    struct ThinkingBlock
    {
        QString type;
        QString thinking;
        QString signature;
        std::optional<QString> data;
        QByteArray replayForm() const;
    };

    AnthropicStreamDecoder(QString provider, QString model, QStringList secrets = {});

    core::Result<QList<AIStreamEvent>, AIError> decode(
        const std::optional<QString> &eventName, const QString &data) override;
    bool isDone() const override { return m_isDone; }

private:
    QList<AIStreamEvent> blockDelta(const QJsonObject &event, qint64 index);

    QString m_provider;
    QString m_model;
    QStringList m_secrets;
    bool m_isDone = false;
    AIUsage m_usage;
    qint64 m_textOffset = 0;
    std::optional<QString> m_stopReason;
    QMap<qint64, ThinkingBlock> m_thinkingBlocks;
};

} // namespace ai
