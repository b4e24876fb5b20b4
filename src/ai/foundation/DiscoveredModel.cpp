#include "DiscoveredModel.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;

QJsonObject DiscoveredModel::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    aijson::putOptional(o, QStringLiteral("displayName"), displayName);
    aijson::putOptional(o, QStringLiteral("contextWindow"), contextWindow);
    aijson::putOptional(o, QStringLiteral("maxOutputTokens"), maxOutputTokens);
    aijson::putOptional(o, QStringLiteral("acceptsImages"), acceptsImages);
    aijson::putOptional(o, QStringLiteral("acceptsPDF"), acceptsPDF);
    aijson::putOptional(o, QStringLiteral("supportsReasoning"), supportsReasoning);
    aijson::putOptional(o, QStringLiteral("supportsStructuredOutput"), supportsStructuredOutput);
    aijson::putOptional(o, QStringLiteral("inputPricePerMillion"), inputPricePerMillion);
    aijson::putOptional(o, QStringLiteral("outputPricePerMillion"), outputPricePerMillion);
    return o;
}

core::Result<DiscoveredModel, core::DecodeError> DiscoveredModel::fromJson(const QJsonObject &o)
{
    DiscoveredModel m;
    auto id = requiredString(o, u"id");
    if (!id)
        return id.failure();
    m.id = *id;
    auto name = optionalString(o, u"displayName");
    if (!name)
        return name.failure();
    m.displayName = *name;
    for (auto [key, field] :
        {std::pair {u"contextWindow", &m.contextWindow}, std::pair {u"maxOutputTokens", &m.maxOutputTokens}}) {
        auto value = optionalInteger(o, QStringView(key));
        if (!value)
            return value.failure();
        *field = *value;
    }
    for (auto [key, field] : {std::pair {u"acceptsImages", &m.acceptsImages}, std::pair {u"acceptsPDF", &m.acceptsPDF},
             std::pair {u"supportsReasoning", &m.supportsReasoning},
             std::pair {u"supportsStructuredOutput", &m.supportsStructuredOutput}}) {
        auto value = optionalBool(o, QStringView(key));
        if (!value)
            return value.failure();
        *field = *value;
    }
    for (auto [key, field] : {std::pair {u"inputPricePerMillion", &m.inputPricePerMillion},
             std::pair {u"outputPricePerMillion", &m.outputPricePerMillion}}) {
        auto value = optionalNumber(o, QStringView(key));
        if (!value)
            return value.failure();
        *field = *value;
    }
    return m;
}

} // namespace ai
