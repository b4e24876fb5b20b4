#include "SummaryJob.h"

#include <QJsonArray>

namespace ai {

bool SummaryJob::pause()
{
    if (state != State::running && state != State::reducing)
        return false;
    state = State::paused;
    for (BatchState &batch : batches) {
        if (batch == BatchState::running)
            batch = BatchState::pending;
    }
    return true;
}

QString SummaryJob::stateName(State state)
{
    switch (state) {
    case State::planned:
        return QStringLiteral("planned");
    case State::running:
        return QStringLiteral("running");
    case State::reducing:
        return QStringLiteral("reducing");
    case State::paused:
        return QStringLiteral("paused");
    case State::finished:
        return QStringLiteral("finished");
    case State::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString SummaryJob::batchStateName(BatchState state)
{
    switch (state) {
    case BatchState::pending:
        return QStringLiteral("pending");
    case BatchState::running:
        return QStringLiteral("running");
    case BatchState::done:
        return QStringLiteral("done");
    case BatchState::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QJsonObject SummaryJob::toJson() const
{
    QJsonArray batchStates;
    for (BatchState batch : batches)
        batchStates.append(batchStateName(batch));
    return {{QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("state"), stateName(state)}, {QStringLiteral("batches"), batchStates}};
}

} // namespace ai
