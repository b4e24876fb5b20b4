#pragma once

// GeminiInteractionsDecoder: reads the Interactions API's stream events. Remembers each step's
// type from "step.start" so that the step's deltas go to the answer ("model_output") or to the
// reasoning preview ("thought"); a thought-summary delta carries its text in its "content" block,
// where the provider documents it. Usage and the finish come with "interaction.completed". Error
// details are redacted and shortened.
// Thread: owned by the one reader of one answer.

#include "AIStreamDecoding.h"

#include <QMap>
#include <QStringList>

namespace ai {

class GeminiInteractionsDecoder : public AIStreamDecoding
{
public:
    GeminiInteractionsDecoder(QString provider, QString model, QStringList secrets = {});

    core::Result<QList<AIStreamEvent>, AIError> decode(
        const std::optional<QString> &eventName, const QString &data) override;
    bool isDone() const override { return m_isDone; }

private:
    QList<AIStreamEvent> stepDelta(const QJsonObject &event) const;

    QString m_provider;
    QString m_model;
    QStringList m_secrets;
    bool m_isDone = false;
    QMap<qint64, QString> m_stepTypes;
};

} // namespace ai
