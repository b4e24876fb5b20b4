#pragma once

// PracticeProgress: how the practice view changes a question's attempt. Each function takes the
// attempt as the store holds it and gives the whole attempt to record (every field it does not
// name is copied), or none when the action changes nothing. A short answer's marking ends in one
// of three ways: a verdict to record, the reference answer alone (nothing could be asked), or a
// problem the learner must read, which leaves the attempt as it was (unchecked, answer kept).
// Thread: any. Pure functions.

#include "ai/conversations/ShortAnswerMarking.h"
#include "ai/practice/PracticeAttempt.h"
#include "ai/practice/PracticeSet.h"

#include <QString>

#include <optional>
#include <variant>

namespace ai::summaries::views::progress {

using practice::PracticeAttempt;
using practice::PracticeSet;

// Multiple choice: the type alone decides; every other type is a short answer.
bool isMultipleChoice(const PracticeSet::Item &item);
// The letter of option `position`: A for 0, up to F.
QChar optionLetter(qsizetype position);

std::optional<PracticeAttempt> chooseOption(const PracticeAttempt &attempt, qint64 position);
PracticeAttempt revealHint(const PracticeAttempt &attempt);
bool canCheck(const PracticeSet::Item &item, const PracticeAttempt &attempt, const QString &typed);
PracticeAttempt checkChoice(const PracticeSet::Item &item, const PracticeAttempt &attempt);
// Before marking: the answer as typed, untrimmed, still unchecked.
PracticeAttempt keepTypedAnswer(const PracticeAttempt &attempt, const QString &typed);
PracticeAttempt showAnswer(const PracticeAttempt &attempt);

// A reply counts as correct when, lower-cased, it begins with "correct".
bool isCorrectReply(const QString &reply);

struct MarkingProblem
{
    QString message;
};
using MarkingOutcome = std::variant<PracticeAttempt, MarkingProblem>;
// What a finished marking does to the attempt as it is now.
MarkingOutcome markingFinished(const PracticeAttempt &attempt, const conversations::ShortAnswerMarking &marking);

} // namespace ai::summaries::views::progress
