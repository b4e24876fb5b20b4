#pragma once

// SummaryJob: a deck summary run as a resumable job: its state and the state of each batch, as
// far as pausing needs them. Saved as "jobs/<UUID>/job.json" (schema 1) in the account's AI
// folder. Thread: value type, any thread.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

namespace ai {

struct SummaryJob
{
    enum class State { planned, running, reducing, paused, finished, failed };
    enum class BatchState { pending, running, done, failed };

    static constexpr qint64 schemaVersion = 1;

    QUuid id;
    State state = State::planned;
    QList<BatchState> batches;

    // Paused, with every running batch pending again; only a running or reducing job changes.
    bool pause();
    QJsonObject toJson() const;
    static QString stateName(State state);
    static QString batchStateName(BatchState state);

    bool operator==(const SummaryJob &) const = default;
};

} // namespace ai
