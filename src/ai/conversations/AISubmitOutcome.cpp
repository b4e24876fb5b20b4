/*
 * Renders an outcome as one line of text: the case name, then in brackets what that case carries,
 * be it ID, consent or sentence.
 */
#include "AISubmitOutcome.h"

#include "ai/foundation/AIJson.h"

namespace ai::conversations {

QString AISubmitOutcome::debugText() const
{
    switch (m_case) {
    case Case::sent:
        return QStringLiteral("sent(%1)").arg(aijson::uuidText(m_messageID));
    case Case::needsConsent:
        return QStringLiteral("needsConsent(%1)").arg(m_need ? m_need->debugText() : QString());
    case Case::rejected:
        return QStringLiteral("rejected(%1)").arg(m_message);
    }
    return {};
}

} // namespace ai::conversations
