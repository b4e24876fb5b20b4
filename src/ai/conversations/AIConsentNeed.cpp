#include "AIConsentNeed.h"

#include "ai/foundation/AIJson.h"

namespace ai::conversations {

QString AIConsentNeed::debugText() const
{
    const QString id = aijson::uuidText(m_connectionID);
    switch (m_case) {
    case Case::destination:
        return QStringLiteral("destination(%1)").arg(id);
    case Case::destinationChange:
        return QStringLiteral("destinationChange(%1, %2 messages, %3 sources)")
            .arg(id)
            .arg(m_messageCount)
            .arg(m_sourceCount);
    case Case::images:
        return QStringLiteral("images(%1)").arg(id);
    case Case::note:
        return QStringLiteral("note(%1)").arg(id);
    }
    return id;
}

} // namespace ai::conversations
