/*
 * Stores a message kind as an object whose one key is the case name and whose value is that case's
 * payload. Writing and reading share one list of names, indexed by the enum's number.
 */
#include "MessageKind.h"

#include "ai/foundation/AIJson.h"
#include "ai/grounding/CaseObject.h"

namespace ai::conversations {

namespace {

// The position is the link to the enum: PracticeSet is 2 and so gives "practiceSet". A new case
// needs its name at the same position.
const QStringList &kindNames()
{
    // In the order of MessageKind::Case.
    static const QStringList names {QStringLiteral("chat"), QStringLiteral("summary"), QStringLiteral("practiceSet"),
        QStringLiteral("flashcards"), QStringLiteral("notice")};
    return names;
}

} // namespace

QJsonObject MessageKind::toJson() const
{
    QJsonObject payload;
    if (m_jobID)
        payload.insert(QStringLiteral("jobID"), aijson::uuidText(*m_jobID));
    return QJsonObject {{kindNames().at(qsizetype(m_case)), payload}};
}

core::Result<MessageKind, core::DecodeError> MessageKind::fromJson(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(auto found, grounding::readCaseObject(object, kindNames()));
    const auto kind = Case(found.caseIndex);
    // A jobID in another case's payload is dropped unread, so only a summary can hold one.
    if (kind != Case::Summary)
        return MessageKind(kind, std::nullopt);
    auto jobID = aijson::optionalUuid(found.payload, QStringLiteral("jobID"));
    if (!jobID)
        return core::fail(jobID.error().within(kindNames().at(found.caseIndex)));
    return MessageKind(kind, *jobID);
}

} // namespace ai::conversations
