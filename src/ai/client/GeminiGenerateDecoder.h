#pragma once

// GeminiGenerateDecoder: reads generateContent chunks (streamed, or one whole body) into started,
// text and thought-summary deltas, usage and the finish. Done at the first chunk with a finish
// reason or a blocked prompt. Error details are redacted and shortened.
// Thread: owned by the one reader of one answer.

#include "AIStreamDecoding.h"
#include "ai/foundation/AIFinishReason.h"

#include <QStringList>

namespace ai {

class GeminiGenerateDecoder : public AIStreamDecoding
{
public:
    GeminiGenerateDecoder(QString provider, QString model, QStringList secrets = {});

    core::Result<QList<AIStreamEvent>, AIError> decode(
        const std::optional<QString> &eventName, const QString &data) override;
    bool isDone() const override { return m_isDone; }

    static AIFinishReason finishReason(const QString &reason);

private:
    QString m_provider;
    QString m_model;
    QStringList m_secrets;
    bool m_isDone = false;
    bool m_started = false;
};

} // namespace ai
