/*
 * Builds the three outcomes of marking a typed answer and turns each into the sentence the learner
 * reads. Each factory fills only the field that belongs to its case, and text() picks the field by
 * the case.
 */
#include "ShortAnswerMarking.h"

#include <QCoreApplication>

namespace ai::conversations {

ShortAnswerMarking ShortAnswerMarking::reply(QString text)
{
    ShortAnswerMarking marking(Case::reply);
    marking.m_reply = std::move(text);
    return marking;
}

ShortAnswerMarking ShortAnswerMarking::failed(AIError error)
{
    ShortAnswerMarking marking(Case::failed);
    marking.m_error = std::move(error);
    return marking;
}

ShortAnswerMarking ShortAnswerMarking::notSent(NotSentReason reason)
{
    ShortAnswerMarking marking(Case::notSent);
    marking.m_reason = reason;
    return marking;
}

QString ShortAnswerMarking::text() const
{
    switch (m_case) {
    case Case::reply:
        return m_reply;
    case Case::failed:
        // An error is present whenever failed() built the value; the empty text only covers its
        // absence.
        return m_error ? m_error->message() : QString();
    case Case::notSent:
        // Leaves the outer switch so that the reasons are handled below.
        break;
    }
    // A missing reason would read as noMessage, which shares its sentence with noConversation
    // because both mean that the practice set can't be found.
    switch (m_reason.value_or(NotSentReason::noMessage)) {
    case NotSentReason::noConversation:
    case NotSentReason::noMessage:
        return QCoreApplication::translate(
            "ShortAnswerMarking", "This practice set is no longer in your conversations, so the answer was not sent.");
    case NotSentReason::noConnection:
        return QCoreApplication::translate("ShortAnswerMarking",
            "The AI connection that wrote these questions was removed, so the answer was not sent.");
    case NotSentReason::noConsent:
        return QCoreApplication::translate(
            "ShortAnswerMarking", "The answer was not sent: agree to send to this connection's provider first.");
    }
    return QString();
}

} // namespace ai::conversations
