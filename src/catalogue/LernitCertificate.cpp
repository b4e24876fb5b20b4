/*
 * Reads a certificate leniently, field by field, so that one bad value does not cost the others.
 */
#include "LernitCertificate.h"

#include "core/Rfc3339.h"

namespace catalogue {

namespace json = core::json;

json::Read<LernitCertificate> LernitCertificate::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
    const QJsonObject &o = object;
    LernitCertificate certificate;
    certificate.passed = json::tolerantBool(o, u"passed").value_or(false);
    certificate.quizScore = json::tolerantInteger(o, u"quiz_score", json::DigitStrings::Accepted);
    // An empty code is left unset, so a hash that is present can be shown as it is.
    if (std::optional<QString> hash = json::tolerantString(o, u"certificate_hash"); hash && !hash->isEmpty())
        certificate.hash = std::move(hash);
    if (const std::optional<QString> date = json::tolerantString(o, u"certificate_obtained_at")) {
        // One parse accepts one form only: "10:00:00.5Z" passes the first, "10:00:00Z" needs the
        // second.
        certificate.obtainedAt = core::parseRfc3339(*date, core::FractionalSeconds::Required);
        if (!certificate.obtainedAt)
            certificate.obtainedAt = core::parseRfc3339(*date, core::FractionalSeconds::Forbidden);
    }
    return certificate;
}

} // namespace catalogue
