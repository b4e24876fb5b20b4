#pragma once

// The learner's own label for a Lernit; stored as its raw text.

#include <QList>
#include <QString>

#include <optional>

namespace learning {

enum class LernitLearningStatus { NotStarted, InProgress, Completed };

// Every case, in order.
QList<LernitLearningStatus> allLearningStatuses();
QString rawValue(LernitLearningStatus status);
std::optional<LernitLearningStatus> learningStatusFromRawValue(const QString &text);

} // namespace learning
