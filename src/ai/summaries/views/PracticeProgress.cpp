/*
 * Works out what each learner action and each marking result does to an attempt. The functions
 * copy the attempt they are given, change the fields concerned and return the copy, so the caller
 * decides whether and where to store it. For a check, canCheck comes first; then checkChoice
 * settles a multiple-choice question at once, while a short answer goes through keepTypedAnswer,
 * the marking and markingFinished.
 */
#include "PracticeProgress.h"

#include <QCoreApplication>

namespace ai::summaries::views::progress {

bool isMultipleChoice(const PracticeSet::Item &item)
{
    return item.type == QLatin1String("mcq");
}

QChar optionLetter(qsizetype position)
{
    // Position 2 gives 'C'. The range is not checked here.
    return QChar(char16_t(u'A' + position));
}

std::optional<PracticeAttempt> chooseOption(const PracticeAttempt &attempt, qint64 position)
{
    // A checked question is closed to new choices; the empty result tells the caller to record
    // nothing.
    if (attempt.checked)
        return std::nullopt;
    PracticeAttempt next = attempt;
    next.chosenIndex = position;
    return next;
}

PracticeAttempt revealHint(const PracticeAttempt &attempt)
{
    PracticeAttempt next = attempt;
    next.revealedHint = true;
    return next;
}

bool canCheck(const PracticeSet::Item &item, const PracticeAttempt &attempt, const QString &typed)
{
    if (isMultipleChoice(item))
        return attempt.chosenIndex.has_value();
    return !typed.trimmed().isEmpty();
}

PracticeAttempt checkChoice(const PracticeSet::Item &item, const PracticeAttempt &attempt)
{
    PracticeAttempt next = attempt;
    next.checked = true;
    // canCheck has already required a choice. With answer 2, choosing 2 gives true and choosing 1
    // gives false.
    next.correct = attempt.chosenIndex == item.answerIndex;
    return next;
}

PracticeAttempt keepTypedAnswer(const PracticeAttempt &attempt, const QString &typed)
{
    PracticeAttempt next = attempt;
    next.typedAnswer = typed;
    return next;
}

PracticeAttempt showAnswer(const PracticeAttempt &attempt)
{
    PracticeAttempt next = attempt;
    next.checked = true;
    // Checked without a verdict is a state of its own: neither right nor wrong, so the feedback
    // box leaves out the verdict line.
    next.correct = std::nullopt;
    return next;
}

bool isCorrectReply(const QString &reply)
{
    // Only the beginning decides: "Correct, because…" passes, "Incorrect" does not.
    return reply.toLower().startsWith(QLatin1String("correct"));
}

MarkingOutcome markingFinished(const PracticeAttempt &attempt, const conversations::ShortAnswerMarking &marking)
{
    using Case = conversations::ShortAnswerMarking::Case;
    using Reason = conversations::ShortAnswerMarking::NotSentReason;
    PracticeAttempt next = attempt;
    switch (marking.kind()) {
    case Case::reply:
        // A reply with no words is no verdict: storing it as wrong would blame the learner.
        if (marking.replyText().isEmpty()) {
            return MarkingProblem {QCoreApplication::translate(
                "PracticeView", "The AI sent back an empty reply, so your answer was not marked. Try again.")};
        }
        next.checked = true;
        next.correct = isCorrectReply(marking.replyText());
        next.feedback = marking.replyText();
        return next;
    case Case::failed:
        // A failure says nothing about the answer; the learner keeps it and may check again.
        return MarkingProblem {marking.text()};
    case Case::notSent:
        // Without consent the attempt stays unchecked, so the learner can still press Check again.
        if (marking.reason() == Reason::noConsent)
            return MarkingProblem {marking.text()};
        // Nobody can mark it any more: the reference answer is what is left to compare with.
        next.checked = true;
        next.correct = std::nullopt;
        next.feedback = std::nullopt;
        return next;
    }
    // Reached only for a kind that none of the cases names; the attempt comes back unchanged.
    return next;
}

} // namespace ai::summaries::views::progress
