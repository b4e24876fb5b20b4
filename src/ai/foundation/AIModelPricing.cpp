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
    auto input = core::json::optionalNumber(o, u"inputPerMillion");
    if (!input)
        return input.failure();
    auto output = core::json::optionalNumber(o, u"outputPerMillion");
    if (!output)
        return output.failure();
    return AIModelPricing {*input, *output};
}

} // namespace ai
