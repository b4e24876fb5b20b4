/*
 * Stores which host the learner accepted and when, with separate times for images and notes, and
 * converts it to and from JSON.
 */
#include "AIConsentRecord.h"

#include "AIJson.h"

namespace ai {

// Needs both a time and an exact host match: consent for "api.example.com" does not cover
// "eu.example.com". The image and note times play no part.
bool AIConsentRecord::covers(const QString &other) const
{
    return acceptedAt && host && *host == other;
}

QJsonObject AIConsentRecord::toJson() const
{
    QJsonObject o;
    aijson::putOptional(o, QStringLiteral("host"), host);
    if (acceptedAt)
        o.insert(QStringLiteral("acceptedAt"), aijson::dateValue(*acceptedAt));
    if (imagesAcceptedAt)
        o.insert(QStringLiteral("imagesAcceptedAt"), aijson::dateValue(*imagesAcceptedAt));
    if (noteAttachmentAcceptedAt)
        o.insert(QStringLiteral("noteAttachmentAcceptedAt"), aijson::dateValue(*noteAttachmentAcceptedAt));
    return o;
}

core::Result<AIConsentRecord, core::DecodeError> AIConsentRecord::fromJson(const QJsonObject &o)
{
    AIConsentRecord c;
    c.host = CORE_TRY_VALUE(core::json::optionalString(o, u"host"));
    // Pairs each key with a pointer to its field, so the three dates share one reading rule.
    for (auto [key, field] : {std::pair {QStringLiteral("acceptedAt"), &c.acceptedAt},
             std::pair {QStringLiteral("imagesAcceptedAt"), &c.imagesAcceptedAt},
             std::pair {QStringLiteral("noteAttachmentAcceptedAt"), &c.noteAttachmentAcceptedAt}}) {
        *field = CORE_TRY_VALUE(aijson::optionalDate(o, key));
    }
    return c;
}

} // namespace ai
