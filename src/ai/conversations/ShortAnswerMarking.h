#pragma once

// ShortAnswerMarking: what became of asking the model to mark a typed practice answer. Three
// cases, so the practice view can tell a verdict from a failure and from a request that never
// left: `reply` (the model's reply, trimmed; possibly empty), `failed` (the request or its stream
// failed: the AIError, whose message the view shows), `notSent` (nothing went out, and why). Only
// a reply is a verdict; after the other two the attempt stays unchecked and the view says why.
// Thread: any. Plain value.

#include "ai/foundation/AIError.h"

#include <QString>

#include <optional>

namespace ai::conversations {

class ShortAnswerMarking
{
public:
    enum class Case { reply, failed, notSent };
    enum class NotSentReason {
        noConversation, // no conversation holds the practice message
        noMessage, // the practice message is gone
        noConnection, // the message has no connection, or it was removed
        noConsent, // the learner has not agreed to send to the connection's present host
    };

    static ShortAnswerMarking reply(QString text);
    static ShortAnswerMarking failed(AIError error);
    static ShortAnswerMarking notSent(NotSentReason reason);

    Case kind() const { return m_case; }
    bool isReply() const { return m_case == Case::reply; }
    // The reply of `reply`; empty otherwise.
    const QString &replyText() const { return m_reply; }
    const std::optional<AIError> &error() const { return m_error; }
    const std::optional<NotSentReason> &reason() const { return m_reason; }
    // What the learner reads: the reply, the failure's sentence, or why nothing was sent.
    QString text() const;

    bool operator==(const ShortAnswerMarking &) const = default;

private:
    explicit ShortAnswerMarking(Case kind) : m_case(kind) { }

    Case m_case;
    QString m_reply;
    std::optional<AIError> m_error;
    std::optional<NotSentReason> m_reason;
};

} // namespace ai::conversations
