/*
 * Turns a learning status into its stored text and back. The way back tries the text of each case
 * in the list, so a new case must go into that list as well as the switch, or its stored text is
 * not recognised.
 */
#include "LernitLearningStatus.h"

namespace learning {

QList<LernitLearningStatus> allLearningStatuses()
{
    return {LernitLearningStatus::NotStarted, LernitLearningStatus::InProgress, LernitLearningStatus::Completed};
}

QString rawValue(LernitLearningStatus status)
{
    switch (status) {
    case LernitLearningStatus::NotStarted:
        return QStringLiteral("notStarted");
    case LernitLearningStatus::InProgress:
        return QStringLiteral("inProgress");
    case LernitLearningStatus::Completed:
        return QStringLiteral("completed");
    }
    return {};
}

std::optional<LernitLearningStatus> learningStatusFromRawValue(const QString &text)
{
    for (LernitLearningStatus status : allLearningStatuses()) {
        // The match is exact, letter case included: "completed" gives Completed, "Completed" gives
        // none.
        if (rawValue(status) == text)
            return status;
    }
    return std::nullopt;
}

} // namespace learning
