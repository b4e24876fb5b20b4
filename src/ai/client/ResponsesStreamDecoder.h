#pragma once

// ResponsesStreamDecoder: the stream decoder of the OpenAI Responses protocol. Reads the named
// events into started, text and reasoning-summary deltas, replay items for encrypted reasoning,
// usage and one finish at "response.completed" or "response.incomplete". A refusal is read as
// answer text and finishes as `refusal`. Error details are redacted and shortened.
// Thread: owned by the one reader of one answer.

#include "AIStreamDecoding.h"

#include <QStringList>

namespace ai {

class ResponsesStreamDecoder : public AIStreamDecoding
{
public:
    ResponsesStreamDecoder(QString provider, QString model, QStringList secrets = {});

    core::Result<QList<AIStreamEvent>, AIError> decode(
        const std::optional<QString> &eventName, const QString &data) override;
    bool isDone() const override { return m_isDone; }

private:
    QString m_provider;
    QString m_model;
    QStringList m_secrets;
    bool m_isDone = false;
    bool m_refused = false;
};

} // namespace ai
