#pragma once

// AISubmitOutcome: how a submission, a retry or a continuation ended: sent (the id of the new
// answer, whose stream now runs), a consent the learner has to give first (nothing was sent), or
// rejected with the sentence the panel shows (nothing was sent or saved).
// Thread: any. Plain value.

#include "AIConsentNeed.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace ai::conversations {

class AISubmitOutcome
{
public:
    enum class Case { sent, needsConsent, rejected };

    static AISubmitOutcome sent(const QUuid &messageID) { return AISubmitOutcome(Case::sent, messageID, {}, {}); }
    static AISubmitOutcome needsConsent(const AIConsentNeed &need)
    {
        return AISubmitOutcome(Case::needsConsent, {}, need, {});
    }
    static AISubmitOutcome rejected(QString message)
    {
        return AISubmitOutcome(Case::rejected, {}, std::nullopt, std::move(message));
    }

    Case kind() const { return m_case; }
    // sent: the new answer's id; else null.
    const QUuid &messageID() const { return m_messageID; }
    // needsConsent: what to ask; else absent.
    const std::optional<AIConsentNeed> &consentNeed() const { return m_need; }
    // rejected: the localised sentence; else empty.
    const QString &message() const { return m_message; }

    // For test output and diagnostics, e.g. "rejected(No conversation is open.)".
    QString debugText() const;

    bool operator==(const AISubmitOutcome &) const = default;

private:
    AISubmitOutcome(Case kind, const QUuid &messageID, std::optional<AIConsentNeed> need, QString message)
        : m_case(kind), m_messageID(messageID), m_need(std::move(need)), m_message(std::move(message))
    { }

    Case m_case = Case::rejected;
    QUuid m_messageID;
    std::optional<AIConsentNeed> m_need;
    QString m_message;
};

} // namespace ai::conversations
