#pragma once

// MessageKind: what sort of message it is. Only a summary carries a value, the optional id of its
// deck-summary job. JSON: an object with exactly one member named after the case, holding an
// object ({"chat":{}}, {"summary":{"jobID":"…"}}); members that name no case are passed over.
// Equality: same case and, for a summary, the same job id (absent equals only absent).
// Thread: any. Plain value.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::conversations {

class MessageKind
{
public:
    enum class Case { Chat, Summary, PracticeSet, Flashcards, Notice };

    MessageKind() = default;
    static MessageKind chat() { return MessageKind(Case::Chat, std::nullopt); }
    static MessageKind summary(std::optional<QUuid> jobID = std::nullopt)
    {
        return MessageKind(Case::Summary, std::move(jobID));
    }
    static MessageKind practiceSet() { return MessageKind(Case::PracticeSet, std::nullopt); }
    static MessageKind flashcards() { return MessageKind(Case::Flashcards, std::nullopt); }
    static MessageKind notice() { return MessageKind(Case::Notice, std::nullopt); }

    Case kind() const { return m_case; }
    // The job of a summary; none for the other cases.
    const std::optional<QUuid> &jobID() const { return m_jobID; }

    QJsonObject toJson() const;
    static core::Result<MessageKind, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const MessageKind &) const = default;

private:
    MessageKind(Case kind, std::optional<QUuid> jobID) : m_case(kind), m_jobID(std::move(jobID)) { }

    Case m_case = Case::Chat;
    std::optional<QUuid> m_jobID;
};

} // namespace ai::conversations
