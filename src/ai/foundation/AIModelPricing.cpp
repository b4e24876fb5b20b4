/*
 * Converts a pair of optional prices to and from JSON: an unset price leaves its key out, and
 * reading stops at the first value that fails to decode.
 */
#include "AIModelPricing.h"

#include "AIJson.h"

namespace ai {

QJsonObject AIModelPricing::toJson() const
{
    QJsonObject o;
    aijson::putOptional(o, QStringLiteral("inputPerMillion"), inputPerMillion);
    aijson::putOptional(o, QStringLiteral("outputPerMillion"), outputPerMillion);
    return o;
}

core::Result<AIModelPricing, core::DecodeError> AIModelPricing::fromJson(const QJsonObject &o)
{
    CORE_TRY_ASSIGN(auto input, core::json::optionalNumber(o, u"inputPerMillion"));
    CORE_TRY_ASSIGN(auto output, core::json::optionalNumber(o, u"outputPerMillion"));
    return AIModelPricing {input, output};
}

} // namespace ai
